// Calibration marks in the real window: the view's menu makes them where it opened, the value
// dialog takes numbers as people type them, a marked axis lists the chart's own values with its
// scale row disabled, and removing, forgetting and undoing the marks give the row back.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "WindowHarness.h"
#include "picture/Bitmap.h"
#include "window/AxisValueDialog.h"
#include "window/Loupe.h"

using namespace zelm;
using namespace zelm::test;

namespace {

/// A right click on the picture at the place, and the item chosen from the view's menu.
void viewMenu(WindowHarness& w, QPoint at, const QString& item) {
  w.dialogs().popupAnswers.push_back(item);
  w.press(Qt::RightButton, at);
  w.release(Qt::RightButton, at);
}

/// A mark made through the menu and the scripted value dialog.
void mark(WindowHarness& w, QPoint at, const char* item, double x, double y = 0.0,
          bool xLog = false, bool yLog = false) {
  w.dialogs().valueAnswers.push_back(AxisValueAnswer{x, y, xLog, yLog});
  viewMenu(w, at, QString::fromLatin1(item));
}

QByteArray pictureBytes(WindowHarness& w) {
  const Bitmap& bitmap = w.form().picture().bitmap();
  return QByteArray(reinterpret_cast<const char*>(bitmap.pixels()),
                    static_cast<qsizetype>(bitmap.pixelBytes()));
}

QStringList visibleItems(WindowHarness& w) {
  return w.dialogs().popups.empty() ? QStringList() : w.dialogs().popups.back().items;
}

}  // namespace

class WindowMarks : public QObject {
  Q_OBJECT

 private slots:
  void twoXMarksGiveTheYearsAndTakeTheRowsPlace();
  void logarithmicMarksAndPointsBeforeAnyAxis();
  void removingForgettingAndUndoingGiveTheRowBack();
  void theValueDialogTakesNumbersAsPeopleTypeThem_data();
  void theValueDialogTakesNumbersAsPeopleTypeThem();
  void theBothValuesDialogAsksForBoth();
};

