// Getting the points out and driving the window from the keyboard: Copy from the list's menu
// and with Ctrl+C, the CSV file from SAVE, the Delete key in the list, and Ctrl+O, Ctrl+S and
// Ctrl+Q, each of which ends where its button's story ends; and every key of the window held
// back while a dialog or a menu is open.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "WindowHarness.h"

using namespace zelm;
using namespace zelm::test;

namespace {

/// The chart with 3 pixels to the X unit and 8 to the Y unit, and two points picked: P0 at
/// (50 / 3, 12.5) and P1 at (67, 22.5) units.
void pickTwoPoints(WindowHarness& w, const QString& xUnit = QString(),
                   const QString& yUnit = QString()) {
  // Loads the chart and draws both axes; the values listed in this file put the axes' crossing at
  // view (100, 280), with y growing upward and one unit a pixel until SET changes it.
  w.loadChartWithAxes();
  w.type("EXPix", QStringLiteral("3"));
  w.type("EYPix", QStringLiteral("8"));
  w.type("EXUnit", xUnit);
  w.type("EYUnit", yUnit);
  // SET applies the pixel counts before any point is picked, so both clicks below are converted at
  // 3 and 8 pixels to the unit.
  w.click("SpeedButton4");
  // 50 pixels right of and 100 above the crossing: 50 / 3 and 100 / 8 = 12.5. The next click is
  // 201 right and 180 above: 67 and 22.5.
  w.leftClick({150, 180});
  w.leftClick({301, 100});
}

// Key clicks only reach the window's shortcuts once it is the active window; a failure here warns
// rather than fails, so the test's own checks report what went wrong.
void activate(WindowHarness& w) {
  QApplication::setActiveWindow(&w.form());
  if (!QTest::qWaitForWindowActive(&w.form())) qWarning("the window did not become active");
}

/// Presses the key with Ctrl on the widget that has the keyboard focus, as a person would.
void ctrlKey(WindowHarness& w, Qt::Key key) {
  // Falls back to the form when no widget holds the focus, so the key is still delivered
  // somewhere.
  QWidget* focused = QApplication::focusWidget();
  QTest::keyClick(focused ? focused : &w.form(), key, Qt::ControlModifier);
}

void copyFromList(WindowHarness& w, const QString& how) {
  QListWidget* list = w.listBox1();
  // Two routes to the same copy. Ctrl+C goes to the list with the focus. Otherwise the scripted
  // dialogs are told to answer the next pop-up with the Copy1 item, and a right click in the
  // list's viewport opens that pop-up.
  if (how == QStringLiteral("Ctrl+C")) {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  } else {
    w.dialogs().popupAnswers.push_back(QStringLiteral("Copy1"));
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(60, 160));
  }
}

QString clipboardText() {
  return QGuiApplication::clipboard()->text();
}
// An empty array covers both no MIME data at all and data without a text/csv entry.
QByteArray clipboardCsv() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Only the text/csv part is read; the plain text is read separately by clipboardText.
  return data ? data->data(QStringLiteral("text/csv")) : QByteArray();
}

}  // namespace

class WindowKeys : public QObject {
  Q_OBJECT

 private slots:
  void copyPutsTheListedPointsOnTheClipboard_data();
  void copyPutsTheListedPointsOnTheClipboard();
  void copyWithNothingListedCopiesNothing_data();
  void copyWithNothingListedCopiesNothing();
  void ctrlCInATextFieldCopiesTheField();
  void deleteKeyDeletesTheSelectedLine_data();
  void deleteKeyDeletesTheSelectedLine();
  void saveWritesCsvForACsvName_data();
  void saveWritesCsvForACsvName();
  void aSetStoppedByABadFieldListsWhatItApplied_data();
  void aSetStoppedByABadFieldListsWhatItApplied();
  void ctrlOIsLoad_data();
  void ctrlOIsLoad();
  void ctrlSIsSave_data();
  void ctrlSIsSave();
  void ctrlQIsExit_data();
  void ctrlQIsExit();
  void keysWaitWhileADialogIsOpen();
  void everyKeyWaitsWhileADialogOrMenuIsOpen_data();
  void everyKeyWaitsWhileADialogOrMenuIsOpen();
  void ctrlYRedoesAClickAsTheClickDrewIt_data();
  void ctrlYRedoesAClickAsTheClickDrewIt();
};

