// The window as it starts: every control where the layout puts it, with its caption, hint,
// check state and tab order, the title, the font, and the state after start-up.
#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "WindowHarness.h"
#include "picture/FontSetup.h"

using namespace zelm;
using namespace zelm::test;

namespace {

// These are compared exactly against the tooltips of EXPix/EYPix and EXDiv/EYDiv, spelling
// included.
const QString kPixHint =
    QStringLiteral("How many pixels would be equal to a unit count eneted in next field");
const QString kDivHint = QStringLiteral("Unit count equal to pixels count entered in field before");

// Returns a label's text, a line edit's content or a button's text, and empty for anything else;
// that matches the rows with no caption, such as frames, the list box and the scroll area.
QString captionOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  return QString();
}

}  // namespace

class WindowLayout : public QObject {
  Q_OBJECT

 private slots:
  void controls_data();
  void controls();
  void hintsAndCheckStates();
  void tabOrder();
  void titleSizeAndFont();
  void menus();
  void startState();
};

// One row per named control: its class name, its parent's object name, its position and size
// within the parent, and its caption, which defaults to "".
void WindowLayout::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");
  const auto row = [](const char* name, const char* kind, const char* parent, QRect geometry,
                      const char* caption = "") {
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                        << QString::fromLatin1(parent) << geometry << QString::fromLatin1(caption);
  };
  row("Panel1", "QFrame", "Form1", {8, 8, 777, 510});
  row("ScrollBox1", "QScrollArea", "Panel1", {8, 8, 633, 489});
  row("Image1", "zelm::PictureView", "ScrollBox1Client", {-2, 0, 631, 485});
  row("ListBox1", "zelm::CoordinateListBox", "Panel1", {648, 8, 121, 177});
  row("Bevel1", "QFrame", "Panel1", {648, 193, 121, 2});
  row("Label1", "QLabel", "Panel1", {656, 200, 31, 13}, "Width:");
  row("Label2", "QLabel", "Panel1", {656, 216, 34, 13}, "Height:");
  row("Label3", "QLabel", "Panel1", {656, 232, 30, 13}, "Scale:");
  row("Bevel2", "QFrame", "Panel1", {704, 200, 58, 17});
  row("Bevel3", "QFrame", "Panel1", {704, 216, 58, 17});
  row("Bevel4", "QFrame", "Panel1", {704, 232, 58, 17});
  row("LWidth", "QLabel", "Panel1", {706, 202, 6, 13}, "?");
  row("LHeight", "QLabel", "Panel1", {706, 218, 6, 13}, "?");
  row("LScale", "QLabel", "Panel1", {706, 234, 6, 13}, "?");
  row("Bevel7", "QFrame", "Panel1", {648, 255, 121, 2});
  row("CheckBox2", "QCheckBox", "Panel1", {654, 259, 112, 17}, "Round coordinates");
  row("CheckBox1", "QCheckBox", "Panel1", {654, 274, 92, 17}, "Stretch image");
  row("Bevel5", "QFrame", "Panel1", {648, 295, 121, 2});
  row("Label4", "QLabel", "Panel1", {657, 301, 31, 13}, "X DIV:");
  row("EXPix", "QLineEdit", "Panel1", {663, 318, 25, 21}, "1");
  row("Label6", "QLabel", "Panel1", {692, 321, 6, 13}, "=");
  row("EXDiv", "QLineEdit", "Panel1", {703, 318, 34, 21}, "1");
  row("EXUnit", "QLineEdit", "Panel1", {735, 318, 25, 21});
  row("Label5", "QLabel", "Panel1", {657, 344, 31, 13}, "Y DIV:");
  row("EYPix", "QLineEdit", "Panel1", {663, 361, 25, 21}, "1");
  row("Label7", "QLabel", "Panel1", {692, 364, 6, 13}, "=");
  row("EYDiv", "QLineEdit", "Panel1", {704, 361, 33, 21}, "1");
  row("EYUnit", "QLineEdit", "Panel1", {735, 361, 25, 21});
  row("SpeedButton4", "QToolButton", "Panel1", {656, 388, 105, 22}, "SET");
  row("Bevel6", "QFrame", "Panel1", {648, 417, 121, 2});
  row("SpeedButton1", "QToolButton", "Panel1", {656, 426, 105, 24}, "LOAD");
  row("SpeedButton2", "QToolButton", "Panel1", {656, 449, 105, 24}, "SAVE");
  row("SpeedButton3", "QToolButton", "Panel1", {656, 472, 105, 25}, "EXIT");
}

