// Whole user stories on the main window: the typical use from loading a chart to saving both
// files and leaving, and the rules of LOAD, SAVE and EXIT with their failures.
#include <exception>
#include <new>
#include <stdexcept>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "WindowHarness.h"
#include "runtime/Error.h"

// Lets std::exception_ptr values go into a QTest data column.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace zelm;
using namespace zelm::test;

namespace {

// Scans the (2 × radius + 1)-wide square around centre; radius 3 checks 7 × 7 = 49 pixels. Pixels
// outside the image are skipped, and only RGB is compared because the mask 0xFFFFFF drops the
// alpha byte.
bool anyPixelNear(const QImage& image, QPoint centre, int radius, QRgb colour) {
  for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
    for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
        return true;
  return false;
}

bool anyPixelIn(const QImage& image, const QRect& area, QRgb colour) {
  // Searches a square around the rectangle's centre with half its longer side as radius. For
  // QRect(160, 170, 40, 30) the centre is (179, 184) and the radius 20, giving x 159..199 and y
  // 164..204. That square is taller than the rectangle itself.
  return anyPixelNear(image, area.center(), std::max(area.width(), area.height()) / 2, colour);
}

}  // namespace

class WindowStory : public QObject {
  Q_OBJECT

 private slots:
  void typicalUse_data();
  void typicalUse();
  void loadAsksToSaveFirst_data();
  void loadAsksToSaveFirst();
  void loadStartsAfresh();
  void dialogsKeepTheirNames();
  void aSecondSaveOffersTheCoordinateFileAgain();
  void saveOffersTheCoordinateFileName_data();
  void saveOffersTheCoordinateFileName();
  void saveBeforeAnyPicture();
  void coordinateFileThatCannotBeCreatedStopsSave();
  void exitAndCloseBox_data();
  void exitAndCloseBox();
  void failedLoadKeepsTheWork_data();
  void failedLoadKeepsTheWork();
  void failuresOfOtherKindsSpeakTheProgramsWords_data();
  void failuresOfOtherKindsSpeakTheProgramsWords();
  void iconLoadsButCannotBeAnnotated();
  void vanishedPictureFileStopsTheRedraw();
  void clipboardIsLeftAlone();
};

void WindowStory::typicalUse_data() {
  QTest::addColumn<int>("bitsPerPixel");
  // The same story runs on two bitmap depths, and the saved picture must keep the loaded depth.
  QTest::newRow("24-bit chart") << 24;
  QTest::newRow("8-bit chart with a colour table") << 8;
}