// Each of the two routes gets four rows: full stop or decimal comma, and full or two-decimal
// precision. The plain text separates values with a tab and ends lines with \n. The CSV part
// separates them with a comma, or with a semicolon when the comma is the decimal mark, and ends
// lines with \r\n.
void WindowKeys::copyPutsTheListedPointsOnTheClipboard_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<bool>("rounded");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("csv");
  for (const char* how : {"Ctrl+C", "menu"}) {
    const auto row = [&](const char* name) {
      // The route is put in front of the name so that the rows of both loop passes get distinct
      // names.
      return &QTest::newRow((QByteArray(how) + ": " + name).constData());
    };
    *row("full stop, full precision")
        << how << false << false
        << QStringList{"P0=( 16.6666666666667 ; 12.5 )", "P1=( 67 ; 22.5 )"}
        << "16.6666666666667\t12.5\n67\t22.5\n"
        << QByteArray("16.6666666666667,12.5\r\n67,22.5\r\n");
    *row("full stop, rounded") << how << false << true
                               << QStringList{"P0=( 16.67 ; 12.5 )", "P1=( 67 ; 22.5 )"}
                               << "16.67\t12.5\n67\t22.5\n"
                               << QByteArray("16.67,12.5\r\n67,22.5\r\n");
    *row("decimal comma, full precision")
        << how << true << false << QStringList{"P0=( 16,6666666666667 ; 12,5 )", "P1=( 67 ; 22,5 )"}
        << "16,6666666666667\t12,5\n67\t22,5\n"
        << QByteArray("16,6666666666667;12,5\r\n67;22,5\r\n");
    *row("decimal comma, rounded")
        << how << true << true << QStringList{"P0=( 16,67 ; 12,5 )", "P1=( 67 ; 22,5 )"}
        << "16,67\t12,5\n67\t22,5\n"
        << QByteArray("16,67;12,5\r\n67;22,5\r\n");
  }
}

void WindowKeys::copyPutsTheListedPointsOnTheClipboard() {
  QFETCH(QString, how);
  QFETCH(bool, comma);
  QFETCH(bool, rounded);
  QFETCH(QStringList, lines);
  QFETCH(QString, text);
  QFETCH(QByteArray, csv);
  // A different text is placed first, so the comparison proves that this copy wrote the clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  WindowHarness w;
  // The German locale gives the decimal comma the rows with comma set expect.
  ScopedLocale locale(w.form(), comma ? "de_DE.UTF-8" : "");
  pickTwoPoints(w);
  // CheckBox2 rounds the list to two decimals: 16.6666666666667 lists as 16.67, while 12.5 and 67
  // are unchanged.
  if (rounded) w.click("CheckBox2");
  QCOMPARE(w.listLines(), lines);
  // A snapshot of the calls so far, so that only the calls the copy makes are counted.
  const QStringList calls = w.dialogs().calls;
  copyFromList(w, how);
  QCOMPARE(clipboardText(), text);
  QCOMPARE(clipboardCsv(), csv);
  // Copying changes nothing else and shows nothing.
  QCOMPARE(w.listLines(), lines);
  // The last line picked stays the current one; copying does not move the selection.
  QCOMPARE(w.listBox1()->currentRow(), 1);
  // The menu route adds exactly one call, its pop-up; Ctrl+C shows nothing at all.
  QCOMPARE(w.dialogs().calls.size() - calls.size(), how == QStringLiteral("menu") ? 1 : 0);
  QVERIFY(w.dialogs().errors.empty());
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

// Three states in which the list is empty, each tried by both routes.
void WindowKeys::copyWithNothingListedCopiesNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("work");
  for (const char* how : {"Ctrl+C", "menu"}) {
    QTest::newRow((QByteArray(how) + ": before any picture").constData()) << how << "none";
    QTest::newRow((QByteArray(how) + ": axes but no points").constData()) << how << "axes";
    QTest::newRow((QByteArray(how) + ": the points could not be converted").constData())
        << how << "unconvertible";
  }
}

