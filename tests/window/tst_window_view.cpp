// The picture view beyond the default layout: the window that grows, the zoom of the unstretched
// view, the loupe and its reading, and the window's remembered place.
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "WindowHarness.h"
#include "model/AnnotationDrawing.h"
#include "model/CoordinateList.h"
#include "picture/Picture.h"
#include "window/Loupe.h"
#include "window/PictureView.h"
#include "window/TextCells.h"
#include "window/WindowPlacement.h"

using namespace zelm;
using namespace zelm::test;

namespace {

QScrollArea* scrollBox(WindowHarness& w) {
  return w.form().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
}

QWidget* control(WindowHarness& w, const char* name) {
  return w.form().findChild<QWidget*>(QLatin1String(name));
}

void activate(WindowHarness& w) {
  QApplication::setActiveWindow(&w.form());
  if (!QTest::qWaitForWindowActive(&w.form())) qWarning("the window is not active");
}

/// The pointer moving over the view to a view position, with the buttons held.
void hover(WindowHarness& w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  QWidget* view = w.image1();
  QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton,
                   buttons, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
}

/// One wheel notch per step at a position of the widget (negative: towards the user).
void wheel(QWidget* widget, QPoint at, int steps, Qt::KeyboardModifiers modifiers) {
  QWheelEvent event(QPointF(at), widget->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * steps),
                    Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

/// Ctrl + the wheel: the zoom.
void ctrlWheel(WindowHarness& w, QPoint at, int steps) {
  wheel(w.image1(), at, steps, Qt::ControlModifier);
}

void zoomKeys(WindowHarness& w, int in, int out) {
  for (int i = 0; i < in; ++i)
    QTest::keyClick(&w.form(), Qt::Key_Plus, Qt::ControlModifier);
  for (int i = 0; i < out; ++i)
    QTest::keyClick(&w.form(), Qt::Key_Minus, Qt::ControlModifier);
}

/// The picture position under a point of the scroll box's visible area, as a click records it.
QPointF pictureUnder(WindowHarness& w, QPoint inViewport) {
  const QPoint at = w.image1()->mapFrom(scrollBox(w)->viewport(), inViewport);
  return QPointF(at.x() * w.state().ScaleX, at.y() * w.state().ScaleY);
}

/// The share of pixels of two images of the same size that differ by no more than `levels` in
/// every colour.
double ShareAlike(const QImage& a, const QImage& b, int levels) {
  if (a.size() != b.size() || a.isNull()) return 0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int alike = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      alike += std::abs(qRed(p) - qRed(q)) <= levels && std::abs(qGreen(p) - qGreen(q)) <= levels &&
               std::abs(qBlue(p) - qBlue(q)) <= levels;
    }
  }
  return double(alike) / (double(x.width()) * x.height());
}

/// A line of text as Qt draws it on a background, without kerning, at a device pixel ratio.
QImage QtLine(const QString& text, QFont font, QColor ink, QColor background, qreal ratio = 1) {
  font.setKerning(false);
  const QFontMetrics metrics(font);
  QImage image(qRound(metrics.horizontalAdvance(text) * ratio), qRound(metrics.height() * ratio),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(background);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(QPointF(0, metrics.ascent()), text);
  return image;
}

}  // namespace

class WindowView : public QObject {
  Q_OBJECT

 private slots:
  void resizeGrowsTheViewAndRedrawsOnce();
  void resizeUnstretchedOnlyGrowsTheScrollBox();
  void zoomSteps_data();
  void zoomSteps();
  void zoomRedrawsOncePerChange();
  void zoomKeepsThePointUnderThePointer_data();
  void zoomKeepsThePointUnderThePointer();
  void zoomedViewShowsThePicturesPixels();
  void loupeReadsTheLineTheClickAdds_data();
  void loupeReadsTheLineTheClickAdds();
  void loupeFollowsTheViewUnderAStillPointer_data();
  void loupeFollowsTheViewUnderAStillPointer();
  void loupeGoesWhileTheViewIsAwayFromAStillPointer();
  void loupeBeforeBothAxes();
  void loupeShowsThePictureAroundThePointer();
  void loupeFollowsARightDragToItsEnd();
  void loupeKeyLeavesTheTextFieldsAlone();
  void loupePaintsTheSquareCrosshairAndReading();
  void textCellsDrawTheLineAsQtDoes_data();
  void textCellsDrawTheLineAsQtDoes();
  void placementIsRemembered();
};