void WindowStory::typicalUse() {
  QFETCH(int, bitsPerPixel);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // Before any picture the view is disabled.
  QVERIFY(!w.image1()->isEnabled());

  // 1. LOAD: an empty list asks nothing; the picture fills the view, scales 1.0.
  const QString chart = w.writePicture(QStringLiteral("chart.bmp"), 631, 485, bitsPerPixel);
  // The list is empty here, so LOAD asks nothing before opening.
  w.load(chart);
  QVERIFY(d.confirms.empty());
  QCOMPARE(d.openCalls.size(), 1u);
  QCOMPARE(d.openCalls[0].title, QStringLiteral("Load image..."));
  // The bitmap is the first filter; every other kind follows it.
  QVERIFY(d.openCalls[0].filter.startsWith(QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|")));
  QVERIFY(d.openCalls[0].filter.contains(QStringLiteral("PNG image (*.png)|*.png")));
  // Unlike the save dialogs, which default to "*.txt" and "*.bmp", the load dialog has no default
  // extension.
  QCOMPARE(d.openCalls[0].defaultExtension, QString());
  QVERIFY(w.image1()->isEnabled());
  // The 631 × 485 picture is exactly the view's size, so both scales are 1.0 and the scale label
  // reads "1/1".
  QCOMPARE(w.state().ScaleX, 1.0);
  QCOMPARE(w.state().ScaleY, 1.0);
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("631"));
  QCOMPARE(w.label("LHeight")->text(), QStringLiteral("485"));
  QCOMPARE(w.label("LScale")->text(), QStringLiteral("1/1"));

  // 2. A right drag down the vertical axis: the Y axis, then the view's menu at the release.
  w.rightDrag({100, 50}, {100, 300});
  QVERIFY(w.state().YAxisDrawn);
  // The Y axis keeps the drag's x (100) and the press and release y as its two ends, 50 and 300.
  QCOMPARE(w.state().AxisTable[X1][YAxis], 100.0);
  QCOMPARE(w.state().AxisTable[Y1][YAxis], 50.0);
  QCOMPARE(w.state().AxisTable[Y2][YAxis], 300.0);
  // The drag opens exactly one menu, PopupMenu2, at the release point mapped to global
  // coordinates.
  QCOMPARE(d.popups.size(), 1u);
  QCOMPARE(d.popups[0].menu, QStringLiteral("PopupMenu2"));
  QCOMPARE(d.popups[0].globalPos, w.image1()->mapToGlobal(QPoint(100, 300)));
  // The menu's own items, the marks' (no mark is near to remove), the extraction's, then the
  // undo of what the drag did, with nothing to redo.
  QCOMPARE(
      d.popups[0].items,
      QStringList({QStringLiteral("COLOR"), QStringLiteral("FONT"), QString(),
                   QStringLiteral("&X value here..."), QStringLiteral("&Y value here..."),
                   QStringLiteral("&Both values here..."), QStringLiteral("&Forget axis values"),
                   QString(), QStringLiteral("&Extract this curve"),
                   QStringLiteral("Extract these &markers"), QStringLiteral("S&nap to curve"),
                   QString(), QStringLiteral("&Undo Y axis"), QStringLiteral("&Redo")}));

  // 3. A right drag along the horizontal axis: the X axis through the press.
  w.rightDrag({50, 280}, {500, 283});
  QVERIFY(w.state().XAxisDrawn);
  // The X axis takes its y from the press: both ends are at 280 although the release was at 283.
  // X2 is the release's x, 500.
  QCOMPARE(w.state().AxisTable[Y1][XAxis], 280.0);
  QCOMPARE(w.state().AxisTable[Y2][XAxis], 280.0);
  QCOMPARE(w.state().AxisTable[X2][XAxis], 500.0);

  // 4. 50 pixels = 10 units on both axes, with units, and SET.
  w.type("EXPix", QStringLiteral("50"));
  w.type("EXDiv", QStringLiteral("10"));
  w.type("EXUnit", QStringLiteral("s"));
  w.type("EYPix", QStringLiteral("50"));
  w.type("EYDiv", QStringLiteral("10"));
  w.type("EYUnit", QStringLiteral("m"));
  // SET, which takes the six fields into the state checked below.
  w.click("SpeedButton4");
  QCOMPARE(w.state().XPix, 50.0);
  QCOMPARE(w.state().XDiv, 10.0);
  QCOMPARE(w.state().YPix, 50.0);
  QCOMPARE(w.state().YDiv, 10.0);
  QCOMPARE(w.state().XUnit, std::string("s"));
  QCOMPARE(w.state().YUnit, std::string("m"));

  // 5. Two left clicks on the curve: two lines, the last one selected.
  w.leftClick({150, 180});
  w.leftClick({300, 100});
  // The axes cross at (100, 280), and 50 pixels are 10 units. The click at (150, 180) is 50 right
  // and 100 up, so it gives (10 ; 20). The click at (300, 100) is 200 right and 180 up, giving (40
  // ; 36).
  QCOMPARE(w.listLines(),
           QStringList({QStringLiteral("P0=( 10 ; 20 )"), QStringLiteral("P1=( 40 ; 36 )")}));
  QCOMPARE(w.listBox1()->currentRow(), 1);
  QCOMPARE(w.state().PointCount, 2);

  // 6. SAVE: the coordinates first, then the picture offered under the same base name.
  d.saveAnswers.push_back(w.path(QStringLiteral("chart.txt")));
  // The picture answer's name differs from the offered base name, so the picture step's start name
  // is checked on its own.
  d.saveAnswers.push_back(w.path(QStringLiteral("chart-digitized.bmp")));
  w.click("SpeedButton2");
  QCOMPARE(d.saveCalls.size(), 2u);
  QCOMPARE(d.saveCalls[0].title, QStringLiteral("Save coordinates as..."));
  QCOMPARE(d.saveCalls[0].filter, QStringLiteral("Text files (*.txt)|*.txt|CSV file (*.csv)|*.csv|"
                                                 "Zelm project (*.zelm)|*.zelm"));
  // The default extension keeps the "*." prefix.
  QCOMPARE(d.saveCalls[0].defaultExtension, QStringLiteral("*.txt"));
  QCOMPARE(d.saveCalls[1].title, QStringLiteral("Save image as..."));
  QCOMPARE(d.saveCalls[1].filter,
           QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png"));
  QCOMPARE(d.saveCalls[1].defaultExtension, QStringLiteral("*.bmp"));
  // The picture step starts at the coordinate file's name minus its last four characters:
  // chart.txt becomes chart.
  QCOMPARE(d.saveCalls[1].startName, w.path(QStringLiteral("chart")));
  // Each line ends in CRLF, and the last line too.
  QCOMPARE(ReadFile(w.path(QStringLiteral("chart.txt"))),
           QByteArray("P0=( 10 ; 20 )\r\nP1=( 40 ; 36 )\r\n"));

  const QString saved = w.path(QStringLiteral("chart-digitized.bmp"));
  // The saved picture keeps the bit depth of the loaded chart.
  QCOMPARE(BmpBitsPerPixel(saved), bitsPerPixel);
  const QImage picture(saved);
  QCOMPARE(picture.size(), QSize(631, 485));
  const QRgb black = qRgb(0, 0, 0);
  QCOMPARE(picture.pixel(100, 200) & 0xFFFFFF, black & 0xFFFFFF);  // the Y axis
  QCOMPARE(picture.pixel(300, 280) & 0xFFFFFF, black & 0xFFFFFF);  // the X axis
  QVERIFY(anyPixelNear(picture, {150, 180}, 3, black));            // P0's circle
  QVERIFY(anyPixelNear(picture, {300, 100}, 3, black));            // P1's circle
  QVERIFY2(anyPixelIn(picture, QRect(160, 170, 40, 30), qRgb(255, 0, 0)),
           "the label P0 is drawn in the font dialog's red");
  // A pixel far from every axis, point and label stays white.
  QCOMPARE(picture.pixel(600, 450) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
  // The chart itself is untouched.
  QCOMPARE(ReadFile(chart), BmpBytes(631, 485, bitsPerPixel));

  // 7. EXIT asks first; No ends the program.
  d.confirmAnswers.push_back(ConfirmAnswer::No);
  w.click("SpeedButton3");
  QCOMPARE(d.confirms.size(), 1u);
  QCOMPARE(d.confirms[0].text, QStringLiteral("Save before exit?"));
  // EXIT offers Yes, No and Cancel, while LOAD's question below offers only Yes and No.
  QVERIFY(d.confirms[0].buttons == ConfirmButtons::YesNoCancel);
  QVERIFY(w.form().terminating());
  QVERIFY(!w.form().isVisible());

  // Besides the single confirm, no error, notice or busy state is recorded, and the override
  // cursor is gone.
  QVERIFY(d.errors.empty());
  QVERIFY(d.notices.empty());
  QCOMPARE(d.unexpected, QStringList());
  QCOMPARE(d.busyDuring, QStringList());
  QVERIFY(!QGuiApplication::overrideCursor());
}

void WindowStory::loadAsksToSaveFirst_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("saves");
  // The two save answers are queued only for Yes, since only Yes runs SAVE.
  QTest::newRow("Yes saves both files first") << int(ConfirmAnswer::Yes) << true;
  QTest::newRow("No goes on without saving") << int(ConfirmAnswer::No) << false;
  // LOAD's confirm has no Cancel button, and Esc or the close box yield Cancel, which is treated
  // like No.
  QTest::newRow("Esc or the close box goes on without saving")
      << int(ConfirmAnswer::Cancel) << false;
}

void WindowStory::loadAsksToSaveFirst() {
  QFETCH(int, answer);
  QFETCH(bool, saves);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  d.confirmAnswers.push_back(static_cast<ConfirmAnswer>(answer));
  if (saves) {
    d.saveAnswers.push_back(w.path(QStringLiteral("before.txt")));
    d.saveAnswers.push_back(w.path(QStringLiteral("before.bmp")));
  }
  w.load(w.writePicture(QStringLiteral("next.bmp"), 100, 80));
  QCOMPARE(d.confirms.size(), 1u);
  QCOMPARE(d.confirms[0].text, QStringLiteral("Save before load?"));
  QVERIFY(d.confirms[0].buttons == ConfirmButtons::YesNo);
  // Yes runs both of SAVE's steps, coordinates and picture; No and Cancel run none.
  QCOMPARE(d.saveCalls.size(), saves ? 2u : 0u);
  QCOMPARE(QFile::exists(w.path(QStringLiteral("before.txt"))), saves);
  if (saves)
    QCOMPARE(ReadFile(w.path(QStringLiteral("before.txt"))), QByteArray("P0=( 50 ; 100 )\r\n"));
  QCOMPARE(d.openCalls.size(), 2u);
  // Whatever the answer, the new 100-pixel-wide picture is loaded.
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("100"));
  QCOMPARE(d.unexpected, QStringList());
}

void WindowStory::loadStartsAfresh() {
  WindowHarness w;
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  w.leftClick({200, 100});
  w.dialogs().confirmAnswers.push_back(ConfirmAnswer::No);
  // 1260 x 970 in the 631 x 485 view: the scales' label rounds 1.997 and 2.
  w.load(w.writePicture(QStringLiteral("big.bmp"), 1260, 970));
  const DigitizerState& s = w.state();
  // After the load the list, both axis flags, the point count and every table entry are cleared.
  QCOMPARE(w.listBox1()->count(), 0);
  QVERIFY(!s.XAxisDrawn);
  QVERIFY(!s.YAxisDrawn);
  QCOMPARE(s.PointCount, 0);
  for (const PicturePoint& p : s.PointTable) {
    QCOMPARE(p.x, 0.0);
    QCOMPARE(p.y, 0.0);
  }
  for (const auto& row : s.AxisTable) {
    QCOMPARE(row[0], 0.0);
    QCOMPARE(row[1], 0.0);
  }
  QCOMPARE(s.ScaleX, 1260.0 / 631.0);
  QCOMPARE(s.ScaleY, 2.0);
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("1260"));
  QCOMPARE(w.label("LHeight")->text(), QStringLiteral("970"));
  QCOMPARE(w.label("LScale")->text(), QStringLiteral("2/2"));
  // Labels size themselves to their captions.
  QVERIFY(w.label("LWidth")->width() >= w.label("LWidth")->sizeHint().width());
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowStory::dialogsKeepTheirNames() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  const QString first = w.writePicture(QStringLiteral("first.bmp"), 50, 50);
  w.load(first);
  // Both later opens are cancelled, yet each one still starts at the last file loaded.
  d.openAnswers.push_back(std::nullopt);
  w.click("SpeedButton1");
  d.openAnswers.push_back(std::nullopt);
  w.click("SpeedButton1");
  QCOMPARE(d.openCalls.size(), 3u);
  // The first open starts with no name, and each later one starts at first.
  QCOMPARE(d.openCalls[0].startName, QString());
  QCOMPARE(d.openCalls[1].startName, first);
  QCOMPARE(d.openCalls[2].startName, first);

  // Four answers for two SAVEs: the first writes points.txt and cancels the picture, the second
  // cancels both steps.
  d.saveAnswers.push_back(w.path(QStringLiteral("points.txt")));
  d.saveAnswers.push_back(std::nullopt);
  d.saveAnswers.push_back(std::nullopt);
  d.saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  w.click("SpeedButton2");
  QCOMPARE(d.saveCalls.size(), 4u);
  // The second SAVE's coordinate step starts at points.txt, and its picture step at points, even
  // though both were cancelled.
  QCOMPARE(d.saveCalls[2].startName, w.path(QStringLiteral("points.txt")));
  QCOMPARE(d.saveCalls[3].startName, w.path(QStringLiteral("points")));
  QCOMPARE(d.unexpected, QStringList());
}