void WindowMarks::twoXMarksGiveTheYearsAndTakeTheRowsPlace() {
  WindowHarness w;
  w.loadChartWithAxes();
  const QByteArray before = pictureBytes(w);
  // 1970 at the axes' crossing and 2010 four decades of 137.7 pixels on: not a whole pixel.
  mark(w, {100, 280}, "XValueHere1", 1970);
  QCOMPARE(w.dialogs().valueCalls, QStringList({QStringLiteral("X value")}));
  QVERIFY(w.dialogs().valueQuestions[0].askX && !w.dialogs().valueQuestions[0].askY);
  QVERIFY(w.edit("EXPix")->isEnabled());  // one mark is no scale yet
  w.dialogs().valueAnswers.push_back(AxisValueAnswer{2010, 0, false, false});
  // A view at 100 %: a click lands on whole picture pixels, so the second mark sits at 374 and
  // stands for 2010 over 274 pixels.
  viewMenu(w, {374, 280}, QStringLiteral("XValueHere1"));
  QVERIFY(!w.edit("EXPix")->isEnabled());
  QVERIFY(!w.edit("EXDiv")->isEnabled());
  QVERIFY(w.edit("EXUnit")->isEnabled());
  QVERIFY(w.edit("EXPix")->toolTip().contains(QStringLiteral("Forget axis values")));
  QVERIFY(w.edit("EYPix")->isEnabled());
  QCOMPARE(w.form().history().UndoName(), std::string("X value"));

  w.leftClick({237, 200});
  // X from the marks: 1970 + 40 x 137 / 274 = 1990; Y from its row: 80 pixels above.
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 1990 ; 80 )")}));
  // Both marks are drawn, and the picture saves with them.
  const QByteArray marked = pictureBytes(w);
  QVERIFY(marked != before);
  w.dialogs().saveAnswers.push_back(std::nullopt);
  w.dialogs().saveAnswers.push_back(w.path(QStringLiteral("marked.bmp")));
  w.click("SpeedButton2");
  QVERIFY(ReadFile(w.path(QStringLiteral("marked.bmp"))).contains(marked.left(4096)));
  QVERIFY(w.dialogs().noticeTexts().isEmpty());
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowMarks::logarithmicMarksAndPointsBeforeAnyAxis() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("log.bmp"), 631, 485));
  const QByteArray clean = pictureBytes(w);
  // No axis drawn: a click asks for the axes first.
  w.leftClick({200, 200});
  QCOMPARE(w.dialogs().noticeTexts(),
           QStringList({QStringLiteral("You must first draw both axies!")}));
  mark(w, {100, 400}, "XValueHere1", 0);
  mark(w, {500, 400}, "XValueHere1", 100);
  // Y: 0.1 at 400, 1000 at 100: four decades over 300 pixels, logarithmic.
  mark(w, {50, 400}, "YValueHere1", 0, 0.1, false, true);
  mark(w, {50, 100}, "YValueHere1", 0, 1000, false, true);
  QVERIFY(w.state().Marks.YLogarithmic);
  QVERIFY(!w.edit("EYPix")->isEnabled());
  w.leftClick({300, 250});
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 50 ; 10 )")}));
  // The loupe reads the marked values under the pointer before a click.
  QCOMPARE(ReadLoupe(w.state(), PicturePoint{400, 175}, false).line,
           QStringLiteral("P1=( 75 ; 100 )"));
  // The only message was the one before the marks: a single mark says nothing.
  QCOMPARE(w.dialogs().noticeTexts().size(), 1);
  // No axis is drawn, so none appears at the picture's top left corner.
  const QByteArray marked = pictureBytes(w);
  const Bitmap& bitmap = w.form().picture().bitmap();
  for (int y = 0; y < 40; ++y) {
    const auto at = static_cast<qsizetype>(bitmap.row(y) - bitmap.pixels());
    QVERIFY2(marked.mid(at, 120) == clean.mid(at, 120), qPrintable(QString::number(y)));
  }
  // Marks are work: EXIT asks before they go; forgotten, the picture is clean again.
  w.dialogs().confirmAnswers.push_back(ConfirmAnswer::Cancel);
  w.click("SpeedButton3");
  QCOMPARE(w.dialogs().confirms.size(), 1u);
  QVERIFY(!w.form().terminating());
  w.clickLine(0);
  w.dialogs().popupAnswers.push_back(QStringLiteral("Delete1"));
  QTest::mouseClick(w.listBox1()->viewport(), Qt::RightButton, Qt::NoModifier,
                    w.listBox1()->viewport()->rect().center());
  viewMenu(w, {20, 20}, QStringLiteral("ForgetAxisValues1"));
  QVERIFY(pictureBytes(w) == clean);
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowMarks::removingForgettingAndUndoingGiveTheRowBack() {
  WindowHarness w;
  w.loadChartWithAxes();
  const QByteArray before = pictureBytes(w);
  mark(w, {100, 280}, "XValueHere1", 1970);
  mark(w, {375, 280}, "XValueHere1", 2010);
  QVERIFY(!w.edit("EXPix")->isEnabled());

  // Far from a mark the menu offers no removal; within 6 view pixels it does.
  viewMenu(w, {200, 200}, QString());
  QVERIFY(!visibleItems(w).contains(QStringLiteral("Remove this axis &value")));
  viewMenu(w, {379, 284}, QStringLiteral("RemoveAxisValue1"));
  QVERIFY(visibleItems(w).contains(QStringLiteral("Remove this axis &value")));
  QCOMPARE(w.state().Marks.Marks.size(), 1u);
  QCOMPARE(w.state().Marks.Marks[0].X, 1970.0);
  QVERIFY(w.edit("EXPix")->isEnabled());
  QCOMPARE(w.edit("EXPix")->toolTip(),
           QStringLiteral("How many pixels would be equal to a unit count eneted in next field"));

  // Undone, the mark is back and the row gives way again; Forget takes every mark.
  QApplication::setActiveWindow(&w.form());
  w.listBox1()->setFocus();
  QTest::keyClick(w.listBox1(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.state().Marks.Marks.size(), 2u);
  QVERIFY(!w.edit("EXPix")->isEnabled());
  viewMenu(w, {200, 200}, QStringLiteral("ForgetAxisValues1"));
  QVERIFY(w.state().Marks.Marks.empty());
  QVERIFY(w.edit("EXPix")->isEnabled());
  QVERIFY(pictureBytes(w) == before);
  QCOMPARE(w.form().history().UndoName(), std::string("forget axis values"));
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowMarks::theValueDialogTakesNumbersAsPeopleTypeThem_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("logarithmic");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("problem");
  QTest::addRow("a full stop") << "1970.5" << false << true << 1970.5 << QString();
  QTest::addRow("a comma, spaces around") << "  -2,25 " << false << true << -2.25 << QString();
  QTest::addRow("an exponent") << "2.5E4" << false << true << 25000.0 << QString();
  QTest::addRow("a small one on a logarithmic axis")
      << "1e-3" << true << true << 0.001 << QString();
  QTest::addRow("0 on a logarithmic axis")
      << "0" << true << false << 0.0 << "A logarithmic axis needs values above 0";
  QTest::addRow("no number") << "abc" << false << false << 0.0 << "";
  QTest::addRow("nothing") << "" << false << false << 0.0 << "";
}

void WindowMarks::theValueDialogTakesNumbersAsPeopleTypeThem() {
  QFETCH(QString, typed);
  QFETCH(bool, logarithmic);
  QFETCH(bool, accepted);
  QFETCH(double, value);
  QFETCH(QString, problem);
  AxisValueQuestion question;
  question.askX = true;
  AxisValueDialog dialog(QStringLiteral("X value"), question);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("X value"));
  QCOMPARE(QApplication::focusWidget(), dialog.valueField(true));
  QTest::keyClicks(dialog.valueField(true), typed);
  if (logarithmic) QTest::mouseClick(dialog.logarithmicBox(true), Qt::LeftButton);
  QCOMPARE(dialog.logarithmicBox(true)->isChecked(), logarithmic);
  QTest::keyClick(dialog.valueField(true), Qt::Key_Return);
  QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
  QCOMPARE(dialog.isVisible(), !accepted);
  if (accepted) {
    QCOMPARE(dialog.answer().x, value);
    QCOMPARE(dialog.answer().xLogarithmic, logarithmic);
    return;
  }
  // Refused: the words under the field, and the dialog still open for another try.
  QVERIFY(dialog.problemLabel(true)->isVisible());
  QVERIFY(!dialog.problemLabel(true)->text().isEmpty());
  if (!problem.isEmpty()) QCOMPARE(dialog.problemLabel(true)->text(), problem);
  QTest::keyClick(dialog.valueField(true), Qt::Key_Escape);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void WindowMarks::theBothValuesDialogAsksForBoth() {
  AxisValueQuestion question;
  question.askX = question.askY = true;
  question.yLogarithmic = true;
  // The X axis's marks hold a 0: it cannot be made logarithmic.
  question.xMayBeLogarithmic = false;
  AxisValueDialog dialog(QStringLiteral("Both values"), question);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QVERIFY(dialog.logarithmicBox(false)->isChecked());
  QTest::keyClicks(dialog.valueField(true), QStringLiteral("5"));
  QTest::keyClicks(dialog.valueField(false), QStringLiteral("100"));
  dialog.logarithmicBox(true)->setChecked(true);
  QTest::keyClick(dialog.valueField(false), Qt::Key_Return);
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.problemLabel(true)->text(),
           QStringLiteral("A logarithmic axis needs values above 0"));
  dialog.logarithmicBox(true)->setChecked(false);
  QTest::keyClick(dialog.valueField(false), Qt::Key_Return);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.answer().x, 5.0);
  QCOMPARE(dialog.answer().y, 100.0);
  QVERIFY(!dialog.answer().xLogarithmic);
  QVERIFY(dialog.answer().yLogarithmic);
}

QTEST_MAIN(WindowMarks)
#include "tst_window_marks.moc"