void WindowView::resizeGrowsTheViewAndRedrawsOnce() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("big.bmp"), 1260, 970));
  w.rightDrag({100, 50}, {100, 300});
  const double axisX = w.state().AxisTable[X1][YAxis];
  const int redraws = w.form().redrawCount();
  QCOMPARE(w.form().minimumSize(), QSize(792, 523));

  // Dragged out through a size on the way: the scales follow each size, the redraw waits.
  w.form().resize(1000, 700);
  w.form().resize(1200, 800);
  const QSize growth(1200 - 792, 800 - 523);
  QTRY_COMPARE(w.image1()->size(), QSize(631, 485) + growth);
  QCOMPARE(control(w, "Panel1")->size(), QSize(777, 510) + growth);
  QCOMPARE(scrollBox(w)->size(), QSize(633, 489) + growth);
  QCOMPARE(scrollBox(w)->pos(), QPoint(8, 8));
  QCOMPARE(control(w, "ListBox1")->pos(), QPoint(648 + growth.width(), 8));
  QCOMPARE(control(w, "EYUnit")->pos(), QPoint(735 + growth.width(), 361));
  QCOMPARE(control(w, "SpeedButton3")->pos(), QPoint(656 + growth.width(), 472));
  QCOMPARE(control(w, "ListBox1")->size(), QSize(121, 177));
  QCOMPARE(w.state().ScaleX, 1260.0 / (631 + growth.width()));
  QCOMPARE(w.state().ScaleY, 970.0 / (485 + growth.height()));
  QCOMPARE(w.form().redrawCount(), redraws);
  QTRY_COMPARE(w.form().redrawCount(), redraws + 1);
  QTest::qWait(400);
  QCOMPARE(w.form().redrawCount(), redraws + 1);
  // The pen follows the new scales, as after the stretch switch; the axis keeps its place.
  QCOMPARE(PenWidthFor(w.state()), 4);
  QCOMPARE(w.state().AxisTable[X1][YAxis], axisX);
  // LOAD's scale label is LOAD's alone.
  QCOMPARE(w.label("LScale")->text(), QStringLiteral("2/2"));

  // Back at the default size, everything is where the layout puts it.
  w.form().resize(792, 523);
  QTRY_COMPARE(w.image1()->size(), QSize(631, 485));
  QCOMPARE(control(w, "Panel1")->size(), QSize(777, 510));
  QCOMPARE(control(w, "ListBox1")->pos(), QPoint(648, 8));
  QCOMPARE(w.state().ScaleX, 1260.0 / 631);
  QTRY_COMPARE(w.form().redrawCount(), redraws + 2);
  QVERIFY(w.dialogs().errors.empty());
}

void WindowView::resizeUnstretchedOnlyGrowsTheScrollBox() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("big.bmp"), 1260, 970));
  w.click("CheckBox1");
  w.rightDrag({100, 50}, {100, 300});
  const int redraws = w.form().redrawCount();
  w.form().resize(1100, 700);
  QTRY_COMPARE(scrollBox(w)->size(), QSize(633 + 308, 489 + 177));
  QCOMPARE(w.image1()->size(), QSize(1260, 970));
  QCOMPARE(w.state().ScaleX, 1.0);
  QTest::qWait(400);
  QCOMPARE(w.form().redrawCount(), redraws);
}

void WindowView::zoomSteps_data() {
  QTest::addColumn<int>("in");
  QTest::addColumn<int>("out");
  QTest::addColumn<double>("zoom");
  QTest::addColumn<QSize>("viewSize");
  QTest::addColumn<int>("penWidth");
  // A 400 x 300 picture at actual size.
  QTest::newRow("one step in: 200 %") << 1 << 0 << 2.0 << QSize(800, 600) << 2;
  QTest::newRow("two steps in: 400 %") << 2 << 0 << 4.0 << QSize(1600, 1200) << 0;
  QTest::newRow("in stops at 1600 %") << 6 << 0 << 16.0 << QSize(6400, 4800) << 0;
  QTest::newRow("one step out: 50 %") << 0 << 1 << 0.5 << QSize(200, 150) << 6;
  QTest::newRow("three out: 12.5 %, 37.5 rounds to 38") << 0 << 3 << 0.125 << QSize(50, 38) << 24;
  QTest::newRow("out stops at 12.5 %") << 0 << 5 << 0.125 << QSize(50, 38) << 24;
  QTest::newRow("in and out again") << 3 << 3 << 1.0 << QSize(400, 300) << 4;
}