// After a SAVE to chart.txt and chart.bmp, Return in the next SAVE's two dialogs writes the new
// points to chart.txt and the picture to chart.bmp, never the coordinates into the picture file.
void WindowStory::aSecondSaveOffersTheCoordinateFileAgain() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  const QString txt = w.path(QStringLiteral("chart.txt"));
  const QString bmp = w.path(QStringLiteral("chart.bmp"));
  d.saveAnswers.push_back(txt);
  d.saveAnswers.push_back(bmp);
  w.click("SpeedButton2");
  w.leftClick({200, 180});
  // Return accepts the names the dialogs offer.
  d.saveAnswers.push_back(txt);
  // The picture answer is the offered base name with ".bmp" added, as Return would give with the
  // dialog's default extension.
  d.saveAnswers.push_back(w.path(QStringLiteral("chart")) + QStringLiteral(".bmp"));
  w.click("SpeedButton2");
  QCOMPARE(d.saveCalls.size(), 4u);
  QCOMPARE(d.saveCalls[2].title, QStringLiteral("Save coordinates as..."));
  QCOMPARE(d.saveCalls[2].startName, txt);
  QCOMPARE(d.saveCalls[3].startName, w.path(QStringLiteral("chart")));
  // The coordinate file holds both points after the second SAVE.
  QCOMPARE(ReadFile(txt), QByteArray("P0=( 50 ; 100 )\r\nP1=( 100 ; 100 )\r\n"));
  // "BM" opens a BMP file, so the picture went to chart.bmp and the coordinates did not.
  QCOMPARE(ReadFile(bmp).left(2), QByteArray("BM"));
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowStory::saveOffersTheCoordinateFileName_data() {
  QTest::addColumn<QString>("coordinates");
  QTest::addColumn<QString>("offered");
  QTest::newRow("chart1.txt offers chart1")
      << QStringLiteral("chart1.txt") << QStringLiteral("chart1");
  // The last four characters are dropped whatever they are: "figure" becomes "fi".
  QTest::newRow("a name without .txt loses its last four characters")
      << QStringLiteral("figure") << QStringLiteral("fi");
  // "a.b" has only three characters, so nothing is left.
  QTest::newRow("a name shorter than four characters becomes empty")
      << QStringLiteral("a.b") << QString();
  // Three umlauts plus ".txt" lose four characters and keep all three umlauts, although in UTF-8
  // they would take six bytes.
  QTest::newRow("characters, not bytes")
      << QStringLiteral("\u00e4\u00f6\u00fc.txt") << QStringLiteral("\u00e4\u00f6\u00fc");
}

