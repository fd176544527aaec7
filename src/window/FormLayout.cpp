// The main window's layout: a table of its controls, made by one loop in the table's order,
// which is also the order they lie in, one above the other.
#include <type_traits>
#include <variant>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRect>
#include <QScrollArea>
#include <QToolButton>

#include "window/CoordinateListBox.h"
#include "window/PictureView.h"
#include "window/UMain.h"

namespace zelm {

// Each kind selects one branch of placeControl and must be paired with a slot whose widget type
// matches what that branch creates, or the assertion in buildLayout fires.
enum class ControlKind {
  Panel,
  ScrollBox,
  /// The picture view, shown by the scroll box given as its parent.
  PictureView,
  ListBox,
  /// A bevel drawn as a separator line.
  Separator,
  /// A bevel drawn as a sunken frame round a label.
  LabelFrame,
  Label,
  Edit,
  SpeedButton,
  CheckBox,
};

enum class Checked { No, Yes };

/// Where the window keeps a control.
using ControlSlot = std::variant<QFrame**, QScrollArea**, PictureView**, CoordinateListBox**,
                                 QLabel**, QLineEdit**, QToolButton**, QCheckBox**>;

/// One control of the layout: what it is, its name, its parent's name, where it lies, its
/// caption or text and its hint, and for a check box whether it starts checked.
struct LayoutControl {
  ControlKind kind;
  // Address of the window's member pointer; buildLayout stores the new widget into it after a
  // checked cast.
  ControlSlot slot;
  const char* name;
  // Object name of the parent: the window's own name means the window itself, and any other name
  // is looked up among widgets already made, so a parent must come earlier in the table.
  const char* parent;
  // Position and size in the parent's coordinates; a label's width is replaced by its caption's
  // width when the caption is set.
  QRect geometry;
  // Caption of a label, button or check box, or the starting text of an edit field.
  QString text{};
  // Tooltip; only edit fields use it.
  QString hint{};
  // Read only for check boxes.
  Checked checked = Checked::No;
};

namespace {

const QString kPixHint =
    QStringLiteral("How many pixels would be equal to a unit count eneted in next field");
const QString kDivHint = QStringLiteral("Unit count equal to pixels count entered in field before");

// Creates the widget on its parent with the table's name and a fixed geometry; no layout manager
// is involved, so the rectangle stays until code moves it.
template <typename Widget>
Widget* place(QWidget* parent, const LayoutControl& control) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(control.name));
  widget->setGeometry(control.geometry);
  return widget;
}

QFrame* placeBevel(QWidget* parent, const LayoutControl& control, QFrame::Shape shape) {
  auto* bevel = place<QFrame>(parent, control);
  bevel->setFrameShape(shape);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setLineWidth(1);
  // Clicks on a bevel pass to whatever lies under it instead of stopping at the frame.
  bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
  return bevel;
}

}  // namespace