void WindowKeys::copyWithNothingListedCopiesNothing() {
  QFETCH(QString, how);
  QFETCH(QString, work);
  WindowHarness w;
  int errors = 0;
  if (work != QStringLiteral("none")) w.loadChartWithAxes();
  if (work == QStringLiteral("unconvertible")) {
    // A point is picked before the conversion is broken, so the state holds a point that the list
    // cannot show.
    w.leftClick({150, 180});
    // No pixels to the unit: the rebuild fails and leaves the list empty.
    w.type("EXPix", QStringLiteral("0"));
    w.click("SpeedButton4");
    QCOMPARE(w.dialogs().errorTexts(),
             QStringList({QStringLiteral("Floating point division by zero.")}));
    // The point is still held even though no line lists it.
    QCOMPARE(w.state().PointCount, 1);
    // That one division error is the only error the copy may leave behind.
    errors = 1;
  }
  QCOMPARE(w.listBox1()->count(), 0);
  // This text must survive the copy, since there is nothing listed to put in its place.
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  copyFromList(w, how);
  QCOMPARE(clipboardText(), QStringLiteral("copied elsewhere"));
  QCOMPARE(clipboardCsv(), QByteArray());
  QCOMPARE(w.dialogs().errors.size(), std::size_t(errors));
  QVERIFY(w.dialogs().notices.empty());
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowKeys::ctrlCInATextFieldCopiesTheField() {
  WindowHarness w;
  activate(w);
  pickTwoPoints(w, QStringLiteral("s"), QStringLiteral("mV"));
  QLineEdit* unit = w.edit("EYUnit");
  unit->setFocus();
  unit->selectAll();
  // The key goes to the focused field, so the field's selection is copied rather than the points,
  // and no CSV part appears.
  ctrlKey(w, Qt::Key_C);
  QCOMPARE(clipboardText(), QStringLiteral("mV"));
  QCOMPARE(clipboardCsv(), QByteArray());
  // Delete in the field deletes its text, not a point.
  QTest::keyClick(unit, Qt::Key_Delete);
  QCOMPARE(unit->text(), QString());
  // Both points remain after Delete in the field.
  QCOMPARE(w.state().PointCount, 2);
}

void WindowKeys::deleteKeyDeletesTheSelectedLine_data() {
  QTest::addColumn<int>("selected");
  QTest::addColumn<QStringList>("lines");
  // Clicks at x = 150, 200 and 250 on y = 180 list as 50, 100 and 150 on y 100; removing the
  // second leaves 50 and 150, renumbered P0 and P1.
  QTest::newRow("the second of three lines")
      << 1 << QStringList{"P0=( 50 ; 100 )", "P1=( 150 ; 100 )"};
  QTest::newRow("no line selected: nothing happens")
      << -1 << QStringList{"P0=( 50 ; 100 )", "P1=( 100 ; 100 )", "P2=( 150 ; 100 )"};
}

void WindowKeys::deleteKeyDeletesTheSelectedLine() {
  QFETCH(int, selected);
  QFETCH(QStringList, lines);
  WindowHarness w;
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  w.leftClick({200, 180});
  w.leftClick({250, 180});
  QListWidget* list = w.listBox1();
  if (selected >= 0) {
    w.clickLine(selected);
  } else {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(2)).center());
    QVERIFY(list->selectedItems().isEmpty());
  }
  // The picture's generation changes only when it is drawn again, so it tells whether Delete
  // redrew.
  const std::uint64_t generation = w.form().picture().generation();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Delete);
  // As Delete from the list's menu: the point gone, the rest renumbered, the last line
  // selected, all redrawn.
  QCOMPARE(w.listLines(), lines);
  QCOMPARE(w.state().PointCount, int(lines.size()));
  if (selected >= 0) {
    // After a delete the last remaining line becomes the current one.
    QCOMPARE(list->currentRow(), int(lines.size()) - 1);
    QVERIFY(w.form().picture().generation() != generation);
    // The table's third slot, left over after the two remaining points, reads 0 after the delete.
    QCOMPARE(w.state().PointTable[2].x, 0.0);
  } else {
    // Nothing was deleted, so nothing was redrawn.
    QCOMPARE(w.form().picture().generation(), generation);
  }
  // The only two pop-ups are the axes' menus opened while the chart was set up, so Delete opened
  // no menu.
  QVERIFY(w.dialogs().calls.filter(QStringLiteral("popup")).size() == 2);  // the axes' menus
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowKeys::saveWritesCsvForACsvName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QString>("yUnit");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("offered");
  // The CSV header puts each unit in brackets. With commas as separators a field holding a comma
  // is quoted; with semicolons it is not. The extension is matched without regard to case. The
  // name offered in the second dialog is the chosen name without its last extension.
  QTest::newRow("chart.csv, full stop, a unit with a comma")
      << "chart.csv" << false << "m,V"
      << QByteArray("x (s),\"y (m,V)\"\r\n16.6666666666667,12.5\r\n67,22.5\r\n") << "chart";
  QTest::newRow("CHART.CSV, decimal comma, semicolons")
      << "CHART.CSV" << true << "m,V"
      << QByteArray("x (s);y (m,V)\r\n16,6666666666667;12,5\r\n67;22,5\r\n") << "CHART";
  QTest::newRow("a unit beyond ASCII in UTF-8, no byte-order mark")
      << "chart.csv" << false << QStringLiteral("\u00b5V")
      << QByteArray("x (s),y (\xc2\xb5V)\r\n16.6666666666667,12.5\r\n67,22.5\r\n") << "chart";
  // Only a name ending in .csv writes CSV; this one writes the rounded list lines, each ended by
  // \r\n.
  QTest::newRow("any other name is the text file")
      << "chart.csv.txt" << false << "m,V"
      << QByteArray("P0=( 16.67 ; 12.5 )\r\nP1=( 67 ; 22.5 )\r\n") << "chart.csv";
}