void WindowView::zoomSteps() {
  QFETCH(int, in);
  QFETCH(int, out);
  QFETCH(double, zoom);
  QFETCH(QSize, viewSize);
  QFETCH(int, penWidth);
  WindowHarness w;
  activate(w);
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 400, 300));
  w.click("CheckBox1");  // actual size
  zoomKeys(w, in, out);
  QCOMPARE(w.form().zoom(), zoom);
  QCOMPARE(w.image1()->size(), viewSize);
  // The scales come from SetScales as for any view size, and with them the pen.
  QCOMPARE(w.state().ScaleX, 400.0 / viewSize.width());
  QCOMPARE(w.state().ScaleY, 300.0 / viewSize.height());
  QCOMPARE(PenWidthFor(w.state()), penWidth);
  // Ctrl+0 is actual size again.
  QTest::keyClick(&w.form(), Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(w.image1()->size(), QSize(400, 300));
  QCOMPARE(w.state().ScaleX, 1.0);
  QVERIFY(w.dialogs().errors.empty());
}

void WindowView::zoomRedrawsOncePerChange() {
  WindowHarness w;
  activate(w);
  w.loadChartWithAxes();
  w.click("CheckBox1");
  int redraws = w.form().redrawCount();
  zoomKeys(w, 1, 0);
  QCOMPARE(w.form().redrawCount(), ++redraws);
  ctrlWheel(w, {100, 100}, 1);
  QCOMPARE(w.form().redrawCount(), ++redraws);
  QCOMPARE(w.form().zoom(), 4.0);
  // At the last step a further step changes nothing and redraws nothing.
  zoomKeys(w, 5, 0);
  QCOMPARE(w.form().zoom(), 16.0);
  QCOMPARE(w.form().redrawCount(), redraws + 2);
  // With stretching on, Ctrl+wheel turns it off first, in the same single redraw.
  w.click("CheckBox1");
  QVERIFY(w.checkBox("CheckBox1")->isChecked());
  redraws = w.form().redrawCount();
  ctrlWheel(w, {100, 100}, 1);
  QVERIFY(!w.checkBox("CheckBox1")->isChecked());
  QCOMPARE(w.form().zoom(), 2.0);
  QCOMPARE(w.image1()->size(), QSize(1262, 970));
  QCOMPARE(w.form().redrawCount(), redraws + 1);
  QVERIFY(w.dialogs().errors.empty());
}

void WindowView::zoomKeepsThePointUnderThePointer_data() {
  QTest::addColumn<bool>("stretched");
  QTest::addColumn<QPoint>("anchor");  // in the scroll box's visible area
  QTest::addColumn<int>("steps");
  QTest::newRow("in at the top left") << false << QPoint(40, 30) << 1;
  QTest::newRow("in three steps in the middle") << false << QPoint(300, 240) << 3;
  QTest::newRow("in at the bottom right") << false << QPoint(600, 470) << 2;
  QTest::newRow("in from stretched") << true << QPoint(250, 200) << 2;
}

void WindowView::zoomKeepsThePointUnderThePointer() {
  QFETCH(bool, stretched);
  QFETCH(QPoint, anchor);
  QFETCH(int, steps);
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 1500, 1100));
  if (!stretched) {
    w.click("CheckBox1");
    // Scrolled a little, so that the view does not start at the box's corner.
    scrollBox(w)->horizontalScrollBar()->setValue(170);
    scrollBox(w)->verticalScrollBar()->setValue(90);
  }
  const QPointF before = pictureUnder(w, anchor);
  for (int i = 0; i < steps; ++i) {
    const QPoint now = w.image1()->mapFrom(scrollBox(w)->viewport(), anchor);
    ctrlWheel(w, now, 1);
  }
  const QPointF after = pictureUnder(w, anchor);
  // Within the picture pixels one view pixel spans at the coarser of the two zooms.
  const double tolerance = std::max(1.0, stretched ? 1500.0 / 631 : 1.0);
  QVERIFY2(std::abs(after.x() - before.x()) <= tolerance,
           qPrintable(QStringLiteral("%1 -> %2").arg(before.x()).arg(after.x())));
  QVERIFY2(std::abs(after.y() - before.y()) <= tolerance,
           qPrintable(QStringLiteral("%1 -> %2").arg(before.y()).arg(after.y())));
}