void WindowStory::saveOffersTheCoordinateFileName() {
  QFETCH(QString, coordinates);
  QFETCH(QString, offered);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // Relative names land in the test's folder.
  const QString previous = QDir::currentPath();
  // The folder is changed so that the relative answer is written under the test's path. It is
  // restored before any comparison, so a failing check cannot leave it changed.
  QVERIFY(QDir::setCurrent(w.path(QStringLiteral("."))));
  d.saveAnswers.push_back(coordinates);
  // The first SAVE writes the coordinate file and cancels the picture step.
  d.saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  // The next SAVE offers the coordinate file again; cancelled, it still offers the picture step,
  // named from the coordinate step's name.
  d.saveAnswers.push_back(std::nullopt);
  d.saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  QDir::setCurrent(previous);
  QCOMPARE(d.saveCalls.size(), 4u);
  // The first SAVE's coordinate step starts with no name.
  QCOMPARE(d.saveCalls[0].startName, QString());
  QCOMPARE(d.saveCalls[1].startName, offered);
  QCOMPARE(d.saveCalls[2].startName, coordinates);
  QCOMPARE(d.saveCalls[3].startName, offered);
  QVERIFY(QFile::exists(w.path(coordinates)));
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

// SAVE with no picture loaded and no points still creates both files, each with zero bytes and
// without an error; a project, by contrast, refuses such a save.
void WindowStory::saveBeforeAnyPicture() {
  WindowHarness w;
  w.dialogs().saveAnswers.push_back(w.path(QStringLiteral("empty.txt")));
  w.dialogs().saveAnswers.push_back(w.path(QStringLiteral("empty.bmp")));
  w.click("SpeedButton2");
  QVERIFY(w.dialogs().errors.empty());
  QVERIFY(QFile::exists(w.path(QStringLiteral("empty.txt"))));
  QVERIFY(QFile::exists(w.path(QStringLiteral("empty.bmp"))));
  QCOMPARE(QFile(w.path(QStringLiteral("empty.txt"))).size(), 0);
  QCOMPARE(QFile(w.path(QStringLiteral("empty.bmp"))).size(), 0);
}

void WindowStory::coordinateFileThatCannotBeCreatedStopsSave() {
  WindowHarness w;
  // The folder does not exist, so the coordinate file cannot be created.
  const QString target = w.path(QStringLiteral("missing-folder/points.txt"));
  w.dialogs().saveAnswers.push_back(target);
  w.click("SpeedButton2");
  // After that failure the picture step never runs, so only one save dialog is opened.
  QCOMPARE(w.dialogs().saveCalls.size(), 1u);
  QCOMPARE(w.dialogs().errorTexts(),
           QStringList({QStringLiteral("Cannot create file ") + target + QLatin1Char('.')}));
  QCOMPARE(w.dialogs().errors[0].title, QStringLiteral("Zelm 1.0"));
}

void WindowStory::exitAndCloseBox_data() {
  QTest::addColumn<bool>("closeBox");
  QTest::addColumn<QString>("work");
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("savesConfirmed");
  QTest::addColumn<bool>("asks");
  QTest::addColumn<bool>("ends");
  // savesConfirmed picks which of SAVE's two dialogs gets a name: 0 cancels both, 1 names only the
  // coordinates and 2 names only the picture.
  for (bool closeBox : {false, true}) {
    const char* via = closeBox ? "close box: " : "EXIT: ";
    // A lambda's deduced return type drops references, so it returns the row's address and each
    // row below dereferences it. The name prefix tells the EXIT rows from the close-box rows.
    const auto row = [&](const char* name) {
      return &QTest::newRow((QByteArray(via) + name).constData());
    };
    *row("nothing to save ends without asking") << closeBox << "none" << 0 << 0 << false << true;
    *row("a Y axis alone asks, No ends")
        << closeBox << "y-axis" << int(ConfirmAnswer::No) << 0 << true << true;
    *row("points, Cancel keeps the program running")
        << closeBox << "points" << int(ConfirmAnswer::Cancel) << 0 << true << false;
    *row("Yes and both save dialogs cancelled keeps the program running")
        << closeBox << "points" << int(ConfirmAnswer::Yes) << 0 << true << false;
    *row("Yes and the coordinates saved ends")
        << closeBox << "points" << int(ConfirmAnswer::Yes) << 1 << true << true;
    *row("Yes and only the picture saved ends")
        << closeBox << "points" << int(ConfirmAnswer::Yes) << 2 << true << true;
  }
}

void WindowStory::exitAndCloseBox() {
  QFETCH(bool, closeBox);
  QFETCH(QString, work);
  QFETCH(int, answer);
  QFETCH(int, savesConfirmed);
  QFETCH(bool, asks);
  QFETCH(bool, ends);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // "none" leaves a fresh window with nothing to save, "y-axis" draws only a Y axis, and "points"
  // adds one point to a chart with axes.
  if (work == QStringLiteral("y-axis")) {
    w.load(w.writePicture(QStringLiteral("chart.bmp"), 631, 485));
    w.rightDrag({100, 50}, {100, 300});
  } else if (work == QStringLiteral("points")) {
    w.loadChartWithAxes();
    w.leftClick({150, 180});
  }
  // A confirm answer is queued only where the question is expected.
  if (asks) d.confirmAnswers.push_back(static_cast<ConfirmAnswer>(answer));
  if (static_cast<ConfirmAnswer>(answer) == ConfirmAnswer::Yes) {
    // Only the step named by savesConfirmed gets a file name; every other step is cancelled.
    d.saveAnswers.push_back(savesConfirmed == 1 ? std::optional(w.path(QStringLiteral("p.txt")))
                                                : std::nullopt);
    d.saveAnswers.push_back(savesConfirmed == 2 ? std::optional(w.path(QStringLiteral("p.bmp")))
                                                : std::nullopt);
  }
  // Counts the emissions of applicationTerminated, which must happen exactly once when the program
  // ends.
  QSignalSpy terminated(&w.form(), &TForm1::applicationTerminated);
  if (closeBox)
    w.form().close();
  else
    w.click("SpeedButton3");
  QCOMPARE(d.confirms.size(), asks ? 1u : 0u);
  if (asks) QCOMPARE(d.confirms[0].text, QStringLiteral("Save before exit?"));
  // Ending hides the window, sets terminating and emits the signal once; staying does none of
  // these.
  QCOMPARE(w.form().isVisible(), !ends);
  QCOMPARE(w.form().terminating(), ends);
  QCOMPARE(terminated.count(), ends ? 1 : 0);
  QCOMPARE(d.unexpected, QStringList());
  QVERIFY(d.errors.empty());
}

void WindowStory::failedLoadKeepsTheWork_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QByteArray>("contents");
  QTest::addColumn<QString>("error");
  // Cancelling LOAD shows no error at all.
  QTest::newRow("cancelled") << QString() << QByteArray() << QString();
  QTest::newRow("a file that is not there")
      << QStringLiteral("gone.bmp") << QByteArray() << QStringLiteral("Cannot open file %1.");
  // A file named .bmp whose bytes do not make a bitmap.
  QTest::newRow("not a bitmap") << QStringLiteral("bad.bmp") << QByteArray("PK\3\4 not a bitmap")
                                << QStringLiteral("Bitmap image is not valid.");
  QTest::newRow("an extension the loader does not know (no full stop after the bracket)")
      << QStringLiteral("chart.xcf") << QByteArray("whatever")
      << QStringLiteral("Unknown picture file extension (.xcf)");
  QTest::newRow("a damaged picture of another kind")
      << QStringLiteral("chart.png") << QByteArray("whatever")
      << QStringLiteral("PNG image is not valid.");
  // A name ending in "/" is made a folder.
  QTest::newRow("a folder without an extension")
      << QStringLiteral("charts/") << QByteArray() << QStringLiteral("Cannot open file %1.");
  QTest::newRow("a folder with an extension the loader does not know")
      << QStringLiteral("charts.d/") << QByteArray() << QStringLiteral("Cannot open file %1.");
  // Folders fail as files that cannot be opened, whatever extension their names carry.
  QTest::newRow("a folder named like a bitmap")
      << QStringLiteral("charts.bmp/") << QByteArray() << QStringLiteral("Cannot open file %1.");
}