void WindowKeys::saveWritesCsvForACsvName() {
  QFETCH(QString, name);
  QFETCH(bool, comma);
  QFETCH(QString, yUnit);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, offered);
  WindowHarness w;
  ScopedLocale locale(w.form(), comma ? "de_DE.UTF-8" : "");
  pickTwoPoints(w, QStringLiteral("s"), yUnit);
  // The list is rounded; the CSV file is not.
  w.click("CheckBox2");
  ScriptedDialogs& d = w.dialogs();
  // The first answer names the coordinates file; the empty second answer cancels the picture's
  // dialog.
  d.saveAnswers.push_back(w.path(name));
  d.saveAnswers.push_back(std::nullopt);
  // SpeedButton2 is SAVE: it asks for the coordinates file and then for the picture.
  w.click("SpeedButton2");
  QCOMPARE(ReadFile(w.path(name)), bytes);
  QCOMPARE(d.saveCalls.size(), 2u);
  // The picture dialog starts on the coordinates file's base name.
  QCOMPARE(d.saveCalls[1].startName, w.path(offered));
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowKeys::aSetStoppedByABadFieldListsWhatItApplied_data() {
  QTest::addColumn<bool>("comma");
  QTest::addColumn<QString>("xPix");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QString>("text");  // on the clipboard; empty: the clipboard is left alone
  QTest::addColumn<QByteArray>("csv");
  QTest::addColumn<QString>("clicked");  // the line a fourth click adds, or its error
  // With 2 pixels to the X unit and 7 to the Y unit, the clicks 50, 100 and 150 pixels right of
  // the crossing give x = 25, 50 and 75. The clicks 100, 70 and 140 above it give y = 14.29, 10
  // and 20. The fourth click, 200 right and 70 up, gives (100 ; 10).
  QTest::newRow("full stop: two pixels to the X unit")
      << false << "2" << QStringList{"P0=( 25 ; 14.29 )", "P1=( 50 ; 10 )", "P2=( 75 ; 20 )"}
      << "25\t14.29\n50\t10\n75\t20\n"
      << QByteArray("x,y\r\n25,14.2857142857143\r\n50,10\r\n75,20\r\n") << "P3=( 100 ; 10 )";
  QTest::newRow("decimal comma: two pixels to the X unit")
      << true << "2" << QStringList{"P0=( 25 ; 14,29 )", "P1=( 50 ; 10 )", "P2=( 75 ; 20 )"}
      << "25\t14,29\n50\t10\n75\t20\n"
      << QByteArray("x;y\r\n25;14,2857142857143\r\n50;10\r\n75;20\r\n") << "P3=( 100 ; 10 )";
  // No pixels to the X unit: the points cannot be converted, so nothing is listed, saved or
  // copied, and the bad field is still the error shown.
  QTest::newRow("full stop: no pixels to the X unit")
      << false << "0" << QStringList() << QString() << QByteArray("x,y\r\n")
      << "Floating point division by zero.";
  QTest::newRow("decimal comma: no pixels to the X unit")
      << true << "0" << QStringList() << QString() << QByteArray("x;y\r\n")
      << "Floating point division by zero.";
}

