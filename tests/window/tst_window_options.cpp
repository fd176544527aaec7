// Delete, COLOR, FONT, Stretch image and Round coordinates, and the decimal separator.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "WindowHarness.h"
#include "model/AnnotationDrawing.h"
#include "window/PictureView.h"

using namespace zelm;
using namespace zelm::test;

namespace {

/// Right-clicks the list box at the line (or below the lines for -1) and chooses Delete.
void deleteVia(WindowHarness& w, int row) {
  QListWidget* list = w.listBox1();
  // A row of -1 clicks at (60, 160), which lies below the lines in these tests' short lists.
  const QPoint at = row >= 0 ? list->visualItemRect(list->item(row)).center() : QPoint(60, 160);
  // The answer is queued before the click because the popup opened by the right click takes it
  // from the queue.
  w.dialogs().popupAnswers.push_back(QStringLiteral("Delete1"));
  QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
}

/// Right-clicks the view without moving and chooses the menu item.
void viewMenu(WindowHarness& w, const char* item) {
  w.dialogs().popupAnswers.push_back(QLatin1String(item));
  // Pressing and releasing at the same spot draws no axis and only opens the view menu.
  w.press(Qt::RightButton, {400, 400});
  w.release(Qt::RightButton, {400, 400});
}

QRgb pixel(WindowHarness& w, int x, int y) {
  // The mask drops the alpha byte, so callers compare against qRgb values masked the same way.
  return w.form().picture().image().pixel(x, y) & 0xFFFFFF;
}

bool anyPixelIn(WindowHarness& w, const QRect& area, QRgb colour) {
  const QImage image = w.form().picture().image();
  // QRect's bottom and right are inclusive, so the loops use <= and cover every pixel of the area.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
  return false;
}

// The X unit label's area at (490, 295), below the arrow head's lower leg.
const QRect kXUnitLabel(480, 292, 50, 35);

}  // namespace

// Each slot builds a fresh harness. Redraws are detected through the picture's generation counter,
// and drawn colours are checked through pixels of the picture's image.
class WindowOptions : public QObject {
  Q_OBJECT

 private slots:
  void deleteRemovesTheSelectedLineAndRenumbers();
  void deleteRemovesTheLineRightClicked();
  void aDeleteWhoseReloadFailsKeepsListAndTableEqual();
  void deletingTheOnlyPointRedrawsTheAxesAlone();
  void deleteWithNoLineSelectedDoesNothing_data();
  void deleteWithNoLineSelectedDoesNothing();
  void colorChangesEveryLine();
  void fontTakesTheLineColour();
  void stretchSizesAndScales();
  void stretchBeforeAnyPicture();
  void stretchedViewIsScaledOncePerChange();
  void roundCoordinatesRebuildsTheListOnly();
  void decimalSeparatorFollowsTheLocale();
};

