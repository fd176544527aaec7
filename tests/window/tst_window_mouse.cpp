// How the picture view's mouse reaches the gestures, and the two context menus.
#include <QCheckBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "WindowHarness.h"

using namespace zelm;
using namespace zelm::test;

// Each slot builds its own WindowHarness, so nothing carries from one test to the next. The
// scripted dialogs record every popup, notice and error in the order they happen, and most checks
// compare against those records and against the form's state.
class WindowMouse : public QObject {
  Q_OBJECT

 private slots:
  void disabledViewTakesNothing();
  void leftReleaseArrivesAnywhere_data();
  void leftReleaseArrivesAnywhere();
  void rightReleaseAwayFromTheViewIsLost_data();
  void rightReleaseAwayFromTheViewIsLost();
  void rightReleaseOverTheViewAfterAPressElsewhere();
  void positionsAreTheViewsOwnWhenScrolled();
  void doubleClickIsTwoOrdinaryPairs();
  void middleButtonDoesNothing();
  void viewMenuFollowsRightReleases_data();
  void viewMenuFollowsRightReleases();
  void viewMenuItemRunsAfterTheMenuClosed();
  void listMenuOnRightClickAnywhere_data();
  void listMenuOnRightClickAnywhere();
};

// No picture is loaded yet, so the view is disabled. Neither the left click nor the right drag
// reaches the gestures: the recorded press and release positions stay at 0 and no dialog is ever
// called.
void WindowMouse::disabledViewTakesNothing() {
  WindowHarness w;
  QVERIFY(!w.image1()->isEnabled());
  w.leftClick({150, 180});
  w.press(Qt::RightButton, {100, 50});
  w.release(Qt::RightButton, {100, 300});
  QCOMPARE(w.state().DownX, 0.0);
  QCOMPARE(w.state().UpY, 0.0);
  QVERIFY(w.dialogs().calls.isEmpty());
}

void WindowMouse::leftReleaseArrivesAnywhere_data() {
  QTest::addColumn<QPoint>("pressAt");
  QTest::addColumn<QPoint>("releaseAt");
  QTest::addColumn<QString>("line");
  // The axes cross at (100, 280); the settings are all 1, so the units are picture pixels.
  QTest::newRow("left of the view")
      << QPoint(5, 100) << QPoint(-3, 100) << QStringLiteral("P0=( -103 ; 180 )");
  // Only the release position makes the line. For example, 633 minus the crossing's 100 gives 533,
  // and 280 minus 100 gives 180 upward. In the row below, 280 minus 489 gives -209.
  QTest::newRow("right of the view")
      << QPoint(628, 100) << QPoint(633, 100) << QStringLiteral("P0=( 533 ; 180 )");
  QTest::newRow("below the view") << QPoint(200, 480) << QPoint(200, 489)
                                  << QStringLiteral("P0=( 100 ; -209 )");
  QTest::newRow("in the view's hidden first columns")
      << QPoint(3, 100) << QPoint(0, 100) << QStringLiteral("P0=( -100 ; 180 )");
}

// A left release is measured wherever it lands, even outside the view or past the picture's edge,
// so negative and oversized coordinates reach the list.
void WindowMouse::leftReleaseArrivesAnywhere() {
  QFETCH(QPoint, pressAt);
  QFETCH(QPoint, releaseAt);
  QFETCH(QString, line);
  WindowHarness w;
  w.loadChartWithAxes();
  w.press(Qt::LeftButton, pressAt);
  w.release(Qt::LeftButton, releaseAt);
  QCOMPARE(w.listLines(), QStringList({line}));
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowMouse::rightReleaseAwayFromTheViewIsLost_data() {
  QTest::addColumn<QPoint>("releaseAt");
  QTest::newRow("below the view, outside the scroll box") << QPoint(100, 600);
  QTest::newRow("in the view's first two columns, hidden by the scroll box") << QPoint(1, 300);
  QTest::newRow("far outside the window") << QPoint(-400, 300);
}

// Unlike the left button, a right release away from the view never arrives. Only the earlier press
// at (100, 50) is recorded.
void WindowMouse::rightReleaseAwayFromTheViewIsLost() {
  QFETCH(QPoint, releaseAt);
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 631, 485));
  w.press(Qt::RightButton, {100, 50});
  w.release(Qt::RightButton, releaseAt);
  // The press is recorded, the release never arrives: no axis, no menu.
  QCOMPARE(w.state().DownX, 100.0);
  QCOMPARE(w.state().DownY, 50.0);
  QCOMPARE(w.state().UpY, 0.0);
  // Had the release arrived, the press and release would have been vertical and would have drawn a
  // Y axis.
  QVERIFY(!w.state().YAxisDrawn);
  QVERIFY(w.dialogs().popups.empty());
}

