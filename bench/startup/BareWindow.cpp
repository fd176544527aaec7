// The bare window of the start-up benchmark: Zelm's window built from plain Qt widgets, every
// control at its place with its caption, hint and font, and nothing behind them (no model, no
// picture, no dialogs, no handlers). Zelm's start-up is measured against this one.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

namespace {

// Creates a widget of the given type as a child of parent at a fixed geometry and returns it
// typed, so callers can set more properties on it; the parent owns it through Qt's parent-child
// ownership, so nothing here deletes it.
template <typename Widget>
Widget* place(QWidget* parent, int x, int y, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setGeometry(x, y, width, height);
  return widget;
}

// A sunken frame used as a separator or a box: with HLine and a height of 2, as in 121 x 2 at
// (648, 193), it draws a horizontal rule.
void bevel(QWidget* parent, int x, int y, int width, int height, QFrame::Shape shape) {
  auto* frame = place<QFrame>(parent, x, y, width, height);
  frame->setFrameShape(shape);
  frame->setFrameShadow(QFrame::Sunken);
}

void label(QWidget* parent, int x, int y, const QString& caption) {
  // The width of 6 is only a start: once the caption is set, the label is resized to its size
  // hint, so it is exactly as wide as its text in the inherited font.
  auto* l = place<QLabel>(parent, x, y, 6, 13);
  l->setText(caption);
  // This must follow setText, because the size hint depends on the text; the height stays at 13.
  l->resize(l->sizeHint().width(), 13);
}

void edit(QWidget* parent, int x, int y, int width, const QString& text, const QString& hint) {
  auto* e = place<QLineEdit>(parent, x, y, width, 21);
  e->setText(text);
  e->setToolTip(hint);
}

void button(QWidget* parent, int y, int height, const QString& caption) {
  // Every button sits in the same column, x 656 and 105 wide, so only y and height vary; flat and
  // without focus, a click leaves the keyboard focus where it was.
  auto* b = place<QToolButton>(parent, 656, y, 105, height);
  b->setText(caption);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
}

void checkBox(QWidget* parent, int y, int width, const QString& caption, bool checked) {
  // Check boxes share x 654 and a height of 17; only y, width, caption and state differ.
  auto* c = place<QCheckBox>(parent, 654, y, width, 17);
  c->setText(caption);
  c->setChecked(checked);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The substitution is inserted before any font is resolved, so the family asked for below falls
  // back to Liberation Sans where it is not installed.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Zelm 1.0"));
  QFont font(QStringLiteral("MS Sans Serif"));
  // A pixel size rather than a point size keeps caption widths, and so the label sizes,
  // independent of the screen's DPI.
  font.setPixelSize(11);
  // The window's font is set before any child exists, so every size hint below is measured in it.
  window.setFont(font);
  window.move(195, 122);
  window.resize(792, 523);

  auto* panel = place<QFrame>(&window, 8, 8, 777, 510);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);

  auto* scrollBox = place<QScrollArea>(panel, 8, 8, 633, 489);
  scrollBox->setFrameShape(QFrame::WinPanel);
  scrollBox->setFrameShadow(QFrame::Sunken);
  // The client starts without a parent; setWidget below reparents it into the scroll area, which
  // then owns it.
  auto* client = new QWidget;
  auto* image = new QWidget(client);
  // The disabled image widget marks where the picture goes, two pixels left of the client and
  // wider than it (631 against 629).
  image->setGeometry(-2, 0, 631, 485);
  image->setEnabled(false);
  client->resize(629, 485);
  scrollBox->setWidget(client);

  auto* list = place<QListWidget>(panel, 648, 8, 121, 177);
  list->setFrameShape(QFrame::WinPanel);
  list->setFrameShadow(QFrame::Sunken);

  bevel(panel, 648, 193, 121, 2, QFrame::HLine);
  bevel(panel, 704, 200, 58, 17, QFrame::Panel);
  bevel(panel, 704, 216, 58, 17, QFrame::Panel);
  bevel(panel, 704, 232, 58, 17, QFrame::Panel);
  bevel(panel, 648, 255, 121, 2, QFrame::HLine);
  bevel(panel, 648, 295, 121, 2, QFrame::HLine);
  bevel(panel, 648, 417, 121, 2, QFrame::HLine);
  label(panel, 656, 200, QStringLiteral("Width:"));
  label(panel, 656, 216, QStringLiteral("Height:"));
  label(panel, 656, 232, QStringLiteral("Scale:"));
  label(panel, 706, 202, QStringLiteral("?"));
  label(panel, 706, 218, QStringLiteral("?"));
  label(panel, 706, 234, QStringLiteral("?"));
  checkBox(panel, 259, 112, QStringLiteral("Round coordinates"), false);
  checkBox(panel, 274, 92, QStringLiteral("Stretch image"), true);

  const QString pixHint =
      QStringLiteral("How many pixels would be equal to a unit count eneted in next field");
  const QString divHint =
      QStringLiteral("Unit count equal to pixels count entered in field before");
  label(panel, 657, 301, QStringLiteral("X DIV:"));
  edit(panel, 663, 318, 25, QStringLiteral("1"), pixHint);
  label(panel, 692, 321, QStringLiteral("="));
  edit(panel, 703, 318, 34, QStringLiteral("1"), divHint);
  edit(panel, 735, 318, 25, QString(), QStringLiteral("X-axis units"));
  label(panel, 657, 344, QStringLiteral("Y DIV:"));
  edit(panel, 663, 361, 25, QStringLiteral("1"), pixHint);
  label(panel, 692, 364, QStringLiteral("="));
  edit(panel, 704, 361, 33, QStringLiteral("1"), divHint);
  edit(panel, 735, 361, 25, QString(), QStringLiteral("Y-axis units"));

  button(panel, 388, 22, QStringLiteral("SET"));
  button(panel, 426, 24, QStringLiteral("LOAD"));
  button(panel, 449, 24, QStringLiteral("SAVE"));
  button(panel, 472, 25, QStringLiteral("EXIT"));

  auto* listMenu = new QMenu(&window);
  listMenu->addAction(QStringLiteral("Delete"));
  auto* imageMenu = new QMenu(&window);
  imageMenu->addAction(QStringLiteral("COLOR"));
  imageMenu->addAction(QStringLiteral("FONT"));

  // Focus is given before show, so the list holds the keyboard focus when the window first
  // appears.
  list->setFocus();
  window.show();
  return QApplication::exec();
}