void WindowKeys::aSetStoppedByABadFieldListsWhatItApplied() {
  QFETCH(bool, comma);
  QFETCH(QString, xPix);
  QFETCH(QStringList, lines);
  QFETCH(QString, text);
  QFETCH(QByteArray, csv);
  QFETCH(QString, clicked);
  WindowHarness w;
  ScopedLocale locale(w.form(), comma ? "de_DE.UTF-8" : "");
  ScriptedDialogs& d = w.dialogs();
  // X 3 = 1 and Y 7 = 1, rounded, three points: P0 lists as ( 16.67 ; 14.29 ).
  w.loadChartWithAxes();
  w.type("EXPix", QStringLiteral("3"));
  w.type("EYPix", QStringLiteral("7"));
  w.click("SpeedButton4");
  w.click("CheckBox2");
  // Rounded at 3 pixels to the X unit: 50 / 3 lists as 16.67, and 100 / 7 as 14.29.
  w.leftClick({150, 180});
  w.leftClick({200, 210});
  w.leftClick({250, 140});
  QCOMPARE(w.listLines().first(),
           comma ? QStringLiteral("P0=( 16,67 ; 14,29 )") : QStringLiteral("P0=( 16.67 ; 14.29 )"));
  // The redraw count and the generation are snapshots that show the failed SET does not redraw,
  // although the list is rebuilt.
  const int redraws = w.form().redrawCount();
  const std::uint64_t generation = w.form().picture().generation();

  // SET stops at the unit count abc with the X pixel count already applied.
  w.type("EXPix", xPix);
  w.type("EYDiv", QStringLiteral("abc"));
  w.click("SpeedButton4");
  QCOMPARE(d.errorTexts(), QStringList({QStringLiteral("'abc' is not a valid integer value.")}));
  // The X pixel count took effect, while YDiv kept its old value of 1.
  QCOMPARE(w.state().XPix, xPix.toDouble());
  QCOMPARE(w.state().YDiv, 1.0);
  QCOMPARE(w.form().redrawCount(), redraws);
  QCOMPARE(w.form().picture().generation(), generation);
  QCOMPARE(w.listLines(), lines);
  // The last listed line is current; with nothing listed this is row -1.
  QCOMPARE(w.listBox1()->currentRow(), int(lines.size()) - 1);

  // The text file, the clipboard and the CSV file say what the list says.
  d.saveAnswers.push_back(w.path(QStringLiteral("points.txt")));
  d.saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  // The expected text file is the listed lines, each ended by \r\n, so an empty list gives an
  // empty file.
  QByteArray file;
  for (const QString& line : lines)
    file += line.toUtf8() + "\r\n";
  QCOMPARE(ReadFile(w.path(QStringLiteral("points.txt"))), file);
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  copyFromList(w, QStringLiteral("Ctrl+C"));
  // An empty expected text means the copy must leave the earlier clipboard text as it was.
  QCOMPARE(clipboardText(), text.isEmpty() ? QStringLiteral("copied elsewhere") : text);
  d.saveAnswers.push_back(w.path(QStringLiteral("points.csv")));
  d.saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  QCOMPARE(ReadFile(w.path(QStringLiteral("points.csv"))), csv);
  // Saving twice and copying raised no error of their own; only the SET error remains.
  QCOMPARE(d.errors.size(), 1u);

  // So does the next click: the lines listed stay as they are, with the new point behind them.
  w.leftClick({300, 210});
  if (lines.isEmpty()) {
    QCOMPARE(d.errorTexts().last(), clicked);
    QCOMPARE(w.listLines(), QStringList());
  } else {
    QCOMPARE(w.listLines(), lines + QStringList{clicked});
  }
  QCOMPARE(d.unexpected, QStringList());
}

void WindowKeys::ctrlOIsLoad_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("saves");
  // The shortcut is tried from the list and also from a text field, which must not swallow Ctrl+O.
  QTest::newRow("from the list: Yes saves both files first")
      << "ListBox1" << int(ConfirmAnswer::Yes) << true;
  QTest::newRow("from a text field: No goes on without saving")
      << "EXDiv" << int(ConfirmAnswer::No) << false;
}