// Builds the window in an order that must be kept: the table's controls, then the menus, then the
// tab order, which needs the widgets to exist; setUpView runs last.
void TForm1::buildLayout() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kTitle);
  QFont font(QStringLiteral("MS Sans Serif"));
  // A fixed 11-pixel font, so that the captions fit the table's pixel rectangles.
  font.setPixelSize(11);
  setFont(font);
  // 800 x 550 with the frame of the window: the client area is 792 x 523.
  move(195, 122);
  // Every rectangle in the table assumes this client size of 792 x 523.
  resize(792, 523);

  using enum ControlKind;
  // Order matters twice: parents precede their children, and among siblings a later control is
  // stacked above an earlier one.
  const LayoutControl controls[] = {
      {Panel, &Panel1, "Panel1", "Form1", {8, 8, 777, 510}},
      {ScrollBox, &ScrollBox1, "ScrollBox1", "Panel1", {8, 8, 633, 489}},
      {PictureView, &Image1, "Image1", "ScrollBox1", {-2, 0, 631, 485}},
      {ListBox, &ListBox1, "ListBox1", "Panel1", {648, 8, 121, 177}},
      // Bevels first, so that the labels they frame lie above them.
      {Separator, &Bevel1, "Bevel1", "Panel1", {648, 193, 121, 2}},
      {LabelFrame, &Bevel2, "Bevel2", "Panel1", {704, 200, 58, 17}},
      {LabelFrame, &Bevel3, "Bevel3", "Panel1", {704, 216, 58, 17}},
      {LabelFrame, &Bevel4, "Bevel4", "Panel1", {704, 232, 58, 17}},
      {Separator, &Bevel7, "Bevel7", "Panel1", {648, 255, 121, 2}},
      {Separator, &Bevel5, "Bevel5", "Panel1", {648, 295, 121, 2}},
      {Separator, &Bevel6, "Bevel6", "Panel1", {648, 417, 121, 2}},
      {Label, &Label1, "Label1", "Panel1", {656, 200, 31, 13}, QStringLiteral("Width:")},
      {Label, &Label2, "Label2", "Panel1", {656, 216, 34, 13}, QStringLiteral("Height:")},
      {Label, &Label3, "Label3", "Panel1", {656, 232, 30, 13}, QStringLiteral("Scale:")},
      {Label, &LWidth, "LWidth", "Panel1", {706, 202, 6, 13}, QStringLiteral("?")},
      {Label, &LHeight, "LHeight", "Panel1", {706, 218, 6, 13}, QStringLiteral("?")},
      {Label, &LScale, "LScale", "Panel1", {706, 234, 6, 13}, QStringLiteral("?")},
      {CheckBox,
       &CheckBox2,
       "CheckBox2",
       "Panel1",
       {654, 259, 112, 17},
       QStringLiteral("Round coordinates")},
      {CheckBox,
       &CheckBox1,
       "CheckBox1",
       "Panel1",
       {654, 274, 92, 17},
       QStringLiteral("Stretch image"),
       QString(),
       Checked::Yes},
      {Label, &Label4, "Label4", "Panel1", {657, 301, 31, 13}, QStringLiteral("X DIV:")},
      {Edit, &EXPix, "EXPix", "Panel1", {663, 318, 25, 21}, QStringLiteral("1"), kPixHint},
      {Label, &Label6, "Label6", "Panel1", {692, 321, 6, 13}, QStringLiteral("=")},
      {Edit, &EXDiv, "EXDiv", "Panel1", {703, 318, 34, 21}, QStringLiteral("1"), kDivHint},
      {Edit,
       &EXUnit,
       "EXUnit",
       "Panel1",
       {735, 318, 25, 21},
       QString(),
       QStringLiteral("X-axis units")},
      {Label, &Label5, "Label5", "Panel1", {657, 344, 31, 13}, QStringLiteral("Y DIV:")},
      {Edit, &EYPix, "EYPix", "Panel1", {663, 361, 25, 21}, QStringLiteral("1"), kPixHint},
      {Label, &Label7, "Label7", "Panel1", {692, 364, 6, 13}, QStringLiteral("=")},
      {Edit, &EYDiv, "EYDiv", "Panel1", {704, 361, 33, 21}, QStringLiteral("1"), kDivHint},
      {Edit,
       &EYUnit,
       "EYUnit",
       "Panel1",
       {735, 361, 25, 21},
       QString(),
       QStringLiteral("Y-axis units")},
      {SpeedButton,
       &SpeedButton4,
       "SpeedButton4",
       "Panel1",
       {656, 388, 105, 22},
       QStringLiteral("SET")},
      {SpeedButton,
       &SpeedButton1,
       "SpeedButton1",
       "Panel1",
       {656, 426, 105, 24},
       QStringLiteral("LOAD")},
      {SpeedButton,
       &SpeedButton2,
       "SpeedButton2",
       "Panel1",
       {656, 449, 105, 24},
       QStringLiteral("SAVE")},
      {SpeedButton,
       &SpeedButton3,
       "SpeedButton3",
       "Panel1",
       {656, 472, 105, 25},
       QStringLiteral("EXIT")},
  };
  for (const LayoutControl& control : controls) {
    // The window itself is matched by name because findChild searches only its descendants.
    QWidget* parent = objectName() == QLatin1String(control.parent)
                          ? this
                          : findChild<QWidget*>(QLatin1String(control.parent));
    QWidget* widget = placeControl(control, parent);
    // The lambda's pointer type comes from the slot's variant alternative; qobject_cast gives null
    // when the widget is not of that type, which Q_ASSERT catches in debug builds. Panels and
    // bevels share the QFrame** alternative.
    std::visit(
        [widget](auto** slot) {
          *slot = qobject_cast<std::remove_pointer_t<decltype(slot)>>(widget);
          Q_ASSERT(*slot);
        },
        control.slot);
  }

  buildMenus();

  // The tab order: the list, the unit counts, the units, the pixel counts, the scroll box, then
  // the check boxes. The speed buttons take no focus.
  QWidget* order[] = {ListBox1, EXDiv, EYDiv,      EXUnit,    EYUnit,
                      EXPix,    EYPix, ScrollBox1, CheckBox1, CheckBox2};
  // Chains neighbouring pairs: 10 widgets give 9 setTabOrder calls, from the list through to
  // CheckBox2.
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
  // Keyboard focus starts in the coordinate list.
  ListBox1->setFocus();
  setUpView();
}