void WindowOptions::deleteRemovesTheSelectedLineAndRenumbers() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  w.leftClick({200, 180});
  w.leftClick({250, 180});
  // The three points at picture x 150, 200, 250 list as 50, 100, 150, since each is measured from
  // the crossing at x 100, and 280 - 180 gives 100.
  w.clickLine(1);
  // The right click below the lines keeps the second line selected: P1 goes.
  deleteVia(w, -1);
  QCOMPARE(w.listLines(),
           QStringList({QStringLiteral("P0=( 50 ; 100 )"), QStringLiteral("P1=( 150 ; 100 )")}));
  QCOMPARE(w.listBox1()->currentRow(), 1);
  QCOMPARE(w.state().PointCount, 2);
  // After the deletion, the table slot past the new count holds 0.
  QCOMPARE(w.state().PointTable[2].x, 0.0);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowOptions::deleteRemovesTheLineRightClicked() {
  WindowHarness w;
  w.loadChartWithAxes();
  for (int i = 0; i < 6; ++i)
    w.leftClick({150 + 20 * i, 180});
  // Each new point leaves the last line selected, row 5 of six.
  QCOMPARE(w.listBox1()->currentRow(), 5);
  // The last line is selected; the right click on P0 selects it, so P0 is the one deleted.
  deleteVia(w, 0);
  QCOMPARE(w.listLines(),
           QStringList({QStringLiteral("P0=( 70 ; 100 )"), QStringLiteral("P1=( 90 ; 100 )"),
                        QStringLiteral("P2=( 110 ; 100 )"), QStringLiteral("P3=( 130 ; 100 )"),
                        QStringLiteral("P4=( 150 ; 100 )")}));
  QCOMPARE(w.state().PointCount, 5);
  // The table stores picture positions: the old second point at picture x 170 is now the first
  // entry.
  QCOMPARE(w.state().PointTable[0].x, 170.0);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowOptions::aDeleteWhoseReloadFailsKeepsListAndTableEqual() {
  WindowHarness w;
  w.loadChartWithAxes();
  for (int i = 0; i < 3; ++i)
    w.leftClick({150 + 50 * i, 180});
  // The loaded picture's file is removed, so the reload that follows the deletion fails.
  QVERIFY(QFile::remove(w.form().openDialogFileName()));
  deleteVia(w, 0);
  // The error names the file that could not be opened.
  QCOMPARE(w.dialogs().errorTexts(),
           QStringList({QStringLiteral("Cannot open file ") + w.form().openDialogFileName() +
                        QLatin1Char('.')}));
  // The table lost P0, and the list shows the table: two lines, renumbered.
  QCOMPARE(w.state().PointCount, 2);
  QCOMPARE(w.listLines(),
           QStringList({QStringLiteral("P0=( 100 ; 100 )"), QStringLiteral("P1=( 150 ; 100 )")}));
  // A second Delete removes the line the user sees, and SAVE writes the table's lines.
  deleteVia(w, 1);
  QCOMPARE(w.state().PointCount, 1);
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 100 ; 100 )")}));
  // The remaining point is the one taken at picture x 200.
  QCOMPARE(w.state().PointTable[0].x, 200.0);
  // SAVE asks twice: the points file first, then the picture, which is cancelled here.
  w.dialogs().saveAnswers.push_back(w.path(QStringLiteral("points.txt")));
  w.dialogs().saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  // Each saved line ends with CR LF.
  QCOMPARE(ReadFile(w.path(QStringLiteral("points.txt"))), QByteArray("P0=( 100 ; 100 )\r\n"));
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowOptions::deletingTheOnlyPointRedrawsTheAxesAlone() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  // (150, 178) lies on the circle drawn around the point at (150, 180).
  QCOMPARE(pixel(w, 150, 178), qRgb(0, 0, 0) & 0xFFFFFF);
  deleteVia(w, 0);
  QCOMPARE(w.listBox1()->count(), 0);
  QCOMPARE(w.state().PointCount, 0);
  // The circle is gone from the reloaded picture, the axes are drawn again.
  QCOMPARE(pixel(w, 150, 178), qRgb(255, 255, 255) & 0xFFFFFF);
  QCOMPARE(pixel(w, 100, 200), qRgb(0, 0, 0) & 0xFFFFFF);
}

void WindowOptions::deleteWithNoLineSelectedDoesNothing_data() {
  QTest::addColumn<int>("points");
  QTest::newRow("an empty list") << 0;
  QTest::newRow("points listed, the selection cleared") << 2;
}

void WindowOptions::deleteWithNoLineSelectedDoesNothing() {
  QFETCH(int, points);
  WindowHarness w;
  w.loadChartWithAxes();
  for (int i = 0; i < points; ++i)
    w.leftClick({150 + 50 * i, 180});
  if (points > 0) {
    // Ctrl+click on the selected line deselects it.
    QListWidget* list = w.listBox1();
    // The last line is the selected one after the clicks, so a Ctrl+click on it leaves no line
    // selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(points - 1)).center());
    QVERIFY(list->selectedItems().isEmpty());
  }
  const QStringList lines = w.listLines();
  const std::uint64_t generation = w.form().picture().generation();
  deleteVia(w, -1);
  // The list's menu did open, so Delete was offered, yet it changed nothing.
  QCOMPARE(w.dialogs().popups.back().menu, QStringLiteral("PopupMenu1"));
  QCOMPARE(w.state().PointCount, points);
  QCOMPARE(w.listLines(), lines);
  // The generation is unchanged, which means nothing was redrawn.
  QCOMPARE(w.form().picture().generation(), generation);  // nothing was redrawn
  QVERIFY(w.dialogs().errors.empty());
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowOptions::colorChangesEveryLine() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  QCOMPARE(pixel(w, 100, 200), qRgb(0, 0, 0) & 0xFFFFFF);

  d.colorAnswers.push_back(QColor(0, 160, 0));
  viewMenu(w, "COLOR1");
  QCOMPARE(d.colorCalls.size(), 1u);
  // The colour dialog opens on the current pen colour, black.
  QCOMPARE(d.colorCalls[0], QColor(Qt::black));
  QCOMPARE(w.state().PenColor, MakeColor(0, 160, 0));
  QCOMPARE(pixel(w, 100, 200), qRgb(0, 160, 0) & 0xFFFFFF);  // the Y axis
  QCOMPARE(pixel(w, 300, 280), qRgb(0, 160, 0) & 0xFFFFFF);  // the X axis
  QCOMPARE(pixel(w, 150, 178), qRgb(0, 160, 0) & 0xFFFFFF);  // the point's circle

  // The dialog opens on the colour last chosen; cancelling changes nothing.
  const std::uint64_t generation = w.form().picture().generation();
  d.colorAnswers.push_back(std::nullopt);
  viewMenu(w, "COLOR1");
  QCOMPARE(d.colorCalls[1], QColor(0, 160, 0));
  QCOMPARE(w.state().PenColor, MakeColor(0, 160, 0));
  QCOMPARE(w.form().picture().generation(), generation);
  QCOMPARE(d.unexpected, QStringList());
}

