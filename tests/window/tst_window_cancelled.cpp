// Stories with Qt's own file dialogs: a name typed into a dialog and then cancelled is forgotten.
// The dialogs are kept for the whole run, so without care the next use of a dialog would show
// (and, on OK, choose) the text the user had typed and thrown away.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>

#include "WindowHarness.h"
#include "window/UMain.h"

using namespace zelm;

namespace {

/// What the user does in one file dialog: type a text (nothing for none) into the file name
/// field, then cancel with Esc or confirm with Enter.
struct Step {
  QString typed;
  bool confirm = false;
};

/// A user at Qt's file dialogs, taking the steps in turn, one per dialog that opens, and noting
/// for each what its file name field showed when it opened ("title: text").
class FileDialogUser {
 public:
  explicit FileDialogUser(std::deque<Step> steps) : m_steps(std::move(steps)) { waitForDialog(); }
  QStringList shown;
  bool finished() const { return m_steps.empty(); }

 private:
  void waitForDialog() {
    if (m_steps.empty()) return;
    QTimer::singleShot(0, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) {
        waitForDialog();  // not up yet
        return;
      }
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!field) qFatal("the file dialog has no file name field");
      shown << dialog->windowTitle() + QStringLiteral(": ") + field->text();
      const Step step = m_steps.front();
      m_steps.pop_front();
      if (!step.typed.isEmpty()) {
        field->selectAll();
        QTest::keyClicks(field, step.typed);
      }
      QTest::keyClick(field, step.confirm ? Qt::Key_Return : Qt::Key_Escape);
      // A dialog the keys did not close fails the story instead of hanging it.
      if (dialog->isVisible()) static_cast<QDialog*>(dialog)->done(-1);
      waitForDialog();
    });
  }

  std::deque<Step> m_steps;
};

const QString kLoad = QStringLiteral("Load image...: ");
const QString kCoordinates = QStringLiteral("Save coordinates as...: ");
const QString kImage = QStringLiteral("Save image as...: ");

}  // namespace

class WindowCancelled : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void openDialogForgetsANameTypedAndCancelled();
  void coordinatesDialogForgetsANameTypedAndCancelled();
  void pictureDialogDoesNotOfferANameTypedAndCancelled();

 private:
  void click(const char* button);

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_previousFolder;
  std::unique_ptr<TForm1> m_form;
};

void WindowCancelled::init() {
  // The dialogs open in a folder of Qt's choosing (the working folder, or the one a dialog last
  // visited in this run): names are typed in full wherever they are kept, and the working folder
  // is an empty one, so that nothing completes the typing.
  m_dir = std::make_unique<QTemporaryDir>();
  m_previousFolder = QDir::currentPath();
  QDir::setCurrent(m_dir->path());
  m_form = std::make_unique<TForm1>();  // with Qt's own dialogs
  m_form->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void WindowCancelled::cleanup() {
  m_form.reset();
  QDir::setCurrent(m_previousFolder);
  m_dir.reset();
}

void WindowCancelled::click(const char* button) {
  auto* widget = m_form->findChild<QToolButton*>(QLatin1String(button));
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void WindowCancelled::openDialogForgetsANameTypedAndCancelled() {
  const QString chart = m_dir->filePath(QStringLiteral("chart.bmp"));
  test::WriteFile(chart, test::BmpBytes(8, 6, 24));
  FileDialogUser user({{QStringLiteral("foo")},  // LOAD, "foo" typed, cancelled
                       {},                       // LOAD again: cancelled as it is
                       {chart, true},            // LOAD the chart
                       {QStringLiteral("bar")},  // LOAD, "bar" typed, cancelled
                       {}});                     // LOAD again: cancelled as it is
  for (int i = 0; i < 5; ++i)
    click("SpeedButton1");
  QVERIFY(user.finished());
  QCOMPARE(user.shown, QStringList({kLoad, kLoad, kLoad, kLoad + QStringLiteral("chart.bmp"),
                                    kLoad + QStringLiteral("chart.bmp")}));
}

void WindowCancelled::coordinatesDialogForgetsANameTypedAndCancelled() {
  // Whichever name the coordinates step offers, it is never the one typed and cancelled.
  FileDialogUser user({{QStringLiteral("foo")}, {}, {}, {}});
  click("SpeedButton2");
  click("SpeedButton2");
  QVERIFY(user.finished());
  QCOMPARE(user.shown, QStringList({kCoordinates, kImage, kCoordinates, kImage}));
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void WindowCancelled::pictureDialogDoesNotOfferANameTypedAndCancelled() {
  // SAVE, "foo" typed into the coordinates dialog and cancelled: the picture dialog does not
  // offer "foo" (nor anything made from it), and OK there does not save a picture named after it.
  const QString picture = m_dir->filePath(QStringLiteral("picture"));
  FileDialogUser user({{QStringLiteral("foo")}, {picture, true}});
  click("SpeedButton2");
  QVERIFY(user.finished());
  QCOMPARE(user.shown, QStringList({kCoordinates, kImage}));
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
           QStringList({QStringLiteral("picture.bmp")}));
}

QTEST_MAIN(WindowCancelled)
#include "tst_window_cancelled.moc"