QWidget* TForm1::placeControl(const LayoutControl& control, QWidget* parent) {
  switch (control.kind) {
    case ControlKind::Panel: {
      auto* panel = place<QFrame>(parent, control);
      panel->setFrameShape(QFrame::Panel);
      panel->setFrameShadow(QFrame::Raised);
      panel->setLineWidth(1);
      return panel;
    }
    case ControlKind::ScrollBox: {
      auto* box = place<QScrollArea>(parent, control);
      box->setFrameShape(QFrame::WinPanel);
      box->setFrameShadow(QFrame::Sunken);
      box->setFocusPolicy(Qt::NoFocus);
      // The client keeps the size it is given instead of following the viewport, so the box
      // scrolls when the view is larger than it.
      box->setWidgetResizable(false);
      box->viewport()->setBackgroundRole(QPalette::Window);
      return box;
    }
    case ControlKind::PictureView: {
      // The view lies on the scroll box's client, which the box scrolls over.
      auto* box = qobject_cast<QScrollArea*>(parent);
      // Created without a parent; setWidget below makes the scroll box its owner.
      m_scrollBoxClient = new QWidget;
      m_scrollBoxClient->setObjectName(box->objectName() + QStringLiteral("Client"));
      // Image1 is set here rather than waiting for the slot, and buildLayout later stores the same
      // pointer into it again.
      Image1 = new PictureView(*box, m_scrollBoxClient);
      // A click on the picture takes the keyboard from a text field, so that Ctrl+Z after a
      // pick undoes the pick, not the typing in the last scale field.
      Image1->setFocusPolicy(Qt::ClickFocus);
      Image1->setObjectName(QLatin1String(control.name));
      Image1->setPicture(&m_picture);
      Image1->move(control.geometry.topLeft());
      box->setWidget(m_scrollBoxClient);
      // Sized only after the box owns the client, starting at the table's 631 x 485.
      sizeImage1(control.geometry.width(), control.geometry.height());
      // Stays disabled until a picture is shown; StartOnPicture enables it.
      Image1->setEnabled(false);
      return Image1;
    }
    case ControlKind::ListBox: {
      auto* list = place<CoordinateListBox>(parent, control);
      list->setFrameShape(QFrame::WinPanel);
      list->setFrameShadow(QFrame::Sunken);
      return list;
    }
    // Separators are 2 pixels high, so an HLine frame shows as one sunken line.
    case ControlKind::Separator:
      return placeBevel(parent, control, QFrame::HLine);
    case ControlKind::LabelFrame:
      return placeBevel(parent, control, QFrame::Panel);
    case ControlKind::Label: {
      auto* label = place<QLabel>(parent, control);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      setLabelCaption(label, control.text);
      return label;
    }
    case ControlKind::Edit: {
      auto* edit = place<QLineEdit>(parent, control);
      edit->setText(control.text);
      edit->setToolTip(control.hint);
      return edit;
    }
    case ControlKind::SpeedButton: {
      auto* button = place<QToolButton>(parent, control);
      button->setText(control.text);
      button->setAutoRaise(true);
      button->setFocusPolicy(Qt::NoFocus);
      return button;
    }
    case ControlKind::CheckBox: {
      auto* box = place<QCheckBox>(parent, control);
      box->setText(control.text);
      box->setChecked(control.checked == Checked::Yes);
      return box;
    }
  }
  // Every enumerator returns above; the return only satisfies compilers for a value outside the
  // enum.
  Q_UNREACHABLE();
  return nullptr;
}

