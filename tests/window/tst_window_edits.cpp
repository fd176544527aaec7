// The work's edits in the real window: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, the undo and redo items
// of both menus with what they act on, the picture, the list and the files after an undo exactly
// as building the work again gives them, Unlimited points, and the curves with the New curve
// dialog.
#include <functional>
#include <random>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "WindowHarness.h"
#include "model/CoordinateExport.h"
#include "picture/Bitmap.h"
#include "runtime/Error.h"
#include "window/QtDialogs.h"
#include "window/WindowPlacement.h"

using namespace zelm;
using namespace zelm::test;

namespace {

void activate(WindowHarness& w) {
  QApplication::setActiveWindow(&w.form());
  if (!QTest::qWaitForWindowActive(&w.form())) qWarning("the window did not become active");
}

/// A key pressed with the list focused (a text field would take the undo keys for its own
/// typing).
void key(WindowHarness& w, Qt::Key k, Qt::KeyboardModifiers modifiers) {
  w.listBox1()->setFocus();
  QTest::keyClick(w.listBox1(), k, modifiers);
}

/// Chooses the item (by its name) from the list's menu, opened with a right click on the list.
void listMenu(WindowHarness& w, const QString& item) {
  w.dialogs().popupAnswers.push_back(item);
  QTest::mouseClick(w.listBox1()->viewport(), Qt::RightButton, Qt::NoModifier,
                    w.listBox1()->viewport()->rect().center());
}

/// A right click on the picture that draws no axis, and the item chosen from the view's menu.
void viewMenu(WindowHarness& w, const QString& item, QPoint at = {600, 20}) {
  w.dialogs().popupAnswers.push_back(item);
  w.press(Qt::RightButton, at);
  w.release(Qt::RightButton, at);
}

QString itemText(WindowHarness& w, const char* name) {
  const auto* item = w.form().findChild<QAction*>(QString::fromLatin1(name));
  return item->isEnabled() ? item->text() : QStringLiteral("(disabled) ") + item->text();
}

QByteArray pictureBytes(WindowHarness& w) {
  const Bitmap& bitmap = w.form().picture().bitmap();
  return QByteArray(reinterpret_cast<const char*>(bitmap.pixels()),
                    static_cast<qsizetype>(bitmap.pixelBytes()));
}

/// The picture, the list, the CSV and the text file as the window would save them.
struct Shown {
  QByteArray picture;
  QStringList lines;
  QByteArray csv;

  explicit Shown(WindowHarness& w)
      : picture(pictureBytes(w)), lines(w.listLines()), csv(csvOf(w)) {}
  static QByteArray csvOf(WindowHarness& w) {
    try {
      return QByteArray::fromStdString(WorkCsv(w.state()));
    } catch (const Error& error) {
      return QByteArray::fromStdString("error " + error.message());
    }
  }
};

/// The chart with 3 pixels to the X unit and 8 to the Y unit.
void chartWithScale(WindowHarness& w) {
  w.loadChartWithAxes();
  w.type("EXPix", QStringLiteral("3"));
  w.type("EYPix", QStringLiteral("8"));
  w.click("SpeedButton4");
}

// One user action of the random sequences, through the window's own events.
void act(WindowHarness& w, int kind, int a, int b) {
  switch (kind) {
    case 0:
      w.rightDrag({80 + a % 50, 40 + b % 15}, {80 + a % 50, 290 + b % 20});
      break;
    case 1:
      w.rightDrag({40 + a % 20, 260 + b % 25}, {480 + a % 50, 260 + b % 25});
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      w.leftClick({60 + a % 500, 30 + b % 400});
      break;
    case 6:
      if (w.listBox1()->count() == 0) break;
      w.clickLine(a % w.listBox1()->count());
      listMenu(w, QStringLiteral("Delete1"));
      break;
    case 7:
      w.type("EXDiv", QString::number(1 + a % 9));
      w.type("EYPix", QString::number(1 + b % 30));
      w.type("EXUnit", a % 2 ? QStringLiteral("s") : QStringLiteral("m, \"b\""));
      w.click("SpeedButton4");
      break;
    case 8:
      w.dialogs().colorAnswers.push_back(QColor(a % 256, b % 256, (a + b) % 256));
      viewMenu(w, QStringLiteral("COLOR1"));
      break;
    case 9:
      w.dialogs().nameAnswers.push_back(QStringLiteral("Curve %1").arg(a));
      listMenu(w, QStringLiteral("NewCurve1"));
      break;
    case 10:
      listMenu(w, QStringLiteral("Curve%1").arg(1 + a % w.state().Curves.size()));
      break;
    case 11:
      listMenu(w, QStringLiteral("RemoveCurve1"));
      break;
    case 12:
      QTest::mouseClick(w.checkBox("CheckBox2"), Qt::LeftButton);
      break;
    case 13:
      QTest::mouseClick(w.checkBox("CheckBox1"), Qt::LeftButton);
      break;
    case 14:
      listMenu(w, QStringLiteral("UnlimitedPoints1"));
      break;
  }
}

struct Act {
  int kind, a, b;
};

std::vector<Act> sequence(unsigned seed, int length) {
  std::mt19937 random(seed);
  std::vector<Act> acts;
  for (int i = 0; i < length; ++i)
    acts.push_back({static_cast<int>(random() % 15), static_cast<int>(random() % 10000),
                    static_cast<int>(random() % 10000)});
  return acts;
}

}  // namespace

