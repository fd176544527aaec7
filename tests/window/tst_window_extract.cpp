// Curves and markers found by their colour in the real window: Extract this curve with its
// dialog, Extract these markers, one undo each, and Snap to curve from the menu and the key S,
// with the loupe reading the snapped point.
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTest>

#include "WindowHarness.h"
#include "window/ExtractDialog.h"
#include "window/Loupe.h"

using namespace zelm;
using namespace zelm::test;

namespace {

void viewMenu(WindowHarness& w, QPoint at, const QString& item) {
  w.dialogs().popupAnswers.push_back(item);
  w.press(Qt::RightButton, at);
  w.release(Qt::RightButton, at);
}

/// The chart with both axes and one unit a pixel, the axes crossing at (50, 480).
void chartWithAxes(WindowHarness& w) {
  w.load(w.writeStrokeChart(QStringLiteral("found.bmp")));
  w.rightDrag({50, 10}, {50, 480});
  w.rightDrag({20, 480}, {600, 480});
}

}  // namespace

class WindowExtract : public QObject {
  Q_OBJECT

 private slots:
  void extractThisCurveMakesACurveThatOneUndoRemoves();
  void extractTheseMarkersFindsEveryMarkerInOrder();
  void theExtractDialogStartsOnTheDefaults();
  void snapToCurveMovesAClickOntoTheStroke();
};