void WindowOptions::fontTakesTheLineColour() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 631, 485));
  // The unit gives the X axis a label, drawn inside kXUnitLabel, whose colour is checked below.
  w.type("EXUnit", QStringLiteral("mm"));
  w.click("SpeedButton4");
  w.rightDrag({100, 50}, {100, 300});
  w.rightDrag({50, 280}, {500, 283});
  // Before any choice is made, the text colour is red while the lines are black.
  QCOMPARE(w.form().FontColor(), MakeColor(255, 0, 0));
  QVERIFY(anyPixelIn(w, kXUnitLabel, qRgb(255, 0, 0)));

  // A colour chosen, then FONT cancelled: the text takes the line colour.
  d.colorAnswers.push_back(QColor(0, 0, 255));
  viewMenu(w, "COLOR1");
  d.fontAnswers.push_back(std::nullopt);
  viewMenu(w, "FONT1");
  QCOMPARE(d.fontCalls.size(), 1u);
  // The cancelled FONT dialog opened on Arial at 10 points.
  QCOMPARE(d.fontCalls[0].family(), QStringLiteral("Arial"));
  QCOMPARE(d.fontCalls[0].pointSize(), 10);
  QCOMPARE(w.form().FontColor(), MakeColor(0, 0, 255));
  w.click("SpeedButton4");  // the next redraw
  // The cancelled FONT dialog changed the text colour only. The label shows blue only after this
  // redraw.
  QVERIFY(!anyPixelIn(w, kXUnitLabel, qRgb(255, 0, 0)));
  QVERIFY(anyPixelIn(w, kXUnitLabel, qRgb(0, 0, 255)));

  // FONT confirmed: the dialog keeps the chosen font, the text keeps the line colour.
  QFont chosen(QStringLiteral("Liberation Serif"));
  chosen.setPointSize(14);
  d.fontAnswers.push_back(chosen);
  viewMenu(w, "FONT1");
  QCOMPARE(d.fontCalls.size(), 2u);
  // The dialog still opens on Arial, because the earlier call was cancelled. Only a confirmed
  // answer replaces the dialog's font.
  QCOMPARE(d.fontCalls[1].family(), QStringLiteral("Arial"));
  QCOMPARE(w.form().fontDialogFont().family(), QStringLiteral("Liberation Serif"));
  QCOMPARE(w.form().FontColor(), MakeColor(0, 0, 255));
  QVERIFY(anyPixelIn(w, kXUnitLabel, qRgb(0, 0, 255)));
  QCOMPARE(d.unexpected, QStringList());
}