class WindowEdits : public QObject {
  Q_OBJECT

 private slots:
  void keysUndoAndRedoThePicks();
  void menusNameWhatTheyUndoAndRedo();
  void undoingKEditsIsBuildingTheFirstNMinusK_data();
  void undoingKEditsIsBuildingTheFirstNMinusK();
  void aMessageBoxIsNoEditAndLoadStartsANewDocument();
  void unlimitedPointsLiftsTheLimitOfTheFirstCurve();
  void curvesAreMadeChosenRenamedAndRemovedAndUndone();
  void severalCurvesSaveAsOneLongTable();
  void theNewCurveDialogTakesReturnAndEscape();
  void unlimitedPointsIsRemembered();
};

void WindowEdits::keysUndoAndRedoThePicks() {
  WindowHarness w;
  chartWithScale(w);
  activate(w);
  w.leftClick({150, 180});
  w.leftClick({301, 100});
  const Shown two(w);
  w.leftClick({400, 200});
  const Shown three(w);
  QCOMPARE(three.lines.size(), 3);

  // The pick's undo puts back the pixels under its point, with no full redraw.
  const int redraws = w.form().redrawCount();
  key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.listLines(), two.lines);
  QCOMPARE(w.listBox1()->currentRow(), 1);
  QVERIFY(pictureBytes(w) == two.picture);
  QCOMPARE(w.form().redrawCount(), redraws);
  key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(w.listLines(), three.lines);
  QVERIFY(pictureBytes(w) == three.picture);
  key(w, Qt::Key_Z, Qt::ControlModifier);
  key(w, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(w.listLines(), three.lines);
  QVERIFY(pictureBytes(w) == three.picture);
  // A redo with nothing undone does nothing; the list's last line stays selected.
  key(w, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(w.listLines(), three.lines);
  QCOMPARE(w.listBox1()->currentRow(), 2);

  // A text field with the focus undoes and redoes its own typing and leaves the work alone;
  // Ctrl+Y, which the field does not take, does nothing there.
  QLineEdit* field = w.edit("EXUnit");
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("mm"));
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(field->text(), QString());
  QCOMPARE(w.listLines(), three.lines);
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(field->text(), QStringLiteral("mm"));
  QTest::keyClick(w.listBox1(), Qt::Key_Z, Qt::ControlModifier);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(w.listLines(), two.lines);
  // A click on the picture takes the keyboard from the field: Ctrl+Z then undoes that click.
  w.leftClick({500, 150});
  QCOMPARE(w.listLines().size(), 3);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.listLines(), two.lines);
  QCOMPARE(field->text(), QStringLiteral("mm"));
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowEdits::menusNameWhatTheyUndoAndRedo() {
  WindowHarness w;
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("(disabled) &Undo"));
  chartWithScale(w);
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo scale"));
  w.leftClick({150, 180});
  w.leftClick({301, 100});
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo point P1"));
  QCOMPARE(itemText(w, "Undo2"), QStringLiteral("&Undo point P1"));
  QCOMPARE(itemText(w, "Redo1"), QStringLiteral("(disabled) &Redo"));

  listMenu(w, QStringLiteral("Undo1"));
  QCOMPARE(w.listLines().size(), 1);
  QCOMPARE(itemText(w, "Redo2"), QStringLiteral("&Redo point P1"));
  viewMenu(w, QStringLiteral("Undo2"));
  QCOMPARE(w.listLines().size(), 0);
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo scale"));
  viewMenu(w, QStringLiteral("Redo2"));
  listMenu(w, QStringLiteral("Redo1"));
  QCOMPARE(w.listLines().size(), 2);

  // The delete of a line and the axes by name.
  w.clickLine(0);
  listMenu(w, QStringLiteral("Delete1"));
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo delete P0"));
  w.rightDrag({40, 282}, {520, 282});
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo X axis"));
  // The menu that followed the drag already offered its undo.
  QCOMPARE(w.dialogs().popups.back().items.mid(12),
           QStringList({QStringLiteral("&Undo X axis"), QStringLiteral("&Redo")}));
  // Back over the X axis, the delete, both points and the scale rows, which come back into
  // their fields.
  activate(w);
  for (int i = 0; i < 5; ++i)
    key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo X axis"));
  QCOMPARE(itemText(w, "Redo1"), QStringLiteral("&Redo scale"));
  QCOMPARE(w.edit("EXPix")->text(), QStringLiteral("1"));
  QCOMPARE(w.edit("EYPix")->text(), QStringLiteral("1"));
  QCOMPARE(w.state().XPix, 1.0);
  key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo Y axis"));
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowEdits::undoingKEditsIsBuildingTheFirstNMinusK_data() {
  QTest::addColumn<unsigned>("seed");
  for (const unsigned seed : {1u, 7u, 42u, 2026u})
    QTest::addRow("seed %u", seed) << seed;
}