void WindowLayout::controls() {
  QFETCH(QString, name);
  QFETCH(QString, kind);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  WindowHarness w;
  // findChild searches all descendants, so controls nested in Panel1 or in the scroll box are
  // found.
  auto* widget = w.form().findChild<QWidget*>(name);
  QVERIFY(widget);
  // className carries the namespace, which is why the window's own classes appear as zelm::... in
  // the rows.
  QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
  QCOMPARE(widget->parentWidget()->objectName(), parent);
  QCOMPARE(captionOf(widget), caption);
  QCOMPARE(widget->pos(), geometry.topLeft());
  if (qobject_cast<QLabel*>(widget)) {
    // Labels size themselves to their captions, in this face as wide as they need.
    QCOMPARE(widget->height(), geometry.height());
    // A label's width comes from its size hint, but it may be up to 4 pixels wider than laid out;
    // Label1, laid out 31 wide, may be up to 35.
    QCOMPARE(widget->width(), widget->sizeHint().width());
    QVERIFY2(widget->width() <= geometry.width() + 4, "the caption is about as wide as laid out");
  } else {
    QCOMPARE(widget->size(), geometry.size());
  }
  // Every caption fits its control: a check box's box, the space after it and the caption.
  if (qobject_cast<QCheckBox*>(widget)) {
    // A check box needs its indicator, the spacing and the caption's advance; for CheckBox2 the
    // sum must be at most 112.
    const int needed =
        widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
        widget->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget) +
        widget->fontMetrics().horizontalAdvance(caption);
    QVERIFY2(needed <= geometry.width(), qPrintable(QString::number(needed)));
  } else if (qobject_cast<QAbstractButton*>(widget)) {
    // The other buttons are the tool buttons, and each one's size hint must fit its laid-out
    // width.
    QVERIFY2(widget->sizeHint().width() <= geometry.width(), qPrintable(caption));
  }
}

void WindowLayout::hintsAndCheckStates() {
  WindowHarness w;
  QCOMPARE(w.edit("EXPix")->toolTip(), kPixHint);
  QCOMPARE(w.edit("EYPix")->toolTip(), kPixHint);
  QCOMPARE(w.edit("EXDiv")->toolTip(), kDivHint);
  QCOMPARE(w.edit("EYDiv")->toolTip(), kDivHint);
  QCOMPARE(w.edit("EXUnit")->toolTip(), QStringLiteral("X-axis units"));
  QCOMPARE(w.edit("EYUnit")->toolTip(), QStringLiteral("Y-axis units"));
  QVERIFY(!w.checkBox("CheckBox2")->isChecked());
  QVERIFY(w.checkBox("CheckBox1")->isChecked());
  // All four speed buttons are flat and never take focus, which keeps them out of the tab order
  // below.
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
    QVERIFY(w.button(name)->autoRaise());
    QCOMPARE(w.button(name)->focusPolicy(), Qt::NoFocus);
  }
  // The buttons with a key name it.
  QCOMPARE(w.button("SpeedButton1")->toolTip(), QStringLiteral("Load a picture (Ctrl+O)"));
  QCOMPARE(w.button("SpeedButton2")->toolTip(),
           QStringLiteral("Save the coordinates and the picture (Ctrl+S)"));
  QCOMPARE(w.button("SpeedButton3")->toolTip(), QStringLiteral("Exit (Ctrl+Q)"));
  QCOMPARE(w.button("SpeedButton4")->toolTip(), QString());
}