void WindowStory::failuresOfOtherKindsSpeakTheProgramsWords_data() {
  QTest::addColumn<std::exception_ptr>("failure");
  QTest::addColumn<QString>("error");
  QTest::newRow("memory that cannot be had")
      << std::make_exception_ptr(std::bad_alloc()) << QStringLiteral("Bitmap image is too large.");
  QTest::newRow("a container asked beyond its size")
      << std::make_exception_ptr(std::length_error("vector::_M_default_append"))
      << QStringLiteral("Bitmap image is too large.");
  QTest::newRow("any other fault, whose own text is never shown")
      << std::make_exception_ptr(std::out_of_range("vector::_M_range_check: __n (which is 3)"))
      << QStringLiteral("An unexpected error stopped this action.");
}

void WindowStory::failuresOfOtherKindsSpeakTheProgramsWords() {
  QFETCH(std::exception_ptr, failure);
  QFETCH(QString, error);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  const std::uint64_t generation = w.form().picture().generation();

  d.confirmAnswers.push_back(ConfirmAnswer::No);
  // LOAD runs with a failure queued in place of an open answer.
  d.openFailures.push_back(failure);
  w.click("SpeedButton1");
  QCOMPARE(d.errorTexts(), QStringList({error}));
  // LOAD stopped where it was: the work is all there and the view takes the mouse again.
  QVERIFY(w.image1()->isEnabled());
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 50 ; 100 )")}));
  // An unchanged generation shows that the loaded picture was never replaced.
  QCOMPARE(w.form().picture().generation(), generation);
  QCOMPARE(d.unexpected, QStringList());
}