void WindowEdits::undoingKEditsIsBuildingTheFirstNMinusK() {
  QFETCH(unsigned, seed);
  const std::vector<Act> acts = sequence(seed, 24);
  WindowHarness full;
  chartWithScale(full);
  const std::size_t start = full.form().history().size();
  std::vector<std::size_t> editsAfter;
  for (const Act& a : acts) {
    act(full, a.kind, a.a, a.b);
    editsAfter.push_back(full.form().history().size() - start);
  }
  const std::size_t n = editsAfter.back();
  QVERIFY2(n >= 10, "the sequence makes too few edits to show anything");
  for (std::size_t k = 1; k <= n; ++k) {
    // The keys go to the active window; the replay's window took that place.
    activate(full);
    key(full, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(full.form().history().position(), start + n - k);
    WindowHarness replay;
    chartWithScale(replay);
    for (std::size_t i = 0; i < acts.size() && editsAfter[i] <= n - k; ++i)
      act(replay, acts[i].kind, acts[i].a, acts[i].b);
    QCOMPARE(replay.form().history().size() - start, n - k);
    const Shown undone(full), rebuilt(replay);
    const QByteArray where = "after undoing " + QByteArray::number(qulonglong(k));
    QVERIFY2(undone.lines == rebuilt.lines, where);
    QVERIFY2(undone.csv == rebuilt.csv, where);
    QVERIFY2(undone.picture == rebuilt.picture, where);
    QVERIFY(full.dialogs().unexpected.isEmpty());
  }
}

void WindowEdits::aMessageBoxIsNoEditAndLoadStartsANewDocument() {
  WindowHarness w;
  chartWithScale(w);
  const std::size_t edits = w.form().history().size();
  // A drag that breaks the axes' rule shows its message and changes nothing to undo.
  w.dialogs().popupAnswers.push_back(QString());
  w.rightDrag({600, 10}, {600, 60});
  QCOMPARE(w.dialogs().noticeTexts().size(), 1);
  QCOMPARE(w.form().history().size(), edits);
  w.leftClick({150, 180});
  listMenu(w, QStringLiteral("Undo1"));
  w.dialogs().nameAnswers.push_back(QStringLiteral("Second"));
  listMenu(w, QStringLiteral("NewCurve1"));
  w.leftClick({200, 180});

  // LOAD asks first, then starts again: one curve, nothing to undo or redo.
  w.dialogs().confirmAnswers.push_back(ConfirmAnswer::No);
  w.load(w.path(QStringLiteral("chart.bmp")));
  QCOMPARE(w.dialogs().confirms.size(), 1u);
  QCOMPARE(w.form().history().size(), 0u);
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("(disabled) &Undo"));
  QCOMPARE(itemText(w, "Redo1"), QStringLiteral("(disabled) &Redo"));
  QCOMPARE(w.state().Curves.size(), 1u);
  QCOMPARE(w.state().Curves[0].Name, std::string("Curve 1"));
  QCOMPARE(w.listLines(), QStringList());
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowEdits::unlimitedPointsLiftsTheLimitOfTheFirstCurve() {
  WindowHarness w;
  chartWithScale(w);
  auto* unlimited = w.form().findChild<QAction*>(QStringLiteral("UnlimitedPoints1"));
  for (int i = 0; i < 12; ++i)
    w.leftClick({110 + 20 * i, 200});
  QCOMPARE(w.dialogs().noticeTexts(),
           QStringList({QStringLiteral("The point list is full: delete a point first!")}));
  QCOMPARE(w.listLines().size(), 11);

  listMenu(w, QStringLiteral("UnlimitedPoints1"));
  QVERIFY(unlimited->isChecked());
  QVERIFY(w.form().unlimitedPoints());
  for (int i = 11; i < 14; ++i)
    w.leftClick({110 + 20 * i, 200});
  QCOMPARE(w.listLines().size(), 14);
  QCOMPARE(w.listLines()[13], QStringLiteral("P13=( 90 ; 10 )"));
  // The switch is no edit: the undo is still the last point's.
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo point P13"));

  listMenu(w, QStringLiteral("UnlimitedPoints1"));
  QVERIFY(!unlimited->isChecked());
  w.leftClick({500, 100});
  QCOMPARE(w.dialogs().noticeTexts().size(), 2);
  QCOMPARE(w.listLines().size(), 14);
  // Every file and the drawing carry all of them.
  QCOMPARE(Shown::csvOf(w).count("\r\n"), 15);
  const QByteArray picture = pictureBytes(w);
  key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.listLines().size(), 13);
  QVERIFY(pictureBytes(w) != picture);
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowEdits::curvesAreMadeChosenRenamedAndRemovedAndUndone() {
  WindowHarness w;
  chartWithScale(w);
  w.leftClick({150, 180});
  w.leftClick({301, 100});
  const QStringList first = w.listLines();

  w.dialogs().nameAnswers.push_back(QStringLiteral("Rates"));
  listMenu(w, QStringLiteral("NewCurve1"));
  QCOMPARE(w.dialogs().nameCalls, QStringList({QStringLiteral("New curve: Curve 2")}));
  QCOMPARE(w.listLines(), QStringList());
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo new curve Rates"));
  QVERIFY(w.form().findChild<QAction*>(QStringLiteral("RemoveCurve1"))->isEnabled());
  for (int i = 0; i < 12; ++i)
    w.leftClick({110 + 20 * i, 250});
  QCOMPARE(w.listLines().size(), 12);  // no limit on a new curve
  QVERIFY(w.dialogs().noticeTexts().isEmpty());
  // Its points are drawn in its own colour, the first curve's in the pen colour.
  const Bitmap& bitmap = w.form().picture().bitmap();
  const Color rates = w.state().Curves[1].PenColor;
  QVERIFY(rates != w.state().PenColor);
  const auto pixelAt = [&](int x, int y) {
    const std::uint8_t* p = bitmap.row(y) + 3 * x;
    return MakeColor(p[2], p[1], p[0]);
  };
  QCOMPARE(pixelAt(110, 252), rates);
  QCOMPARE(pixelAt(150, 182), w.state().PenColor);

  const auto* curves = w.form().findChild<QMenu*>(QStringLiteral("Curves1"));
  QCOMPARE(curves->actions().size(), 2);
  QVERIFY(curves->actions()[1]->isChecked());
  listMenu(w, QStringLiteral("Curve1"));
  QCOMPARE(w.listLines(), first);
  QVERIFY(curves->actions()[0]->isChecked());
  QCOMPARE(itemText(w, "Undo1"), QStringLiteral("&Undo curve Curve 1"));

  // A name in use: the message, then the dialog again with what was typed.
  w.dialogs().nameAnswers.push_back(QStringLiteral("Rates"));
  w.dialogs().nameAnswers.push_back(QStringLiteral("Counts"));
  listMenu(w, QStringLiteral("RenameCurve1"));
  QCOMPARE(
      w.dialogs().noticeTexts(),
      QStringList({QStringLiteral("There is a curve of that name already: choose another name!")}));
  QCOMPARE(w.dialogs().nameCalls.mid(1), QStringList({QStringLiteral("Rename curve: Curve 1"),
                                                      QStringLiteral("Rename curve: Rates")}));
  QCOMPARE(w.state().Curves[0].Name, std::string("Counts"));
  QCOMPARE(curves->actions()[0]->text(), QStringLiteral("Counts"));

  listMenu(w, QStringLiteral("RemoveCurve1"));
  QCOMPARE(w.state().Curves.size(), 1u);
  QCOMPARE(w.listLines().size(), 12);
  QVERIFY(!w.form().findChild<QAction*>(QStringLiteral("RemoveCurve1"))->isEnabled());
  // Each undone in turn: the removed curve with its points, the old name, the choice.
  activate(w);
  key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.state().Curves.size(), 2u);
  QCOMPARE(w.listLines(), first);
  key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.state().Curves[0].Name, std::string("Curve 1"));
  key(w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.listLines().size(), 12);
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowEdits::severalCurvesSaveAsOneLongTable() {
  WindowHarness w;
  chartWithScale(w);
  w.leftClick({150, 180});
  w.dialogs().nameAnswers.push_back(QStringLiteral("B, \"two\""));
  listMenu(w, QStringLiteral("NewCurve1"));
  w.leftClick({301, 100});
  w.dialogs().saveAnswers.push_back(w.path(QStringLiteral("points.csv")));
  w.dialogs().saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  QCOMPARE(ReadFile(w.path(QStringLiteral("points.csv"))),
           QByteArray("curve,x,y\r\n"
                      "Curve 1,16.6666666666667,12.5\r\n"
                      "\"B, \"\"two\"\"\",67,22.5\r\n"));
  // The text file holds the current curve's list.
  w.dialogs().saveAnswers.push_back(w.path(QStringLiteral("points.txt")));
  w.dialogs().saveAnswers.push_back(std::nullopt);
  w.click("SpeedButton2");
  QCOMPARE(ReadFile(w.path(QStringLiteral("points.txt"))), QByteArray("P0=( 67 ; 22.5 )\r\n"));
  QVERIFY(w.dialogs().unexpected.isEmpty());
}