// Creates the two context menus and stores each action in the window's members; the object names
// equal the member names, so findChild can reach them.
void TForm1::buildMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"));
  Delete1->setObjectName(QStringLiteral("Delete1"));
  Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
  Copy1->setObjectName(QStringLiteral("Copy1"));
  PopupMenu1->addSeparator();
  // Items with a mnemonic go through this helper; Latin-1 suffices for their fixed ASCII texts.
  const auto addItem = [](QMenu* menu, const char* text, const char* name) {
    QAction* item = menu->addAction(QString::fromLatin1(text));
    item->setObjectName(QString::fromLatin1(name));
    return item;
  };
  // Undo and Redo appear in both menus as separate actions, Undo1/Redo1 here and Undo2/Redo2
  // below, so each needs its own connection.
  Undo1 = addItem(PopupMenu1, "&Undo", "Undo1");
  Redo1 = addItem(PopupMenu1, "&Redo", "Redo1");
  PopupMenu1->addSeparator();
  UnlimitedPoints1 = addItem(PopupMenu1, "Unlimited &points", "UnlimitedPoints1");
  // Checkable items start unchecked.
  UnlimitedPoints1->setCheckable(true);
  PopupMenu1->addSeparator();
  NewCurve1 = addItem(PopupMenu1, "&New curve...", "NewCurve1");
  // Curves1 is a submenu, created empty here.
  Curves1 = PopupMenu1->addMenu(QStringLiteral("&Curves"));
  Curves1->setObjectName(QStringLiteral("Curves1"));
  RenameCurve1 = addItem(PopupMenu1, "Rena&me curve...", "RenameCurve1");
  RemoveCurve1 = addItem(PopupMenu1, "Remo&ve curve", "RemoveCurve1");
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  COLOR1 = PopupMenu2->addAction(QStringLiteral("COLOR"));
  COLOR1->setObjectName(QStringLiteral("COLOR1"));
  FONT1 = PopupMenu2->addAction(QStringLiteral("FONT"));
  FONT1->setObjectName(QStringLiteral("FONT1"));
  PopupMenu2->addSeparator();
  XValueHere1 = addItem(PopupMenu2, "&X value here...", "XValueHere1");
  YValueHere1 = addItem(PopupMenu2, "&Y value here...", "YValueHere1");
  BothValuesHere1 = addItem(PopupMenu2, "&Both values here...", "BothValuesHere1");
  ForgetAxisValues1 = addItem(PopupMenu2, "&Forget axis values", "ForgetAxisValues1");
  RemoveAxisValue1 = addItem(PopupMenu2, "Remove this axis &value", "RemoveAxisValue1");
  PopupMenu2->addSeparator();
  ExtractCurve1 = addItem(PopupMenu2, "&Extract this curve", "ExtractCurve1");
  ExtractMarkers1 = addItem(PopupMenu2, "Extract these &markers", "ExtractMarkers1");
  SnapToCurve1 = addItem(PopupMenu2, "S&nap to curve", "SnapToCurve1");
  SnapToCurve1->setCheckable(true);
  PopupMenu2->addSeparator();
  Undo2 = addItem(PopupMenu2, "&Undo", "Undo2");
  Redo2 = addItem(PopupMenu2, "&Redo", "Redo2");
}

void TForm1::setLabelCaption(QLabel* label, const QString& caption) {
  // Labels size themselves to their caption.
  label->setText(caption);
  // The width follows the caption's size hint, so table widths such as 6 for "?" are only starting
  // values; the height stays 13.
  label->resize(label->sizeHint().width(), 13);
}

}  // namespace zelm