void WindowView::zoomedViewShowsThePicturesPixels() {
  WindowHarness w;
  // White, with a black pixel at (10, 7) of the file's top-down picture.
  QByteArray bytes = BmpBytes(40, 30, 24);
  const int stride = (40 * 3 + 3) / 4 * 4;
  const int row = 30 - 1 - 7;  // the file is bottom-up
  for (int b = 0; b < 3; ++b)
    bytes[14 + 40 + row * stride + 10 * 3 + b] = 0;
  const QString file = w.path(QStringLiteral("dot.bmp"));
  WriteFile(file, bytes);
  w.load(file);
  w.click("CheckBox1");
  activate(w);
  zoomKeys(w, 3, 0);  // 800 %
  QCOMPARE(w.image1()->size(), QSize(320, 240));
  const QImage shown = w.image1()->grab().toImage();
  // Nearest neighbour: the pixel is an 8 x 8 square with hard edges, in the screen's own
  // pixels (twice as many on a screen of twice the resolution).
  const int r = static_cast<int>(shown.devicePixelRatio());
  const auto at = [&](int x, int y) { return shown.pixel(x, y) & 0xFFFFFF; };
  QCOMPARE(at(80 * r, 56 * r), 0u);
  QCOMPARE(at(88 * r - 1, 64 * r - 1), 0u);
  QCOMPARE(at(80 * r - 1, 56 * r), 0xFFFFFFu);
  QCOMPARE(at(88 * r, 64 * r - 1), 0xFFFFFFu);
  // Each paint reads the exposed part from the picture: no image of the zoomed view is kept.
  auto* view = w.form().findChild<PictureView*>(QStringLiteral("Image1"));
  const int made = view->stretchedImagesMade();
  view->repaint();
  QCOMPARE(view->stretchedImagesMade(), made);
}

void WindowView::loupeReadsTheLineTheClickAdds_data() {
  QTest::addColumn<bool>("stretched");
  QTest::addColumn<int>("zoomIn");
  QTest::addColumn<int>("zoomOut");
  QTest::addColumn<QByteArray>("locale");
  QTest::addColumn<bool>("rounded");
  QTest::addColumn<QPoint>("at");
  const struct {
    const char* name;
    bool stretched;
    int in, out;
  } views[] = {{"stretched 2/2", true, 0, 0},
               {"actual size", false, 0, 0},
               {"400 %", false, 2, 0},
               {"50 %", false, 0, 1},
               {"12.5 %", false, 0, 3}};
  for (const auto& view : views) {
    for (const char* locale : {"C.UTF-8", "de_DE.UTF-8"}) {
      for (bool rounded : {false, true}) {
        QTest::addRow("%s, %s, %s", view.name, locale, rounded ? "rounded" : "full")
            << view.stretched << view.in << view.out << QByteArray(locale) << rounded
            << QPoint(73, 41);
      }
    }
  }
}

void WindowView::loupeReadsTheLineTheClickAdds() {
  QFETCH(bool, stretched);
  QFETCH(int, zoomIn);
  QFETCH(int, zoomOut);
  QFETCH(QByteArray, locale);
  QFETCH(bool, rounded);
  QFETCH(QPoint, at);
  WindowHarness w;
  activate(w);
  const ScopedLocale scoped(w.form(), locale);
  // A 1262 x 970 chart: stretched its scales are 2.0 and 2.0.
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 1262, 970));
  // Scales that give fractions, so that the separator shows.
  w.type("EXPix", QStringLiteral("7"));
  w.type("EXDiv", QStringLiteral("3"));
  w.type("EYPix", QStringLiteral("3"));
  w.type("EYDiv", QStringLiteral("7"));
  w.click("SpeedButton4");
  if (!stretched) w.click("CheckBox1");
  w.rightDrag({20, 10}, {20, 200});
  w.rightDrag({10, 150}, {300, 150});
  if (rounded) w.click("CheckBox2");
  w.leftClick({40, 60});  // one point listed already
  zoomKeys(w, zoomIn, zoomOut);

  hover(w, at);
  const Loupe& loupe = w.form().loupe();
  QVERIFY(loupe.isVisible());
  const LoupeReading reading = loupe.reading();
  w.leftClick(at);
  const QStringList lines = w.listLines();
  QCOMPARE(lines.size(), 2);
  QCOMPARE(reading.line, lines.last());
  // The position is the one the click recorded.
  const PicturePoint added = w.state().PointTable[1];
  QCOMPARE(reading.position, QString::fromStdString(FormatCoordinate(added.x, rounded) + " ; " +
                                                    FormatCoordinate(added.y, rounded)));
  QVERIFY(reading.line.contains(locale.startsWith("de") ? QChar(',') : QChar('.')));
  QVERIFY(w.dialogs().errors.empty());
}