void WindowKeys::ctrlOIsLoad() {
  QFETCH(QString, focus);
  QFETCH(int, answer);
  QFETCH(bool, saves);
  WindowHarness w;
  activate(w);
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  // The answer to "Save before load?"; a Yes needs both save dialogs answered, the coordinates
  // first and then the picture.
  d.confirmAnswers.push_back(static_cast<ConfirmAnswer>(answer));
  if (saves) {
    d.saveAnswers.push_back(w.path(QStringLiteral("before.txt")));
    d.saveAnswers.push_back(w.path(QStringLiteral("before.bmp")));
  }
  d.openAnswers.push_back(w.writePicture(QStringLiteral("next.bmp"), 100, 80));
  w.form().findChild<QWidget*>(focus)->setFocus();
  ctrlKey(w, Qt::Key_O);
  // Where LOAD's story ends.
  QCOMPARE(d.confirms.size(), 1u);
  QCOMPARE(d.confirms[0].text, QStringLiteral("Save before load?"));
  QVERIFY(d.confirms[0].buttons == ConfirmButtons::YesNo);
  QCOMPARE(d.saveCalls.size(), saves ? 2u : 0u);
  if (saves)
    QCOMPARE(ReadFile(w.path(QStringLiteral("before.txt"))), QByteArray("P0=( 50 ; 100 )\r\n"));
  // Loading the chart used the first open dialog, so the second is the one Ctrl+O opened.
  QCOMPARE(d.openCalls.size(), 2u);
  QCOMPARE(d.openCalls[1].title, QStringLiteral("Load image..."));
  // The label shows the new picture's width of 100, and the axes and points of the old one are
  // gone.
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("100"));
  QCOMPARE(w.listBox1()->count(), 0);
  QVERIFY(!w.state().XAxisDrawn);
  QVERIFY(w.image1()->isEnabled());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowKeys::ctrlSIsSave_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  // The same two points in both rows; the chosen file's extension decides between the text lines
  // and the CSV form with its x,y header.
  QTest::newRow("the text file") << "chart.txt"
                                 << QByteArray("P0=( 50 ; 100 )\r\nP1=( 200 ; 180 )\r\n");
  QTest::newRow("the CSV file") << "chart.csv" << QByteArray("x,y\r\n50,100\r\n200,180\r\n");
}

void WindowKeys::ctrlSIsSave() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  WindowHarness w;
  activate(w);
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  w.leftClick({300, 100});
  d.saveAnswers.push_back(w.path(name));
  // The picture is saved too, so its file can be checked as a 24-bit BMP.
  d.saveAnswers.push_back(w.path(QStringLiteral("chart.bmp")));
  w.listBox1()->setFocus();
  ctrlKey(w, Qt::Key_S);
  // Where SAVE's story ends: both dialogs, the coordinates first, the picture offered under
  // the same base name.
  QCOMPARE(d.saveCalls.size(), 2u);
  QCOMPARE(d.saveCalls[0].title, QStringLiteral("Save coordinates as..."));
  QCOMPARE(d.saveCalls[0].filter, QStringLiteral("Text files (*.txt)|*.txt|CSV file (*.csv)|*.csv|"
                                                 "Zelm project (*.zelm)|*.zelm"));
  // The filter string separates its description and pattern entries with | characters.
  QCOMPARE(d.saveCalls[0].defaultExtension, QStringLiteral("*.txt"));
  QCOMPARE(d.saveCalls[1].title, QStringLiteral("Save image as..."));
  QCOMPARE(d.saveCalls[1].startName, w.path(QStringLiteral("chart")));
  QCOMPARE(ReadFile(w.path(name)), bytes);
  QCOMPARE(BmpBitsPerPixel(w.path(QStringLiteral("chart.bmp"))), 24);
  // Saving asks no question, so no confirmation is queued.
  QVERIFY(d.confirms.empty());
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowKeys::ctrlQIsExit_data() {
  QTest::addColumn<QString>("work");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("asks");
  QTest::addColumn<bool>("ends");
  // The answer 0 in this row is never used, because nothing is asked.
  QTest::newRow("nothing to save ends without asking") << "none" << 0 << false << true;
  QTest::newRow("points, Cancel keeps the program running")
      << "points" << int(ConfirmAnswer::Cancel) << true << false;
  QTest::newRow("points, No ends") << "points" << int(ConfirmAnswer::No) << true << true;
  QTest::newRow("points, Yes saves and ends")
      << "points" << int(ConfirmAnswer::Yes) << true << true;
}