void WindowLayout::tabOrder() {
  WindowHarness w;
  // The window must be active before focus moves; it starts on ListBox1.
  QApplication::setActiveWindow(&w.form());
  QVERIFY(QTest::qWaitForWindowActive(&w.form()));
  QCOMPARE(QApplication::focusWidget(), w.listBox1());
  QStringList order;
  // Nine Tabs: eight other stops, then back to ListBox1, which shows the order closes into a
  // cycle.
  for (int i = 0; i < 9; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(order, QStringList({"EXDiv", "EYDiv", "EXUnit", "EYUnit", "EXPix", "EYPix", "CheckBox1",
                               "CheckBox2", "ListBox1"}));
}

void WindowLayout::titleSizeAndFont() {
  WindowHarness w;
  QCOMPARE(w.form().objectName(), QStringLiteral("Form1"));
  QCOMPARE(w.form().windowTitle(), QStringLiteral("Zelm 1.0"));
  QCOMPARE(w.form().size(), QSize(792, 523));
  QCOMPARE(w.form().font().family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(w.form().font().pixelSize(), 11);
  // The face that stands in for it, the same as the annotation labels'.
  QCOMPARE(QFontInfo(w.form().font()).family(), LabelFontSubstitute());
  QCOMPARE(QFontInfo(w.label("Label1")->font()).family(), LabelFontSubstitute());
}

void WindowLayout::menus() {
  WindowHarness w;
  auto* list = w.form().findChild<QMenu*>(QStringLiteral("PopupMenu1"));
  auto* view = w.form().findChild<QMenu*>(QStringLiteral("PopupMenu2"));
  QVERIFY(list && view);
  // Each menu: its items' names and texts in order, separators unnamed and empty.
  const auto items = [](const QMenu* menu) {
    QStringList names;
    for (const QAction* action : menu->actions())
      names << (action->menu() ? action->menu()->objectName() : action->objectName()) +
                   QStringLiteral(": ") + action->text();
    return names;
  };
  QCOMPARE(items(list), QStringList({
                            QStringLiteral("Delete1: Delete"),
                            QStringLiteral("Copy1: Copy"),
                            QStringLiteral(": "),
                            QStringLiteral("Undo1: &Undo"),
                            QStringLiteral("Redo1: &Redo"),
                            QStringLiteral(": "),
                            QStringLiteral("UnlimitedPoints1: Unlimited &points"),
                            QStringLiteral(": "),
                            QStringLiteral("NewCurve1: &New curve..."),
                            QStringLiteral("Curves1: &Curves"),
                            QStringLiteral("RenameCurve1: Rena&me curve..."),
                            QStringLiteral("RemoveCurve1: Remo&ve curve"),
                        }));
  QCOMPARE(items(view),
           QStringList({QStringLiteral("COLOR1: COLOR"), QStringLiteral("FONT1: FONT"),
                        QStringLiteral(": "), QStringLiteral("XValueHere1: &X value here..."),
                        QStringLiteral("YValueHere1: &Y value here..."),
                        QStringLiteral("BothValuesHere1: &Both values here..."),
                        QStringLiteral("ForgetAxisValues1: &Forget axis values"),
                        QStringLiteral("RemoveAxisValue1: Remove this axis &value"),
                        QStringLiteral(": "), QStringLiteral("ExtractCurve1: &Extract this curve"),
                        QStringLiteral("ExtractMarkers1: Extract these &markers"),
                        QStringLiteral("SnapToCurve1: S&nap to curve"), QStringLiteral(": "),
                        QStringLiteral("Undo2: &Undo"), QStringLiteral("Redo2: &Redo")}));
  // Nothing to undo or redo yet, the limit on, one curve that cannot be removed.
  for (const char* name : {"Undo1", "Redo1", "Undo2", "Redo2", "RemoveCurve1"})
    QVERIFY2(!w.form().findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
  auto* unlimited = w.form().findChild<QAction*>(QStringLiteral("UnlimitedPoints1"));
  QVERIFY(unlimited->isCheckable() && !unlimited->isChecked());
  // The Curves submenu lists the one curve, checked.
  const auto* curves = w.form().findChild<QMenu*>(QStringLiteral("Curves1"));
  QCOMPARE(items(curves), QStringList({QStringLiteral("Curve1: Curve 1")}));
  QVERIFY(curves->actions()[0]->isChecked());
  // No two items of a menu share a mnemonic.
  for (const QMenu* menu : {list, view}) {
    QSet<QChar> mnemonics;
    for (const QAction* action : menu->actions()) {
      const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
      if (amp < 0) continue;
      const QChar key = action->text().at(amp + 1).toLower();
      QVERIFY2(!mnemonics.contains(key), qPrintable(action->text()));
      mnemonics.insert(key);
    }
  }
}

void WindowLayout::startState() {
  WindowHarness w;
  // At start the scale factors and divisions are 1, the units empty, ScaleX 0 with no picture, and
  // the pen colour 0.
  const DigitizerState& s = w.state();
  QCOMPARE(s.XDiv, 1.0);
  QCOMPARE(s.XPix, 1.0);
  QCOMPARE(s.YDiv, 1.0);
  QCOMPARE(s.YPix, 1.0);
  QCOMPARE(s.XUnit, std::string());
  QCOMPARE(s.YUnit, std::string());
  QCOMPARE(s.ScaleX, 0.0);
  QCOMPARE(s.PenColor, Color{0});
  QVERIFY(!w.image1()->isEnabled());
  QCOMPARE(w.listBox1()->count(), 0);
  // Start-up drew nothing and showed nothing.
  QVERIFY(w.dialogs().calls.isEmpty());
  QCOMPARE(w.form().picture().width(), 0);
  // The scroll box shows the whole view and needs no scrolling.
  auto* scrollBox = w.form().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
  // The viewport is 4 pixels smaller each way than the 633 x 489 scroll box, and just large enough
  // for the view.
  QCOMPARE(scrollBox->viewport()->size(), QSize(629, 485));
  // The label font colour starts red.
  QCOMPARE(w.form().FontColor(), MakeColor(255, 0, 0));
}

QTEST_MAIN(WindowLayout)
#include "tst_window_layout.moc"