void WindowView::loupeFollowsTheViewUnderAStillPointer_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("zoomedIn");    // steps zoomed in with the keys before the pointer comes
  QTest::addColumn<bool>("samePoint");  // the picture point under the pointer stays
  QTest::addColumn<bool>("scrolls");    // the scroll bars are there after the change
  // A 600 x 450 picture fits the visible area at actual size; at 200 % it scrolls.
  QTest::newRow("Ctrl+wheel in at the pointer, the scroll bars come")
      << "wheel in" << 0 << true << true;
  QTest::newRow("Ctrl+plus in at the centre, the scroll bars come") << "plus" << 0 << false << true;
  // Out at the pointer the view no longer scrolls, so it moves under the pointer.
  QTest::newRow("Ctrl+wheel out at the pointer, the scroll bars go")
      << "wheel out" << 1 << false << false;
  QTest::newRow("the wheel scrolls the zoomed view") << "scroll" << 1 << false << true;
  QTest::newRow("the stretch switch by its key, from a scrolled view")
      << "stretch" << 1 << false << false;
}

void WindowView::loupeFollowsTheViewUnderAStillPointer() {
  QFETCH(QString, change);
  QFETCH(int, zoomedIn);
  QFETCH(bool, samePoint);
  QFETCH(bool, scrolls);
  WindowHarness w;
  activate(w);
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 600, 450));
  w.type("EXPix", QStringLiteral("7"));
  w.type("EXDiv", QStringLiteral("3"));
  w.click("SpeedButton4");
  w.click("CheckBox1");  // actual size
  w.rightDrag({20, 10}, {20, 200});
  w.rightDrag({10, 150}, {300, 150});
  w.leftClick({40, 60});
  zoomKeys(w, zoomedIn, 0);
  QTRY_COMPARE(scrollBox(w)->verticalScrollBar()->isVisible(), zoomedIn > 0);
  QWidget* viewport = scrollBox(w)->viewport();
  // The pointer comes to rest in the visible area's top left quarter, so the loupe sits in the
  // bottom right corner.
  const QPoint pointer(120, 100);
  const QPoint under = w.image1()->mapFrom(viewport, pointer);
  hover(w, under);
  const Loupe& loupe = w.form().loupe();
  QVERIFY(loupe.isVisible());
  const QString before = loupe.reading().position;

  if (change == QStringLiteral("wheel in")) ctrlWheel(w, under, 1);
  if (change == QStringLiteral("plus")) zoomKeys(w, 1, 0);
  if (change == QStringLiteral("wheel out")) ctrlWheel(w, under, -1);
  if (change == QStringLiteral("scroll")) {
    const int value = scrollBox(w)->verticalScrollBar()->value();
    // The view leaves a plain wheel to the scroll box: Qt hands it on to the visible area.
    wheel(viewport, pointer, -1, Qt::NoModifier);
    QVERIFY(scrollBox(w)->verticalScrollBar()->value() > value);
  }
  if (change == QStringLiteral("stretch")) {
    QCheckBox* stretch = w.checkBox("CheckBox1");
    stretch->setFocus();
    QTest::keyClick(stretch, Qt::Key_Space);
    QVERIFY(stretch->isChecked());
  }
  // Placed in the visible area once the scroll bars have come or gone, clear of them.
  QTRY_COMPARE(scrollBox(w)->verticalScrollBar()->isVisible(), scrolls);
  QTRY_COMPARE(scrollBox(w)->horizontalScrollBar()->isVisible(), scrolls);
  QCOMPARE(loupe.geometry().bottomRight(),
           QPoint(viewport->width() - 1 - 4, viewport->height() - 1 - 4));
  QVERIFY(loupe.isVisible());
  const LoupeReading reading = loupe.reading();
  QCOMPARE(reading.position == before, samePoint);
  // A click where the pointer rests adds the line the loupe reads.
  w.leftClick(w.image1()->mapFrom(viewport, pointer));
  const QStringList lines = w.listLines();
  QCOMPARE(lines.size(), 2);
  QCOMPARE(reading.line, lines.last());
  const PicturePoint added = w.state().PointTable[1];
  QCOMPARE(reading.position, QString::fromStdString(FormatCoordinate(added.x, false) + " ; " +
                                                    FormatCoordinate(added.y, false)));
  QVERIFY(w.dialogs().errors.empty());
}