void WindowStory::failedLoadKeepsTheWork() {
  QFETCH(QString, fileName);
  QFETCH(QByteArray, contents);
  QFETCH(QString, error);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  const std::uint64_t generation = w.form().picture().generation();

  d.confirmAnswers.push_back(ConfirmAnswer::No);
  if (fileName.isEmpty()) {
    d.openAnswers.push_back(std::nullopt);
    w.click("SpeedButton1");
  } else {
    // A trailing "/" makes the name a folder: the slash is dropped and the folder created, so LOAD
    // gets the folder's path.
    QString file = w.path(fileName);
    if (file.endsWith(QLatin1Char('/'))) {
      file.chop(1);
      QVERIFY(QDir().mkpath(file));
    }
    // Rows without contents write nothing, so "gone.bmp" stays missing.
    if (!contents.isEmpty()) WriteFile(file, contents);
    w.load(file);
    QCOMPARE(d.errorTexts(),
             QStringList({error.contains(QStringLiteral("%1")) ? error.arg(file) : error}));
  }
  // The view takes the mouse again and the work is all there.
  QVERIFY(w.image1()->isEnabled());
  QCOMPARE(w.listLines(), QStringList({QStringLiteral("P0=( 50 ; 100 )")}));
  QVERIFY(w.state().XAxisDrawn && w.state().YAxisDrawn);
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("631"));
  QCOMPARE(w.form().picture().generation(), generation);

  // The next redraw draws on the picture that is loaded, not on the file that failed.
  w.rightDrag({120, 100}, {120, 350});
  // The error count is the same as before the drag, so redrawing the loaded picture raised nothing
  // new.
  QCOMPARE(d.errors.size(), fileName.isEmpty() ? 0u : 1u);
  QCOMPARE(w.state().AxisTable[X1][YAxis], 120.0);
  w.leftClick({200, 200});
  // The new click adds a second line next to P0.
  QCOMPARE(w.listBox1()->count(), 2);
  QCOMPARE(d.unexpected, QStringList());
}