void WindowOptions::stretchSizesAndScales() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("big.bmp"), 1260, 970));
  // On load the 1260 x 970 picture is stretched into 631 x 485, and the scale label reads 2/2.
  QCOMPARE(w.image1()->size(), QSize(631, 485));
  QCOMPARE(w.label("LScale")->text(), QStringLiteral("2/2"));
  w.rightDrag({100, 50}, {100, 300});
  const double axisX = w.state().AxisTable[X1][YAxis];

  w.click("CheckBox1");  // off: actual size
  QVERIFY(!w.checkBox("CheckBox1")->isChecked());
  QCOMPARE(w.image1()->size(), QSize(1260, 970));
  QCOMPARE(w.state().ScaleX, 1.0);
  QCOMPARE(w.state().ScaleY, 1.0);
  // At actual size the scales are 1, giving a pen width of 4 and a font size of 20.
  QCOMPARE(PenWidthFor(w.state()), 4);
  QCOMPARE(FontSizeFor(w.state()), 20);

  w.click("CheckBox1");  // on: stretched over 630 x 485
  QCOMPARE(w.image1()->size(), QSize(630, 485));
  // Switched back on, the view is 630 wide and placed at x -2, not the 631 it had after LOAD. The
  // scales of 2 raise the pen width to 6 and the font size to 30.
  QCOMPARE(w.image1()->pos(), QPoint(-2, 0));
  QCOMPARE(w.state().ScaleX, 2.0);
  QCOMPARE(w.state().ScaleY, 2.0);
  QCOMPARE(PenWidthFor(w.state()), 6);
  QCOMPARE(FontSizeFor(w.state()), 30);
  // Axes keep their picture positions; the scales' label is LOAD's alone.
  QCOMPARE(w.state().AxisTable[X1][YAxis], axisX);
  // The label was set by LOAD and is left unchanged by toggling stretch.
  QCOMPARE(w.label("LScale")->text(), QStringLiteral("2/2"));
  QVERIFY(w.dialogs().errors.empty());
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowOptions::stretchBeforeAnyPicture() {
  WindowHarness w;
  // With no picture loaded, turning stretch off shows the error below and leaves the view 0 by 0
  // with a scale of 0.
  w.click("CheckBox1");
  QCOMPARE(w.image1()->size(), QSize(0, 0));
  QCOMPARE(w.dialogs().errorTexts(),
           QStringList({QStringLiteral("Invalid floating point operation.")}));
  QCOMPARE(w.state().ScaleX, 0.0);
  w.click("CheckBox1");
  // Turning stretch back on sizes the view to 630 x 485. The redraw then has no file name, hence
  // the unknown extension error, and both scales stay 0.
  QCOMPARE(w.image1()->size(), QSize(630, 485));
  QCOMPARE(w.dialogs().errorTexts(),
           QStringList({QStringLiteral("Invalid floating point operation."),
                        QStringLiteral("Unknown picture file extension (.)")}));
  QCOMPARE(w.state().ScaleX, 0.0);
  QCOMPARE(w.state().ScaleY, 0.0);
}

void WindowOptions::stretchedViewIsScaledOncePerChange() {
  WindowHarness w;
  auto* view = w.form().findChild<PictureView*>(QStringLiteral("Image1"));
  w.load(w.writePicture(QStringLiteral("big.bmp"), 2520, 1940));
  view->repaint();
  // stretchedImagesMade counts how many times the view scaled the picture. Repaints reuse the last
  // stretched image, and only a full redraw makes a new one.
  const int afterLoad = view->stretchedImagesMade();
  QCOMPARE(afterLoad, 1);
  view->repaint();
  view->repaint();
  QCOMPARE(view->stretchedImagesMade(), afterLoad);
  w.rightDrag({100, 50}, {100, 300});  // a full redraw
  view->repaint();
  view->repaint();
  QCOMPARE(view->stretchedImagesMade(), afterLoad + 1);
}

void WindowOptions::roundCoordinatesRebuildsTheListOnly() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.type("EXPix", QStringLiteral("3"));
  w.type("EYPix", QStringLiteral("7"));
  w.click("SpeedButton4");
  w.leftClick({150, 180});
  // The worked values: 50 / 3 = 16.666..., and 100 / 7 = 14.285..., printed in full.
  const QStringList full = {QStringLiteral("P0=( 16.6666666666667 ; 14.2857142857143 )")};
  QCOMPARE(w.listLines(), full);
  const std::uint64_t generation = w.form().picture().generation();
  // Switching rounding on shows two decimals. Switching it off restores the full text, and the
  // generation shows the picture was never redrawn.
  w.click("CheckBox2");
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 16.67 ; 14.29 )")}));
  w.click("CheckBox2");
  QCOMPARE(w.listLines(), full);
  QCOMPARE(w.form().picture().generation(), generation);
}

void WindowOptions::decimalSeparatorFollowsTheLocale() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.type("EXPix", QStringLiteral("4"));
  w.click("SpeedButton4");
  w.leftClick({150, 180});
  // The worked value: 50 / 4 = 12.5.
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 12.5 ; 100 )")}));

  const QByteArray saved = qgetenv("LC_ALL");
  // Changing LC_ALL and posting LocaleChange makes the form pick up the German decimal comma.
  qputenv("LC_ALL", "de_DE.UTF-8");
  QCoreApplication::postEvent(&w.form(), new QEvent(QEvent::LocaleChange));
  QCoreApplication::processEvents();
  // Lines already listed keep their text until the next rebuild.
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 12.5 ; 100 )")}));
  // Two toggles return rounding to its starting state, but each one rebuilds the list in the new
  // locale.
  w.click("CheckBox2");
  w.click("CheckBox2");
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 12,5 ; 100 )")}));

  qputenv("LC_ALL", saved);
  QCoreApplication::postEvent(&w.form(), new QEvent(QEvent::LocaleChange));
  QCoreApplication::processEvents();
  // This single toggle leaves rounding switched on, and 12.5 prints the same rounded or not.
  w.click("CheckBox2");
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 12.5 ; 100 )")}));
}

QTEST_MAIN(WindowOptions)
#include "tst_window_options.moc"
