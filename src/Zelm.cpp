#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include "cli/ProjectCommands.h"
#include "picture/FontSetup.h"
#include "window/CommandLine.h"
#include "window/UMain.h"
#include "window/WindowPlacement.h"

namespace {

// SIGTERM and SIGHUP end the run through the event loop, which first removes the run's own
// folder: the handler only writes the signal's number into this pipe.
int g_endingSignals[2] = {-1, -1};
pid_t g_mainProcess = 0;

extern "C" void forwardEndingSignal(int signal) {
  if (::getpid() != g_mainProcess) {
    // A child forked to draw a metafile ends as the signal would end it.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(g_endingSignals[1], &number, 1);
  errno = saved;
}

/// Sends SIGTERM and SIGHUP to the pipe; false when the pipe cannot be made, which leaves both
/// signals ending the program at once.
bool forwardEndingSignals() {
  if (::pipe2(g_endingSignals, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_mainProcess = ::getpid();
  struct sigaction action {};
  action.sa_handler = forwardEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP})
    ::sigaction(signal, &action, nullptr);
  return true;
}

bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char* argv[]) {
  // A file that reaches the size limit must fail its write with "Stream write error", not end
  // the program and with it the unsaved work.
  std::signal(SIGXFSZ, SIG_IGN);
  // The command line is read before anything needs a display, and the commands that work on a
  // project file need none.
  const zelm::CommandLine line = zelm::ParseCommandLine({argv + std::min(argc, 1), argv + argc});
  switch (line.action) {
    case zelm::CommandLine::Action::Help:
      std::fputs(zelm::CommandLineHelp().c_str(), stdout);
      return 0;
    case zelm::CommandLine::Action::Version:
      std::fputs(zelm::VersionLine().c_str(), stdout);
      return 0;
    case zelm::CommandLine::Action::Error:
      std::fprintf(stderr, "zelm: %s\nTry 'zelm --help'.\n", line.error.c_str());
      return 2;
    case zelm::CommandLine::Action::ExportCsv:
      return zelm::ExportCsvCommand(line.project, line.output);
    case zelm::CommandLine::Action::ExportText:
      return zelm::ExportTextCommand(line.project, line.output);
    case zelm::CommandLine::Action::Apply:
      return zelm::ApplyCommand(line.project, line.pictures, line.output);
    case zelm::CommandLine::Action::Run:
      break;
  }
  if (!hasDisplay()) {
    std::fputs("Zelm needs a graphical display: start it from a desktop session or set DISPLAY.\n",
               stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zelm"));
  QApplication::setApplicationVersion(QString::fromLatin1(zelm::kVersion));
  // Lets desktops match the window to its installed entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zelm.Zelm"));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/zelm-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  // The window's size and position are remembered in the user's configuration folder, with the
  // "Unlimited points" switch. Nothing else is: what Qt's dialogs would remember between runs
  // (folders, custom colours) goes to a folder that lives as long as this run.
  QSettings placement(zelm::WindowPlacementFile(), QSettings::IniFormat);
  // The signals are caught before the folder is made, so that none can leave it behind; one that
  // comes before the event loop runs waits in the pipe.
  const bool forwarded = forwardEndingSignals();
  QTemporaryDir settingsDir;
  if (settingsDir.isValid()) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  }
  // A SIGTERM or SIGHUP removes the folder and then ends the program as the signal ends it,
  // without saving the window's place; it is taken as soon as the current handler is done, also
  // while a dialog is open.
  std::unique_ptr<QSocketNotifier> endingSignal;
  if (forwarded) {
    endingSignal = std::make_unique<QSocketNotifier>(g_endingSignals[0], QSocketNotifier::Read);
    QObject::connect(endingSignal.get(), &QSocketNotifier::activated, [&settingsDir] {
      unsigned char number = 0;
      if (::read(g_endingSignals[0], &number, 1) != 1) return;
      settingsDir.remove();
      ::signal(number, SIG_DFL);
      ::raise(number);
      ::_exit(128 + number);
    });
  }

  // Text is drawn into the picture at the screen's vertical pixels per inch, read once.
  int pixelsPerInch = 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const double dpi = screen->logicalDotsPerInchY();
    if (dpi > 0) pixelsPerInch = static_cast<int>(std::lround(dpi));
  }
  zelm::SetScreenPixelsPerInch(pixelsPerInch);

  zelm::TForm1 form;
  QObject::connect(&form, &zelm::TForm1::applicationTerminated, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  form.setUnlimitedPoints(zelm::RememberedUnlimitedPoints(placement));
  if (zelm::RestoreWindowPlacement(form, placement))
    form.showMaximized();
  else
    form.show();
  // The file given opens once the window is up, so that an error shows over it.
  if (!line.fileName.empty())
    QTimer::singleShot(0, &form, [&form, &line] {
      form.OpenAtStart(QString::fromLocal8Bit(line.fileName.c_str()));
    });
  const int status = QApplication::exec();
  zelm::SaveWindowPlacement(form, placement);
  zelm::RememberUnlimitedPoints(form.unlimitedPoints(), placement);
  return status;
}