void WindowKeys::ctrlQIsExit() {
  QFETCH(QString, work);
  QFETCH(int, answer);
  QFETCH(bool, asks);
  QFETCH(bool, ends);
  WindowHarness w;
  activate(w);
  ScriptedDialogs& d = w.dialogs();
  if (work == QStringLiteral("points")) {
    w.loadChartWithAxes();
    w.leftClick({150, 180});
  }
  if (asks) d.confirmAnswers.push_back(static_cast<ConfirmAnswer>(answer));
  // Only a Yes writes the file; the scripted Cancel of the picture dialog still lets the exit go
  // on.
  const bool saves = asks && static_cast<ConfirmAnswer>(answer) == ConfirmAnswer::Yes;
  if (saves) {
    d.saveAnswers.push_back(w.path(QStringLiteral("p.txt")));
    d.saveAnswers.push_back(std::nullopt);
  }
  // Counts the termination signal, which must fire once exactly when the program ends.
  QSignalSpy terminated(&w.form(), &TForm1::applicationTerminated);
  w.listBox1()->setFocus();
  ctrlKey(w, Qt::Key_Q);
  // Where EXIT's story ends.
  QCOMPARE(d.confirms.size(), asks ? 1u : 0u);
  if (asks) {
    QCOMPARE(d.confirms[0].text, QStringLiteral("Save before exit?"));
    QVERIFY(d.confirms[0].buttons == ConfirmButtons::YesNoCancel);
  }
  QCOMPARE(QFile::exists(w.path(QStringLiteral("p.txt"))), saves);
  // Ending hides the window; Cancel leaves it shown and running.
  QCOMPARE(w.form().isVisible(), !ends);
  QCOMPARE(w.form().terminating(), ends);
  QCOMPARE(terminated.count(), ends ? 1 : 0);
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowKeys::keysWaitWhileADialogIsOpen() {
  WindowHarness w;
  activate(w);
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  // The calls before the box opens; none may be added while it is up.
  const QStringList calls = w.dialogs().calls;
  // A modal box of the window is up: the window's keys, pressed in the box or sent to the
  // window behind it, do nothing.
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zelm 1.0"), QStringLiteral("modal"),
                  QMessageBox::Ok, &w.form());
  bool pressed = false;
  // The timer fires inside the box's own event loop, so the keys arrive while the box is modal.
  QTimer::singleShot(0, &box, [&] {
    if (!QTest::qWaitForWindowActive(&box)) qWarning("the box did not become active");
    // Each key is sent both to the box and to the list behind it.
    for (QWidget* target : {static_cast<QWidget*>(&box), static_cast<QWidget*>(w.listBox1())})
      for (Qt::Key key : {Qt::Key_O, Qt::Key_S, Qt::Key_Q})
        QTest::keyClick(target, key, Qt::ControlModifier);
    pressed = true;
    // Accepting ends exec; the flag checked next proves that the timer ran before exec returned.
    box.accept();
  });
  box.exec();
  QVERIFY(pressed);
  QCOMPARE(w.dialogs().calls, calls);
  QVERIFY(w.form().isVisible());
  QVERIFY(!w.form().terminating());
  // Once the box is closed the keys work again.
  activate(w);
  // Cancel keeps the window open; the single confirmation it answers shows that Ctrl+Q was
  // handled.
  w.dialogs().confirmAnswers.push_back(ConfirmAnswer::Cancel);
  ctrlKey(w, Qt::Key_Q);
  QCOMPARE(w.dialogs().confirms.size(), 1u);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowKeys::everyKeyWaitsWhileADialogOrMenuIsOpen_data() {
  QTest::addColumn<QString>("open");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
      {"Ctrl++", Qt::Key_Plus, Qt::ControlModifier},
      {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier},
      {"Ctrl+0", Qt::Key_0, Qt::ControlModifier},
      {"L", Qt::Key_L, Qt::NoModifier},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
      {"Delete", Qt::Key_Delete, Qt::NoModifier},
  };
  // Each of the seven keys is tried once with the modal box and once with the menu, which makes
  // fourteen rows.
  for (const char* open : {"a modal box", "a pop-up menu"})
    for (const auto& key : keys)
      QTest::newRow((QByteArray(key.name) + " with " + open + " open").constData())
          << QString::fromLatin1(open) << int(key.key) << int(key.modifiers);
}