void WindowMouse::rightReleaseOverTheViewAfterAPressElsewhere() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 631, 485));
  w.press(Qt::RightButton, {100, 50});
  w.release(Qt::RightButton, {100, 600});
  // A right button pressed on the panel and released over the view: the release is measured
  // from the last press recorded on the view.
  QWidget* panel = w.form().findChild<QWidget*>(QStringLiteral("Panel1"));
  // These events are sent to the panel, not to the view, so the view's point is mapped into the
  // panel's coordinates first.
  const QPoint overView = w.image1()->mapTo(panel, QPoint(100, 300));
  // The release over the view opens the view menu, so an empty answer is queued to close it
  // without choosing anything.
  w.dialogs().popupAnswers.push_back(QString());
  QTest::mousePress(panel, Qt::RightButton, Qt::NoModifier, QPoint(700, 150));
  QTest::mouseRelease(panel, Qt::RightButton, Qt::NoModifier, overView);
  QVERIFY(w.state().YAxisDrawn);
  // The axis starts at y 50, from the press recorded on the view by the first gesture, not from
  // the panel press at (700, 150).
  QCOMPARE(w.state().AxisTable[Y1][YAxis], 50.0);
  QCOMPARE(w.state().AxisTable[Y2][YAxis], 300.0);
  QCOMPARE(w.dialogs().popups.size(), 1u);
  QCOMPARE(w.dialogs().popups[0].globalPos, w.image1()->mapToGlobal(QPoint(100, 300)));

  // Released over the panel away from the view, it does nothing.
  QTest::mouseRelease(panel, Qt::RightButton, Qt::NoModifier, QPoint(700, 150));
  QCOMPARE(w.dialogs().popups.size(), 1u);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowMouse::positionsAreTheViewsOwnWhenScrolled() {
  WindowHarness w;
  w.load(w.writePicture(QStringLiteral("big.bmp"), 1260, 970));
  w.click("CheckBox1");  // actual size: the scroll box scrolls over the picture
  QCOMPARE(w.image1()->size(), QSize(1260, 970));
  auto* scrollBox = w.form().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
  // Scrolling 400 to the right and 300 down puts view point (100, 350) left of the visible part,
  // which the next check confirms.
  scrollBox->horizontalScrollBar()->setValue(400);
  scrollBox->verticalScrollBar()->setValue(300);
  QVERIFY(!w.image1()->visibleRegion().contains(QPoint(100, 350)));

  // Scrolled out of sight, a right release there is lost.
  w.press(Qt::RightButton, {500, 350});
  w.release(Qt::RightButton, {100, 350});
  QVERIFY(!w.state().XAxisDrawn);
  // In sight, positions count from the view's own corner, not from the visible part's.
  w.rightDrag({500, 350}, {500, 700});
  QVERIFY(w.state().YAxisDrawn);
  QCOMPARE(w.state().AxisTable[X1][YAxis], 500.0);
  QCOMPARE(w.state().AxisTable[Y2][YAxis], 700.0);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowMouse::doubleClickIsTwoOrdinaryPairs() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.leftClick({200, 200});
  // The double click's press counts as an ordinary press. The explicit release then completes a
  // second pair, so (200, 200) gives 200 - 100 = 100 and 280 - 200 = 80 twice.
  QTest::mouseDClick(w.image1(), Qt::LeftButton, Qt::NoModifier, {200, 200});
  w.release(Qt::LeftButton, {200, 200});
  QCOMPARE(w.listLines(),
           QStringList({QStringLiteral("P0=( 100 ; 80 )"), QStringLiteral("P1=( 100 ; 80 )")}));
}

void WindowMouse::middleButtonDoesNothing() {
  WindowHarness w;
  w.loadChartWithAxes();
  // The calls made while loading are copied first, so any dialog the middle button caused would
  // show up as a difference.
  const auto calls = w.dialogs().calls;
  w.press(Qt::MiddleButton, {120, 100});
  w.release(Qt::MiddleButton, {120, 350});
  w.press(Qt::MiddleButton, {200, 200});
  w.release(Qt::MiddleButton, {200, 200});
  // The axis loaded with the chart is still at 100, so the middle drag from (120, 100) to (120,
  // 350) drew nothing.
  QCOMPARE(w.state().AxisTable[X1][YAxis], 100.0);
  QCOMPARE(w.listBox1()->count(), 0);
  QCOMPARE(w.dialogs().calls, calls);
}

void WindowMouse::viewMenuFollowsRightReleases_data() {
  QTest::addColumn<QPoint>("pressAt");
  QTest::addColumn<QPoint>("releaseAt");
  QTest::addColumn<bool>("removePicture");
  QTest::addColumn<QStringList>("calls");
  const QString popup = QStringLiteral("popup");
  QTest::newRow("an axis drawn") << QPoint(120, 100) << QPoint(120, 350) << false
                                 << QStringList{popup};
  QTest::newRow("a right click that did not move")
      << QPoint(300, 300) << QPoint(300, 300) << false << QStringList{popup};
  // The refused axis still leads to the menu, but only after the notice has been shown.
  QTest::newRow("an axis refused: after the notice")
      << QPoint(120, 300) << QPoint(120, 350) << false
      << QStringList{QStringLiteral("notice"), popup};
  // The chart file is deleted before the gesture, so the redraw after the axis cannot reload the
  // picture. The error appears and the menu never opens.
  QTest::newRow("the redraw failed: the error, no menu")
      << QPoint(120, 100) << QPoint(120, 350) << true << QStringList{QStringLiteral("error")};
}