void WindowView::loupeGoesWhileTheViewIsAwayFromAStillPointer() {
  WindowHarness w;
  activate(w);
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 600, 450));
  w.click("CheckBox1");  // actual size
  w.rightDrag({20, 10}, {20, 200});
  w.rightDrag({10, 150}, {300, 150});
  QWidget* viewport = scrollBox(w)->viewport();
  const QPoint pointer(500, 400);
  hover(w, w.image1()->mapFrom(viewport, pointer));
  const Loupe& loupe = w.form().loupe();
  QVERIFY(loupe.isVisible());
  // At 50 % the picture ends left of and above the pointer: no click there reaches the view.
  zoomKeys(w, 0, 1);
  QVERIFY(!w.image1()->geometry().contains(w.image1()->parentWidget()->mapFrom(viewport, pointer)));
  QVERIFY(!loupe.isVisible());
  // Back at actual size the picture is under the pointer again, and so is the loupe.
  QTest::keyClick(&w.form(), Qt::Key_0, Qt::ControlModifier);
  QVERIFY(loupe.isVisible());
  const LoupeReading reading = loupe.reading();
  w.leftClick(w.image1()->mapFrom(viewport, pointer));
  QCOMPARE(w.listLines(), QStringList{reading.line});
  QCOMPARE(loupe.geometry().topLeft(), QPoint(4, 4));
  QVERIFY(w.dialogs().errors.empty());
}

void WindowView::loupeBeforeBothAxes() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 631, 485));
  hover(w, {100, 80});
  const Loupe& loupe = w.form().loupe();
  QVERIFY(loupe.isVisible());
  QCOMPARE(loupe.reading().position, QStringLiteral("100 ; 80"));
  QCOMPARE(loupe.reading().line, QString());
  // A scale of 0 would fail the click's conversion: the loupe says so instead of a line.
  w.rightDrag({100, 50}, {100, 300});
  w.rightDrag({50, 280}, {500, 283});
  w.type("EXDiv", QStringLiteral("0"));
  w.click("SpeedButton4");
  w.dialogs().errors.clear();
  hover(w, {200, 100});
  QCOMPARE(loupe.reading().line, QStringLiteral("Floating point division by zero"));
}

void WindowView::loupeShowsThePictureAroundThePointer() {
  WindowHarness w;
  // Stretched over the view at scales 1.0, black at (40, 30).
  QByteArray bytes = BmpBytes(631, 485, 24);
  const int stride = (631 * 3 + 3) / 4 * 4;
  const int row = 485 - 1 - 30;
  for (int b = 0; b < 3; ++b)
    bytes[14 + 40 + row * stride + 40 * 3 + b] = 0;
  const QString file = w.path(QStringLiteral("dot.bmp"));
  WriteFile(file, bytes);
  w.load(file);
  const std::uint64_t generation = w.form().picture().generation();

  hover(w, {40, 30});
  const Loupe& loupe = w.form().loupe();
  QVERIFY(loupe.isVisible());
  const QImage square = loupe.magnified();
  QCOMPARE(square.size(), QSize(160, 160));
  // The pixel under the pointer fills the 8 x 8 square right of and below the centre.
  QCOMPARE(square.pixel(80, 80) & 0xFFFFFF, 0u);
  QCOMPARE(square.pixel(87, 87) & 0xFFFFFF, 0u);
  QCOMPARE(square.pixel(79, 80) & 0xFFFFFF, 0xFFFFFFu);
  QCOMPARE(square.pixel(88, 87) & 0xFFFFFF, 0xFFFFFFu);
  // In the corner farthest from the pointer, which is top left.
  const QWidget* viewport = scrollBox(w)->viewport();
  QCOMPARE(loupe.geometry().right(), viewport->width() - 1 - 4);
  QCOMPARE(loupe.geometry().bottom(), viewport->height() - 1 - 4);
  // The pointer in the bottom right half: top left.
  hover(w, {600, 400});
  QCOMPARE(loupe.pos(), QPoint(4, 4));
  // It draws on the screen only.
  QCOMPARE(w.form().picture().generation(), generation);
  // L hides it and brings it back.
  activate(w);
  QTest::keyClick(&w.form(), Qt::Key_L);
  QVERIFY(!w.form().loupeOn());
  QVERIFY(!loupe.isVisible());
  hover(w, {50, 50});
  QVERIFY(!loupe.isVisible());
  QTest::keyClick(&w.form(), Qt::Key_L);
  hover(w, {50, 50});
  QVERIFY(loupe.isVisible());
}