void WindowKeys::everyKeyWaitsWhileADialogOrMenuIsOpen() {
  QFETCH(QString, open);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  WindowHarness w;
  activate(w);
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  w.leftClick({200, 180});
  w.leftClick({250, 180});
  w.clickLine(1);
  QListWidget* list = w.listBox1();
  list->setFocus();
  // The clipboard holds both a text and a picture, so that a paste or a copy leaves a visible
  // change.
  auto* data = new QMimeData;
  data->setText(QStringLiteral("copied elsewhere"));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::white);
  data->setImageData(picture);
  QGuiApplication::clipboard()->setMimeData(data);
  d.confirmAnswers.push_back(ConfirmAnswer::No);
  // Everything one of the keys changes.
  const auto work = [&] {
    return QStringList{w.listLines().join(QLatin1Char('|')),
                       QString::number(w.form().zoom()),
                       QString::number(w.checkBox("CheckBox1")->isChecked()),
                       QString::number(w.form().loupeOn()),
                       QString::number(w.form().picturePasted()),
                       clipboardText(),
                       d.calls.join(QLatin1Char('|'))};
  };
  const QStringList before = work();
  const auto press = [&](QWidget* target) {
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  };

  bool pressed = false;
  if (open == QStringLiteral("a modal box")) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zelm 1.0"), QStringLiteral("modal"),
                    QMessageBox::Ok, &w.form());
    // As above, the keys are pressed from inside the box's event loop, to the box and to the list
    // behind it.
    QTimer::singleShot(0, &box, [&] {
      if (!QTest::qWaitForWindowActive(&box)) qWarning("the box did not become active");
      press(&box);
      press(list);
      pressed = true;
      box.accept();
    });
    box.exec();
  } else {
    QMenu menu(&w.form());
    menu.addAction(QStringLiteral("an item"));
    // A pop-up does not block like exec, so the test waits until the menu is the active pop-up
    // before pressing.
    menu.popup(w.form().mapToGlobal(QPoint(100, 100)));
    QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
    press(list);
    press(&w.form());
    pressed = true;
    menu.close();
  }
  QVERIFY(pressed);
  QCOMPARE(work(), before);

  // Once it is closed the key works again.
  activate(w);
  list->setFocus();
  press(list);
  QVERIFY(work() != before);
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

void WindowKeys::ctrlYRedoesAClickAsTheClickDrewIt_data() {
  QTest::addColumn<bool>("secondCurve");
  QTest::newRow("one curve") << false;
  QTest::newRow("on a second curve") << true;
}

void WindowKeys::ctrlYRedoesAClickAsTheClickDrewIt() {
  QFETCH(bool, secondCurve);
  WindowHarness w;
  activate(w);
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 180});
  w.leftClick({200, 160});
  if (secondCurve) {
    // NewCurve1 from the list's menu makes a second curve named by the scripted answer; being the
    // second curve, it has the index 1.
    d.popupAnswers.push_back(QStringLiteral("NewCurve1"));
    d.nameAnswers.push_back(QStringLiteral("Curve 2"));
    QTest::mouseClick(w.listBox1()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(60, 160));
    QCOMPARE(w.state().CurrentCurve, 1);
    w.leftClick({300, 120});
  }
  // The list keeps the focus through the click, so Ctrl+Z and Ctrl+Y reach it.
  w.listBox1()->setFocus();
  w.leftClick({250, 140});
  const int points = w.state().PointCount;
  // A copy of the picture as the click drew it, for the comparison after redo.
  const QImage clicked = w.form().picture().image().copy();
  const QStringList listed = w.listLines();
  QTest::keyClick(w.listBox1(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.state().PointCount, points - 1);
  // The undo took the point off the picture.
  QVERIFY(w.form().picture().image() != clicked);

  // The point comes back over the picture as the click drew it, without a full redraw.
  const int redraws = w.form().redrawCount();
  QTest::keyClick(w.listBox1(), Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(w.state().PointCount, points);
  QCOMPARE(w.form().redrawCount(), redraws);
  QCOMPARE(w.listLines(), listed);
  // The redone line is the current one.
  QCOMPARE(w.listBox1()->currentRow(), points - 1);
  QVERIFY(w.form().picture().image() == clicked);
  // The redone point is back on top of the undo history, named after its line: with 3 points,
  // "point P2".
  QCOMPARE(w.form().history().UndoName(),
           QStringLiteral("point P%1").arg(points - 1).toStdString());
  // A full redraw draws the same picture.
  w.form().Redraw();
  QVERIFY(w.form().picture().image() == clicked);
  QVERIFY(d.errors.empty());
  QCOMPARE(d.unexpected, QStringList());
}

QTEST_MAIN(WindowKeys)
#include "tst_window_keys.moc"