void WindowExtract::extractThisCurveMakesACurveThatOneUndoRemoves() {
  WindowHarness w;
  chartWithAxes(w);
  // Beside the line, not on it: the stroke within 6 view pixels is taken.
  w.dialogs().extractAnswers.push_back(ExtractAnswer{64, 50});
  viewMenu(w, {300, 205}, QStringLiteral("ExtractCurve1"));
  QCOMPARE(w.dialogs().extractQuestions.size(), 1u);
  QCOMPARE(w.dialogs().extractQuestions[0].stroke, QColor(Qt::black));
  QCOMPARE(w.dialogs().extractQuestions[0].background, QColor(Qt::white));
  QCOMPARE(w.state().Curves.size(), 2u);
  QCOMPARE(w.state().CurrentCurve, 1);
  const QStringList lines = w.listLines();
  // From one end of the line to the other every 50 pixels, on its centre y = 200. A stroke 3
  // pixels thick drawn from x = 61 to 559 covers the pixels 60 to 560: its ends lie half its
  // width inside.
  QCOMPARE(lines.size(), 11);
  QCOMPARE(lines.front(), QStringLiteral("P0=( 11 ; 280 )"));
  QCOMPARE(lines[1], QStringLiteral("P1=( 61 ; 280 )"));
  QCOMPARE(lines.back(), QStringLiteral("P10=( 509 ; 280 )"));
  QCOMPARE(w.form().history().UndoName(), std::string("extract curve Curve 2"));
  // One undo takes the whole curve away.
  QApplication::setActiveWindow(&w.form());
  w.listBox1()->setFocus();
  QTest::keyClick(w.listBox1(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.state().Curves.size(), 1u);
  QCOMPARE(w.listLines(), QStringList());
  // Cancelled, or far from any curve, nothing is made.
  w.dialogs().extractAnswers.push_back(std::nullopt);
  viewMenu(w, {300, 200}, QStringLiteral("ExtractCurve1"));
  viewMenu(w, {300, 100}, QStringLiteral("ExtractCurve1"));
  QCOMPARE(
      w.dialogs().noticeTexts(),
      QStringList({QStringLiteral("There is no curve here: open the menu on the curve's line")}));
  QCOMPARE(w.state().Curves.size(), 1u);
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowExtract::extractTheseMarkersFindsEveryMarkerInOrder() {
  WindowHarness w;
  chartWithAxes(w);
  viewMenu(w, {302, 331}, QStringLiteral("ExtractMarkers1"));
  QCOMPARE(w.listLines(),
           QStringList({QStringLiteral("P0=( 100 ; 130 )"), QStringLiteral("P1=( 250 ; 150 )"),
                        QStringLiteral("P2=( 400 ; 120 )")}));
  QCOMPARE(w.form().history().UndoName(), std::string("extract markers Curve 2"));
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowExtract::theExtractDialogStartsOnTheDefaults() {
  ExtractQuestion question;
  question.stroke = Qt::black;
  question.background = Qt::white;
  question.around = QImage(8, 4, QImage::Format_RGB32);
  question.around.fill(Qt::white);
  question.around.setPixelColor(3, 1, Qt::black);
  question.around.setPixelColor(4, 1, QColor(128, 128, 128));
  question.around.setPixelColor(5, 1, Qt::red);
  question.around.setPixelColor(4, 2, QColor(150, 110, 110));  // a grey tinged with red
  ExtractDialog dialog(question);
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Extract curve"));
  QCOMPARE(dialog.toleranceBox()->value(), 64);
  QCOMPARE(dialog.stepBox()->value(), 10.0);
  // The preview: the black pixel and the grey edge count, the red one and the white do not.
  QCOMPARE(dialog.preview().pixelColor(3, 1), QColor(Qt::black));
  QCOMPARE(dialog.preview().pixelColor(4, 1), QColor(Qt::black));
  QVERIFY(dialog.preview().pixelColor(5, 1) != QColor(Qt::black));
  QVERIFY(dialog.preview().pixelColor(0, 0) != QColor(Qt::black));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(dialog.answer().tolerance, 64.0);
  QCOMPARE(dialog.answer().step, 10.0);

  QCOMPARE(dialog.preview().pixelColor(4, 2), QColor(Qt::black));

  // A tighter tolerance leaves the tinged grey out of the preview, the pure mixes in; Escape
  // cancels.
  ExtractDialog again(question);
  again.toleranceBox()->setValue(10);
  QVERIFY(again.preview().pixelColor(4, 2) != QColor(Qt::black));
  QCOMPARE(again.preview().pixelColor(4, 1), QColor(Qt::black));
  again.show();
  QApplication::setActiveWindow(&again);
  QVERIFY(QTest::qWaitForWindowActive(&again));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCOMPARE(again.result(), int(QDialog::Rejected));
}

void WindowExtract::snapToCurveMovesAClickOntoTheStroke() {
  WindowHarness w;
  chartWithAxes(w);
  QApplication::setActiveWindow(&w.form());
  QVERIFY(QTest::qWaitForWindowActive(&w.form()));
  auto* snap = w.form().findChild<QAction*>(QStringLiteral("SnapToCurve1"));
  QVERIFY(snap->isCheckable() && !snap->isChecked());
  w.listBox1()->setFocus();
  QTest::keyClick(w.listBox1(), Qt::Key_S);
  QVERIFY(w.form().snapOn());
  QVERIFY(snap->isChecked());
  // 4 view pixels below the line's centre: the loupe reads the point on the line, and the click
  // puts it there.
  QMouseEvent move(QEvent::MouseMove, QPointF(300, 204), w.image1()->mapToGlobal(QPointF(300, 204)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w.image1(), &move);
  QCOMPARE(w.form().loupe().reading().line, QStringLiteral("P0=( 250 ; 280 )"));
  QCOMPARE(w.form().loupe().reading().position, QStringLiteral("300 ; 200"));
  w.leftClick({300, 204});
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 250 ; 280 )")}));
  // Nothing near: the click's own place.
  w.leftClick({300, 100});
  QCOMPARE(w.listLines().last(), QStringLiteral("P1=( 250 ; 380 )"));
  // From the menu, off again: a click beside the line stays where it is.
  viewMenu(w, {600, 20}, QStringLiteral("SnapToCurve1"));
  QVERIFY(!w.form().snapOn());
  w.leftClick({300, 204});
  QCOMPARE(w.listLines().last(), QStringLiteral("P2=( 250 ; 276 )"));
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

QTEST_MAIN(WindowExtract)
#include "tst_window_extract.moc"