void WindowEdits::theNewCurveDialogTakesReturnAndEscape() {
  QWidget parent;
  QtDialogs dialogs(&parent);
  QString title;
  const auto answerWith = [&](const std::function<void(QInputDialog*)>& keys) {
    QTimer::singleShot(0, [&, keys] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->windowTitle();
      keys(dialog);
    });
  };
  QString name = QStringLiteral("Curve 2");
  answerWith([](QInputDialog* dialog) {
    QWidget* field = dialog->findChild<QLineEdit*>();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral(" (fit)"));
    QTest::keyClick(field, Qt::Key_Return);
  });
  QVERIFY(dialogs.askName(QStringLiteral("New curve"), QStringLiteral("Name:"), name));
  QCOMPARE(title, QStringLiteral("New curve"));
  QCOMPARE(name, QStringLiteral("Curve 2 (fit)"));

  answerWith([](QInputDialog* dialog) {
    QWidget* field = dialog->findChild<QLineEdit*>();
    QTest::keyClicks(field, QStringLiteral("other"));
    QTest::keyClick(field, Qt::Key_Escape);
  });
  QVERIFY(!dialogs.askName(QStringLiteral("New curve"), QStringLiteral("Name:"), name));
  QCOMPARE(name, QStringLiteral("Curve 2 (fit)"));
}

void WindowEdits::unlimitedPointsIsRemembered() {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("window.ini"));
  {
    QSettings settings(file, QSettings::IniFormat);
    QVERIFY(!RememberedUnlimitedPoints(settings));
    RememberUnlimitedPoints(true, settings);
  }
  QSettings settings(file, QSettings::IniFormat);
  QVERIFY(RememberedUnlimitedPoints(settings));
  WindowHarness w;
  w.form().setUnlimitedPoints(RememberedUnlimitedPoints(settings));
  QVERIFY(w.form().findChild<QAction*>(QStringLiteral("UnlimitedPoints1"))->isChecked());
}

QTEST_MAIN(WindowEdits)
#include "tst_window_edits.moc"
