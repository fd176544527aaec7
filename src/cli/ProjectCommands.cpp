#include "cli/ProjectCommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageLogContext>
#include <QString>

#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "model/analysis/RepeatSearch.h"
#include "model/analysis/StrokeColor.h"
#include "model/points/Curves.h"
#include "picture/BitmapPixelSource.h"
#include "picture/PagedDocument.h"
#include "picture/Picture.h"
#include "project/Project.h"
#include "runtime/Error.h"
#include "runtime/IntText.h"
#include "runtime/Messages.h"
#include "runtime/NumberText.h"

namespace zelm {
namespace {

/// Says on standard error what went wrong.
void Report(const std::string& sentence) {
  std::fprintf(stderr, "zelm: %s\n", sentence.c_str());
}

/// The decimal separator of the user's locale, read as the window reads it at start
/// (LC_ALL, LC_NUMERIC, LANG), so that a file written here is the one SAVE writes.
void UseLocaleDecimalSeparator() {
  SetDecimalSeparator(DecimalSeparatorFor(QLocale::system().decimalPoint().toStdString()));
}

/// The project, its errors said the way the window says them: "Cannot open file %s" for a file
/// that cannot be read, otherwise "The project %s cannot be opened: " and the reason.
Project OpenForCommand(const std::string& fileName) {
  try {
    return OpenProject(fileName, /*withPicture=*/false);
  } catch (const Error& e) {
    throw Error(ProjectOpeningMessage(fileName, e.message()));
  }
}

/// The window's state as it stands once the project is opened.
DigitizerState StateOf(const Document& work, bool unlimitedPoints) {
  DigitizerState state;
  static_cast<Document&>(state) = work;
  state.UnlimitedPoints = unlimitedPoints;
  return state;
}

/// Qt's own notes (the offscreen platform's missing runtime folder, a reader's remark) would mix
/// with the command's messages: only its critical and fatal messages are said.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void WriteToStandardOutput(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0)
    throw Error(kStreamWriteError);
}

/// Runs the command, turning its zelm::Error into the report and status 1.
template <typename Command>
int Reported(Command&& command) {
  try {
    command();
  } catch (const Error& e) {
    Report(e.message());
    return 1;
  }
  return 0;
}

/// What a search was, as the window names the edit that made its curve.
const char* SearchName(const CurveSearch& search) {
  return search.What == CurveSearch::Kind::Markers ? "extract markers" : "extract curve";
}

std::string SizeText(int width, int height) {
  return IntToStr(width) + "x" + IntToStr(height);
}

/// The CSV file a picture's points go to: its name without the folder and the extension.
std::string CsvFileFor(const std::string& folder, const std::string& picture) {
  return (std::filesystem::path(folder) / std::filesystem::path(picture).stem()).string() + ".csv";
}

/// The work with only the curves found by their colour, each found again on the picture.
Document FoundAgain(const Project& project, const std::string& fileName) {
  // A page of a document of pages is drawn as the project's picture was.
  const PageChooser samePage = [&project](const std::string&, const PagedDocument& document) {
    PageChoice choice;
    if (project.Picture.Page > 0) {
      choice.page = std::min(project.Picture.Page, document.pageCount());
      choice.dotsPerInch = project.Picture.DotsPerInch;
    }
    return std::optional<PageChoice>(choice);
  };
  Picture picture;
  picture.Open(fileName, &samePage);
  if (!picture.hasBitmap()) throw Error(kNoPixelsToSearch);
  const int width = picture.width(), height = picture.height();
  if (width != project.Picture.Width || height != project.Picture.Height)
    throw Error("its size " + SizeText(width, height) + " is not the project's " +
                SizeText(project.Picture.Width, project.Picture.Height));

  const BitmapPixelSource source(picture.bitmap());
  const Color background = BackgroundColor(source);
  Document work = project.Work;
  work.Curves.clear();
  for (const Curve& recorded : project.Work.Curves) {
    if (!recorded.FoundBy) continue;
    Curve curve = recorded;
    curve.Points = RepeatSearch(source, *recorded.FoundBy, background);
    if (curve.Points.empty())
      Report(fileName + ": " + curve.Name + " (" + SearchName(*recorded.FoundBy) +
             ") found nothing");
    work.Curves.push_back(std::move(curve));
  }
  work.CurrentCurve = 0;
  TakeCurrentPoints(work);
  SolveMarks(work);
  return work;
}

}  // namespace

int ExportCsvCommand(const std::string& projectFile, const std::string& output) {
  UseLocaleDecimalSeparator();
  return Reported([&] {
    const Project project = OpenForCommand(projectFile);
    const DigitizerState state = StateOf(project.Work, project.UnlimitedPoints);
    if (output.empty())
      WriteToStandardOutput(WorkCsv(state));
    else
      WriteCoordinateCsv(state, output);
  });
}

int ExportTextCommand(const std::string& projectFile, const std::string& output) {
  UseLocaleDecimalSeparator();
  return Reported([&] {
    const Project project = OpenForCommand(projectFile);
    const DigitizerState state = StateOf(project.Work, project.UnlimitedPoints);
    // The list's lines as the document lists them: none when a point cannot be converted.
    MemoryCoordinateList lines;
    try {
      ListPoints(state, lines, state.Round);
    } catch (const Error&) {
    }
    if (!output.empty()) {
      WriteCoordinateFile(lines, output);
      return;
    }
    std::string text;
    for (const std::string& line : lines.Lines())
      text += line + "\r\n";
    WriteToStandardOutput(text);
  });
}

int ApplyCommand(const std::string& projectFile, const std::vector<std::string>& pictures,
                 const std::string& folder) {
  UseLocaleDecimalSeparator();
  std::optional<Project> project;
  // Checked before any picture is read: a fault here is one of the whole command.
  const int refused = Reported([&] {
    project = OpenForCommand(projectFile);
    const bool recorded = std::any_of(project->Work.Curves.begin(), project->Work.Curves.end(),
                                      [](const Curve& curve) { return curve.FoundBy.has_value(); });
    if (!recorded) throw Error(FormatMessage(kNoRecordedSearch, projectFile));
    if (!std::filesystem::is_directory(folder)) throw Error(FormatMessage(kNoFolder, folder));
    std::map<std::string, std::string> writers;
    for (const std::string& picture : pictures) {
      const auto [taken, added] = writers.emplace(CsvFileFor(folder, picture), picture);
      if (!added)
        throw Error(taken->second + " and " + picture + " would both write " + taken->first);
    }
  });
  if (refused != 0) return refused;

  // SVG and PDF pictures are drawn, which takes a GUI application, though no window is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietQtMessages);
  int argc = 1;
  char name[] = "zelm";
  char* argv[] = {name, nullptr};
  const QGuiApplication application(argc, argv);

  int status = 0;
  for (const std::string& picture : pictures) {
    try {
      const DigitizerState state = StateOf(FoundAgain(*project, picture), true);
      WriteCoordinateCsv(state, CsvFileFor(folder, picture));
    } catch (const Error& e) {
      Report(picture + ": " + e.message());
      status = 1;
    }
  }
  return status;
}

}  // namespace zelm