void WindowView::loupeFollowsARightDragToItsEnd() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("big.bmp"), 1262, 970));  // scales 2.0
  w.press(Qt::RightButton, {100, 50});
  hover(w, {104, 300}, Qt::RightButton);
  QCOMPARE(w.form().loupe().reading().position, QStringLiteral("208 ; 600"));
  w.dialogs().popupAnswers.push_back(QString());
  w.release(Qt::RightButton, {104, 300});
  QCOMPARE(w.state().UpY, 600.0);
}

void WindowView::loupeKeyLeavesTheTextFieldsAlone() {
  WindowHarness w;
  activate(w);
  w.edit("EXUnit")->setFocus();
  QTest::keyClick(w.edit("EXUnit"), Qt::Key_L);
  QCOMPARE(w.edit("EXUnit")->text(), QStringLiteral("l"));
  QVERIFY(w.form().loupeOn());
  w.listBox1()->setFocus();
  QTest::keyClick(w.listBox1(), Qt::Key_L);
  QVERIFY(!w.form().loupeOn());
}

void WindowView::placementIsRemembered() {
  QTemporaryDir dir;
  QSettings settings(dir.filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
  // A place on the screen that the window fits in, larger than the default.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size(std::max(792, screen.width() - 120), std::max(523, screen.height() - 120));
  const QPoint position = screen.topLeft();
  {
    WindowHarness w;
    w.form().resize(size);
    w.form().move(position);
    QTRY_COMPARE(w.form().size(), size);
    SaveWindowPlacement(w.form(), settings);
  }
  {
    WindowHarness w;
    QVERIFY(!RestoreWindowPlacement(w.form(), settings));
    QTRY_COMPARE(w.form().size(), size);
    QTRY_COMPARE(w.image1()->size(), QSize(631, 485) + (size - QSize(792, 523)));
  }
  // A size that no longer fits the screen: the default size stays.
  settings.setValue(QStringLiteral("window/size"), QSize(90000, 60000));
  {
    WindowHarness w;
    QVERIFY(!RestoreWindowPlacement(w.form(), settings));
    QCOMPARE(w.form().size(), QSize(792, 523));
  }
  // Maximised is remembered with the size before it.
  settings.setValue(QStringLiteral("window/size"), size);
  settings.setValue(QStringLiteral("window/maximized"), true);
  {
    WindowHarness w;
    QVERIFY(RestoreWindowPlacement(w.form(), settings));
  }
  QVERIFY(WindowPlacementFile().endsWith(QStringLiteral("/window.ini")));
}

void WindowView::loupePaintsTheSquareCrosshairAndReading() {
  WindowHarness w;
  // Red at the picture's top left pixel, white elsewhere; stretched at scales 1.0.
  QByteArray bytes = BmpBytes(631, 485, 24);
  const int stride = (631 * 3 + 3) / 4 * 4;
  const int top = 485 - 1;
  bytes[54 + top * stride + 0] = 0;
  bytes[54 + top * stride + 1] = 0;
  const QString file = w.path(QStringLiteral("corner.bmp"));
  WriteFile(file, bytes);
  w.load(file);
  hover(w, {0, 0});
  const Loupe& loupe = w.form().loupe();
  QVERIFY(loupe.isVisible());
  // The picture pixel (0, 0) right of and below the centre, dark beyond the picture's edges.
  const QImage square = loupe.magnified();
  const QRgb dark = loupe.palette().color(QPalette::Dark).rgb() & 0xFFFFFF;
  QCOMPARE(square.pixel(80, 80) & 0xFFFFFF, 0xFF0000u);
  QCOMPARE(square.pixel(87, 87) & 0xFFFFFF, 0xFF0000u);
  QCOMPARE(square.pixel(88, 80) & 0xFFFFFF, 0xFFFFFFu);
  QCOMPARE(square.pixel(79, 80) & 0xFFFFFF, dark);
  QCOMPARE(square.pixel(80, 79) & 0xFFFFFF, dark);
  QCOMPARE(square.pixel(0, 0) & 0xFFFFFF, dark);
  QCOMPARE(square.pixel(159, 159) & 0xFFFFFF, 0xFFFFFFu);

  const QImage shown =
      const_cast<Loupe&>(loupe).grab().toImage().convertToFormat(QImage::Format_RGB32);
  QCOMPARE(shown.size(), loupe.size());
  const int left = (loupe.width() - Loupe::kSide) / 2;
  // The frame, the crosshair's arms with the gap around the pixel, the square's pixels.
  const QRgb frame = loupe.palette().color(QPalette::Shadow).rgb();
  QCOMPARE(shown.pixel(0, 0), frame);
  QCOMPARE(shown.pixel(shown.width() - 1, shown.height() - 1), frame);
  QCOMPARE(shown.pixel(left + 60, 80) & 0xFFFFFF, 0u);
  QCOMPARE(shown.pixel(left + 80, 140) & 0xFFFFFF, 0u);
  QCOMPARE(shown.pixel(left + 84, 84) & 0xFFFFFF, 0xFF0000u);
  QCOMPARE(shown.pixel(left + 100, 100) & 0xFFFFFF, 0xFFFFFFu);
  // The reading below the square, as Qt draws the same line.
  QFont unkerned = loupe.font();
  unkerned.setKerning(false);
  const QString text = loupe.reading().text();
  const QImage line =
      shown.copy(4, Loupe::kSide + 4, QFontMetrics(unkerned).horizontalAdvance(text),
                 QFontMetrics(unkerned).height());
  const QImage reference =
      QtLine(loupe.reading().text(), loupe.font(), loupe.palette().color(QPalette::ToolTipText),
             loupe.palette().color(QPalette::ToolTipBase));
  QCOMPARE(loupe.reading().text(), QStringLiteral("0 ; 0"));
  QVERIFY2(ShareAlike(line, reference, 8) > 0.97, "the reading differs from Qt's own line");
}

void WindowView::textCellsDrawTheLineAsQtDoes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qreal>("ratio");
  const struct {
    const char* name;
    QString text;
  } lines[] = {{"coordinates", QStringLiteral("1234.5 ; 867.25   P3=( -12.5 ; 100 )")},
               {"decimal comma", QStringLiteral("0,125 ; 7,5   P11=( 3,25E-5 ; 1E+20 )")},
               {"a message", QStringLiteral("Floating point division by zero")},
               {"beyond Latin-1", QStringLiteral("12 ; 5   \u2192 \u03a9")},
               {"one character", QStringLiteral("7")}};
  for (const auto& line : lines) {
    for (const qreal ratio : {1.0, 2.0})
      QTest::addRow("%s, %gx", line.name, ratio) << line.text << ratio;
  }
}

void WindowView::textCellsDrawTheLineAsQtDoes() {
  QFETCH(QString, text);
  QFETCH(qreal, ratio);
  const QFont font = QApplication::font();
  const QColor ink(Qt::black), background(255, 255, 220);
  TextCells cells;
  cells.use(font, ink, background, ratio);
  const QImage ours = cells.line(text);
  const QImage qt = QtLine(text, font, ink, background, ratio);
  QCOMPARE(ours.size(), qt.size());
  QCOMPARE(ours.devicePixelRatio(), ratio);
  QCOMPARE(qRound(cells.width(text) * ratio), qt.width());
  QVERIFY2(ShareAlike(ours, qt, 8) > 0.97, "the line differs from Qt's own");
  // Drawn again from the cells it is the same; in other colours it follows them.
  QCOMPARE(cells.line(text), ours);
  cells.use(font, Qt::white, Qt::darkBlue, ratio);
  QVERIFY(ShareAlike(cells.line(text), QtLine(text, font, Qt::white, Qt::darkBlue, ratio), 8) >
          0.97);
  QVERIFY(cells.line(QString()).isNull());
}

QTEST_MAIN(WindowView)
#include "tst_window_view.moc"