void WindowMouse::viewMenuFollowsRightReleases() {
  QFETCH(QPoint, pressAt);
  QFETCH(QPoint, releaseAt);
  QFETCH(bool, removePicture);
  QFETCH(QStringList, calls);
  WindowHarness w;
  w.loadChartWithAxes();
  if (removePicture) QVERIFY(QFile::remove(w.path(QStringLiteral("chart.bmp"))));
  // Loading the chart made its own dialog calls and popups. Clearing them leaves only this
  // gesture's records to compare.
  w.dialogs().calls.clear();
  w.dialogs().popups.clear();
  // An answer is queued only in rows that expect the menu.
  if (calls.contains(QStringLiteral("popup"))) w.dialogs().popupAnswers.push_back(QString());
  w.press(Qt::RightButton, pressAt);
  w.release(Qt::RightButton, releaseAt);
  QCOMPARE(w.dialogs().calls, calls);
  if (!w.dialogs().popups.empty()) {
    QCOMPARE(w.dialogs().popups[0].menu, QStringLiteral("PopupMenu2"));
    // The menu opens at the release point, mapped to global coordinates, not at the press point.
    QCOMPARE(w.dialogs().popups[0].globalPos, w.image1()->mapToGlobal(releaseAt));
  }
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

// The recorded order shows that each item's dialog is called only after its popup call has
// returned. Both dialogs are cancelled with nullopt answers.
void WindowMouse::viewMenuItemRunsAfterTheMenuClosed() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.dialogs().calls.clear();
  w.dialogs().popupAnswers.push_back(QStringLiteral("COLOR1"));
  w.dialogs().colorAnswers.push_back(std::nullopt);
  w.press(Qt::RightButton, {300, 300});
  w.release(Qt::RightButton, {300, 300});
  w.dialogs().popupAnswers.push_back(QStringLiteral("FONT1"));
  w.dialogs().fontAnswers.push_back(std::nullopt);
  w.press(Qt::RightButton, {300, 300});
  w.release(Qt::RightButton, {300, 300});
  QCOMPARE(w.dialogs().calls, QStringList({QStringLiteral("popup"), QStringLiteral("color"),
                                           QStringLiteral("popup"), QStringLiteral("font")}));
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowMouse::listMenuOnRightClickAnywhere_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<int>("selectFirst");
  QTest::addColumn<QPoint>("at");  // (-1, row) for a line, else a position in the list
  QTest::addColumn<int>("selectedAfter");
  QTest::newRow("over a line other than the selected one selects it")
      << 3 << 0 << QPoint(-1, 2) << 2;
  QTest::newRow("over the empty space below the lines keeps the selection")
      << 3 << 1 << QPoint(60, 150) << 1;
  // With -1 no line is clicked, so the selection left by the list's rebuild remains: the last
  // line, row 1 of two.
  QTest::newRow("over the empty space with nothing selected") << 2 << -1 << QPoint(60, 150) << 1;
  // With no lines at all, the current row stays -1, and the menu opens all the same.
  QTest::newRow("over an empty list") << 0 << -1 << QPoint(60, 20) << -1;
}

void WindowMouse::listMenuOnRightClickAnywhere() {
  QFETCH(int, points);
  QFETCH(int, selectFirst);
  QFETCH(QPoint, at);
  QFETCH(int, selectedAfter);
  WindowHarness w;
  w.loadChartWithAxes();
  for (int i = 0; i < points; ++i)
    w.leftClick({150 + 20 * i, 180});
  if (selectFirst >= 0) w.clickLine(selectFirst);
  QListWidget* list = w.listBox1();
  // A negative x means a row number: the click goes to the centre of that item's rectangle.
  // Otherwise the position is used as given.
  const QPoint position = at.x() < 0 ? list->visualItemRect(list->item(at.y())).center() : at;
  w.dialogs().popups.clear();
  w.dialogs().popupAnswers.push_back(QString());
  QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, position);
  QCOMPARE(w.dialogs().popups.size(), 1u);
  QCOMPARE(w.dialogs().popups[0].menu, QStringLiteral("PopupMenu1"));
  QCOMPARE(w.dialogs().popups[0].items.mid(0, 2),
           QStringList({QStringLiteral("Delete"), QStringLiteral("Copy")}));
  QCOMPARE(w.dialogs().popups[0].globalPos, list->viewport()->mapToGlobal(position));
  // The menu opens with the line under the pointer selected (the list's own rebuild selected
  // the last line when nothing else was clicked).
  QCOMPARE(list->currentRow(), selectedAfter);
  // The menu was closed with an empty answer, so no point was deleted.
  QCOMPARE(w.form().state().PointCount, points);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

QTEST_MAIN(WindowMouse)
#include "tst_window_mouse.moc"