void WindowStory::iconLoadsButCannotBeAnnotated() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  const QString icon = w.path(QStringLiteral("app.ico"));
  WriteFile(icon, IcoBytes());
  w.load(icon);
  // The icon loads, with one error saying that only a bitmap can be modified.
  QCOMPARE(d.errorTexts(),
           QStringList({QStringLiteral("Can only modify an image if it contains a bitmap.")}));
  // The icon shows with its size and scales, but the view stays disabled and the axes stay.
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("16"));
  QCOMPARE(w.label("LHeight")->text(), QStringLiteral("16"));
  QCOMPARE(w.label("LScale")->text(), QStringLiteral("0/0"));
  QVERIFY(!w.image1()->isEnabled());
  QVERIFY(w.state().XAxisDrawn && w.state().YAxisDrawn);
  // A disabled view takes no clicks and opens no menu.
  w.press(Qt::RightButton, {100, 50});
  w.release(Qt::RightButton, {100, 300});
  // The press and release open no menu; the count stays at what loading the chart with axes left.
  QVERIFY(d.popups.size() == 2u);
  QCOMPARE(d.unexpected, QStringList());
}

void WindowStory::vanishedPictureFileStopsTheRedraw() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  const QString chart = w.writePicture(QStringLiteral("chart.bmp"), 631, 485);
  w.load(chart);
  w.rightDrag({100, 50}, {100, 300});
  // The Y axis is already drawn when the picture file is removed.
  QVERIFY(QFile::remove(chart));
  // The X axis is stored, its redraw fails, the flag stays clear and no menu follows the error.
  w.press(Qt::RightButton, {50, 280});
  w.release(Qt::RightButton, {500, 283});
  // The redraw for the new X axis fails to open the removed file and names it in the error.
  QCOMPARE(d.errorTexts(), QStringList({QStringLiteral("Cannot open file ") + chart + '.'}));
  QCOMPARE(d.errors[0].title, QStringLiteral("Zelm 1.0"));
  // The X axis end is stored even though its redraw failed.
  QCOMPARE(w.state().AxisTable[X2][XAxis], 500.0);
  QVERIFY(!w.state().XAxisDrawn);
  // The only menu is the one from the Y axis drag.
  QCOMPARE(d.popups.size(), 1u);
  // The override cursor is gone after the failure.
  QVERIFY(!QGuiApplication::overrideCursor());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowStory::clipboardIsLeftAlone() {
  // The text is put on the clipboard before the window exists, so both window creation and LOAD
  // are checked against it.
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  WindowHarness w;
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied elsewhere"));
  w.load(w.writePicture(QStringLiteral("chart.bmp"), 631, 485));
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied elsewhere"));
}

QTEST_MAIN(WindowStory)
#include "tst_window_story.moc"
