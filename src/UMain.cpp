#include "UMain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <span>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "picture/Canvas.h"
#include "picture/FontSetup.h"
#include "picture/PictureKinds.h"
#include "runtime/Error.h"
#include "runtime/IntText.h"
#include "runtime/NumberText.h"
#include "runtime/Rounding.h"
#include "window/CommandKeys.h"
#include "window/CoordinateListBox.h"
#include "window/GrowingLayout.h"
#include "window/Loupe.h"
#include "window/PictureSources.h"
#include "window/PictureView.h"
#include "window/PointsClipboard.h"
#include "window/QtDialogs.h"

namespace zelm {

namespace {

const QString kTitle = QStringLiteral("Zelm 1.0");

const QString kPixHint =
    QStringLiteral("How many pixels would be equal to a unit count eneted in next field");
const QString kDivHint = QStringLiteral("Unit count equal to pixels count entered in field before");

// The picture dialogs offer every kind of the picture layer's table, the Windows bitmap first.
const FileDialogSettings kLoadImage{QStringLiteral("Load image..."),
                                    QString::fromStdString(OpenPictureFilter()), QString()};
const FileDialogSettings kSaveCoordinates{QStringLiteral("Save coordinates as..."),
                                          QStringLiteral("Text files (*.txt)|*.txt|"
                                                         "CSV file (*.csv)|*.csv"),
                                          QStringLiteral("*.txt")};
const FileDialogSettings kSaveImage{QStringLiteral("Save image as..."),
                                    QString::fromStdString(SavePictureFilter()),
                                    QStringLiteral("*.bmp")};

std::string toStd(const QString& text) {
  return text.toStdString();
}
QString fromStd(const std::string& text) {
  return QString::fromStdString(text);
}

Color toColor(const QColor& color) {
  return MakeColor(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                   static_cast<std::uint8_t>(color.blue()));
}

MouseButton toMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::Left;
  }
}

/// The name without its last four characters; a shorter name becomes empty.
QString withoutLastFour(const QString& name) {
  std::u32string characters = name.toStdU32String();
  characters.resize(characters.size() > 4 ? characters.size() - 4 : 0);
  return QString::fromStdU32String(characters);
}

/// The busy cursor for as long as it lives; it never stays up over a dialog or an error box,
/// since it is gone once the work it covers ends, also by an error.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

/// The locale as QLocale::system() reads it on this system. Qt reads it once and keeps it, so a
/// change announced later is read afresh in the same order: LC_ALL, LC_NUMERIC, LANG.
QLocale currentSystemLocale() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const QByteArray name = qgetenv(variable);
    if (!name.isEmpty()) return QLocale(QString::fromLatin1(name));
  }
  return QLocale::c();
#else
  return QLocale::system();
#endif
}

template <typename Widget>
Widget* place(QWidget* parent, const char* name, int x, int y, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

QFrame* placeBevel(QWidget* parent, const char* name, int x, int y, int width, int height,
                   QFrame::Shape shape) {
  auto* bevel = place<QFrame>(parent, name, x, y, width, height);
  bevel->setFrameShape(shape);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setLineWidth(1);
  bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
  return bevel;
}

QLabel* placeLabel(QWidget* parent, const char* name, int x, int y, int width, int height,
                   const QString& caption) {
  auto* label = place<QLabel>(parent, name, x, y, width, height);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  label->setText(caption);
  return label;
}

QLineEdit* placeEdit(QWidget* parent, const char* name, int x, int y, int width, int height,
                     const QString& text, const QString& hint) {
  auto* edit = place<QLineEdit>(parent, name, x, y, width, height);
  edit->setText(text);
  edit->setToolTip(hint);
  return edit;
}

QToolButton* placeSpeedButton(QWidget* parent, const char* name, int x, int y, int width,
                              int height, const QString& caption) {
  auto* button = place<QToolButton>(parent, name, x, y, width, height);
  button->setText(caption);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QCheckBox* placeCheckBox(QWidget* parent, const char* name, int x, int y, int width, int height,
                         const QString& caption, bool checked) {
  auto* box = place<QCheckBox>(parent, name, x, y, width, height);
  box->setText(caption);
  box->setChecked(checked);
  return box;
}

}  // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QWidget(parent),
      m_picture([](Bitmap& bitmap) -> std::unique_ptr<DrawingSurface> {
        // A fresh surface writes text in the window-text colour until it is told otherwise.
        return std::make_unique<Canvas>(
            bitmap, toColor(QGuiApplication::palette().color(QPalette::WindowText)));
      }),
      m_dialogs(std::move(dialogs)) {
  if (!m_dialogs) m_dialogs = std::make_unique<QtDialogs>(this);
  InstallFontSubstitution();
  m_fontDialogFont = QFont(QStringLiteral("Arial"));
  m_fontDialogFont.setPointSize(10);
  buildLayout();
  connectHandlers();
  setAcceptDrops(true);
  readDecimalSeparator(true);
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildLayout() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kTitle);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  // 800 x 550 with the frame of the window: the client area is 792 x 523.
  move(195, 122);
  resize(792, 523);

  Panel1 = place<QFrame>(this, "Panel1", 8, 8, 777, 510);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setLineWidth(1);

  ScrollBox1 = place<QScrollArea>(Panel1, "ScrollBox1", 8, 8, 633, 489);
  ScrollBox1->setFrameShape(QFrame::WinPanel);
  ScrollBox1->setFrameShadow(QFrame::Sunken);
  ScrollBox1->setFocusPolicy(Qt::NoFocus);
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->viewport()->setBackgroundRole(QPalette::Window);
  m_scrollBoxClient = new QWidget;
  m_scrollBoxClient->setObjectName(QStringLiteral("ScrollBox1Client"));
  Image1 = new PictureView(*ScrollBox1, m_scrollBoxClient);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPicture(&m_picture);
  Image1->move(-2, 0);
  ScrollBox1->setWidget(m_scrollBoxClient);
  sizeImage1(631, 485);
  Image1->setEnabled(false);

  ListBox1 = place<CoordinateListBox>(Panel1, "ListBox1", 648, 8, 121, 177);
  ListBox1->setFrameShape(QFrame::WinPanel);
  ListBox1->setFrameShadow(QFrame::Sunken);

  // Bevels first, so that the labels they frame lie above them.
  Bevel1 = placeBevel(Panel1, "Bevel1", 648, 193, 121, 2, QFrame::HLine);
  Bevel2 = placeBevel(Panel1, "Bevel2", 704, 200, 58, 17, QFrame::Panel);
  Bevel3 = placeBevel(Panel1, "Bevel3", 704, 216, 58, 17, QFrame::Panel);
  Bevel4 = placeBevel(Panel1, "Bevel4", 704, 232, 58, 17, QFrame::Panel);
  Bevel7 = placeBevel(Panel1, "Bevel7", 648, 255, 121, 2, QFrame::HLine);
  Bevel5 = placeBevel(Panel1, "Bevel5", 648, 295, 121, 2, QFrame::HLine);
  Bevel6 = placeBevel(Panel1, "Bevel6", 648, 417, 121, 2, QFrame::HLine);

  Label1 = placeLabel(Panel1, "Label1", 656, 200, 31, 13, QStringLiteral("Width:"));
  Label2 = placeLabel(Panel1, "Label2", 656, 216, 34, 13, QStringLiteral("Height:"));
  Label3 = placeLabel(Panel1, "Label3", 656, 232, 30, 13, QStringLiteral("Scale:"));
  LWidth = placeLabel(Panel1, "LWidth", 706, 202, 6, 13, QStringLiteral("?"));
  LHeight = placeLabel(Panel1, "LHeight", 706, 218, 6, 13, QStringLiteral("?"));
  LScale = placeLabel(Panel1, "LScale", 706, 234, 6, 13, QStringLiteral("?"));
  for (QLabel* label : {Label1, Label2, Label3, LWidth, LHeight, LScale})
    setLabelCaption(label, label->text());

  CheckBox2 = placeCheckBox(Panel1, "CheckBox2", 654, 259, 112, 17,
                            QStringLiteral("Round coordinates"), false);
  CheckBox1 =
      placeCheckBox(Panel1, "CheckBox1", 654, 274, 92, 17, QStringLiteral("Stretch image"), true);

  Label4 = placeLabel(Panel1, "Label4", 657, 301, 31, 13, QStringLiteral("X DIV:"));
  EXPix = placeEdit(Panel1, "EXPix", 663, 318, 25, 21, QStringLiteral("1"), kPixHint);
  Label6 = placeLabel(Panel1, "Label6", 692, 321, 6, 13, QStringLiteral("="));
  EXDiv = placeEdit(Panel1, "EXDiv", 703, 318, 34, 21, QStringLiteral("1"), kDivHint);
  EXUnit = placeEdit(Panel1, "EXUnit", 735, 318, 25, 21, QString(), QStringLiteral("X-axis units"));
  Label5 = placeLabel(Panel1, "Label5", 657, 344, 31, 13, QStringLiteral("Y DIV:"));
  EYPix = placeEdit(Panel1, "EYPix", 663, 361, 25, 21, QStringLiteral("1"), kPixHint);
  Label7 = placeLabel(Panel1, "Label7", 692, 364, 6, 13, QStringLiteral("="));
  EYDiv = placeEdit(Panel1, "EYDiv", 704, 361, 33, 21, QStringLiteral("1"), kDivHint);
  EYUnit = placeEdit(Panel1, "EYUnit", 735, 361, 25, 21, QString(), QStringLiteral("Y-axis units"));
  for (QLabel* label : {Label4, Label5, Label6, Label7})
    setLabelCaption(label, label->text());

  SpeedButton4 = placeSpeedButton(Panel1, "SpeedButton4", 656, 388, 105, 22, QStringLiteral("SET"));
  SpeedButton1 =
      placeSpeedButton(Panel1, "SpeedButton1", 656, 426, 105, 24, QStringLiteral("LOAD"));
  SpeedButton2 =
      placeSpeedButton(Panel1, "SpeedButton2", 656, 449, 105, 24, QStringLiteral("SAVE"));
  SpeedButton3 =
      placeSpeedButton(Panel1, "SpeedButton3", 656, 472, 105, 25, QStringLiteral("EXIT"));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"));
  Delete1->setObjectName(QStringLiteral("Delete1"));
  Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
  Copy1->setObjectName(QStringLiteral("Copy1"));
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  COLOR1 = PopupMenu2->addAction(QStringLiteral("COLOR"));
  COLOR1->setObjectName(QStringLiteral("COLOR1"));
  FONT1 = PopupMenu2->addAction(QStringLiteral("FONT"));
  FONT1->setObjectName(QStringLiteral("FONT1"));

  // The tab order: the list, the unit counts, the units, the pixel counts, the scroll box, then
  // the check boxes. The speed buttons take no focus.
  QWidget* order[] = {ListBox1, EXDiv, EYDiv,      EXUnit,    EYUnit,
                      EXPix,    EYPix, ScrollBox1, CheckBox1, CheckBox2};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
  ListBox1->setFocus();
  setUpView();
}

void TForm1::connectHandlers() {
  connect(Image1, &PictureView::pressed, this, &TForm1::onImagePressed);
  connect(Image1, &PictureView::released, this, &TForm1::onImageReleased);
  connect(ListBox1, &CoordinateListBox::contextMenuRequested, this, &TForm1::onListContextMenu);
  connect(ListBox1, &CoordinateListBox::copyRequested, this,
          [this] { handle([this] { Copy1Click(); }); });
  connect(ListBox1, &CoordinateListBox::deleteRequested, this,
          [this] { handle([this] { Delete1Click(); }); });
  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton1Click(); }); });
  connect(SpeedButton2, &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton2Click(); }); });
  connect(SpeedButton3, &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton3Click(); }); });
  connect(SpeedButton4, &QToolButton::clicked, this,
          [this] { handle([this] { SpeedButton4Click(); }); });
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { handle([this] { CheckBox1Click(); }); });
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { handle([this] { CheckBox2Click(); }); });
  GiveCommandKey(*SpeedButton1, QKeySequence(Qt::CTRL | Qt::Key_O),
                 QStringLiteral("Load a picture"));
  GiveCommandKey(*SpeedButton2, QKeySequence(Qt::CTRL | Qt::Key_S),
                 QStringLiteral("Save the coordinates and the picture"));
  GiveCommandKey(*SpeedButton3, QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("Exit"));
  // Ctrl+V loads the clipboard's picture; a text field with the focus takes it for its text.
  auto* paste = new QShortcut(QKeySequence::Paste, this);
  connect(paste, &QShortcut::activated, this, [this] { handle([this] { PasteClick(); }); });
}

template <typename Handler>
bool TForm1::handle(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    refreshView();
    showError(error.what());
    return false;
  }
  refreshView();
  return true;
}

bool TForm1::handleAction(const std::function<void()>& handler) {
  return handle(handler);
}

void TForm1::showError(const std::string& message) {
  m_dialogs->error(kTitle, fromStd(ErrorBoxText(message)));
}

void TForm1::refreshView() {
  if (!Image1->stretch()) sizeImage1(zoomedViewSize().width(), zoomedViewSize().height());
  Image1->pictureChanged();
  updateLoupe();
}

void TForm1::sizeImage1(int width, int height) {
  Image1->resize(std::max(width, 0), std::max(height, 0));
  // The scroll box scrolls over its controls' right and bottom edges; the part of the view left
  // of the box's edge is not shown.
  m_scrollBoxClient->resize(std::max(0, Image1->x() + Image1->width()),
                            std::max(0, Image1->y() + Image1->height()));
}

void TForm1::setLabelCaption(QLabel* label, const QString& caption) {
  // Labels size themselves to their caption.
  label->setText(caption);
  label->resize(label->sizeHint().width(), 13);
}

bool TForm1::rounded() const {
  return CheckBox2->isChecked();
}

void TForm1::readDecimalSeparator(bool atStart) {
  const QLocale locale = atStart ? QLocale::system() : currentSystemLocale();
  SetDecimalSeparator(DecimalSeparatorFor(locale.decimalPoint().toStdString()));
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) readDecimalSeparator(false);
  QWidget::changeEvent(event);
}

// ---- Start-up and SET

void TForm1::FormCreate() {
  handle([this] { ApplySettings(); });
}

void TForm1::SpeedButton4Click() {
  ApplySettings();
}

void TForm1::ApplySettings() {
  // Each field is stored as soon as it is read: a bad field stops here with the earlier ones set.
  const auto scales = [this] {
    return std::array{m_state.XDiv, m_state.XPix, m_state.YDiv, m_state.YPix};
  };
  const auto before = scales();
  try {
    m_state.XDiv = ReadIntegerField(toStd(EXDiv->text()));
    m_state.XPix = ReadIntegerField(toStd(EXPix->text()));
    m_state.YDiv = ReadIntegerField(toStd(EYDiv->text()));
    m_state.YPix = ReadIntegerField(toStd(EYPix->text()));
  } catch (...) {
    // The fields read before the bad one are in force, so the list shows the points as they now
    // convert: the list, the files, Copy and the next click agree. The picture is not redrawn.
    // When the points cannot be converted the list is left empty, and the field's error is the
    // one to report.
    if (scales() != before) {
      try {
        ListPoints();
      } catch (...) {
      }
    }
    throw;
  }
  m_state.XUnit = toStd(EXUnit->text());
  m_state.YUnit = toStd(EYUnit->text());
  if (ListBox1->Count() > 0 || m_state.XAxisDrawn) Redraw();
}

// ---- The picture view's mouse

void TForm1::onImagePressed(Qt::MouseButton button, const QPoint& position) {
  if (!Image1->isEnabled()) return;
  handle([&] { Image1MouseDown(toMouseButton(button), position.x(), position.y()); });
}

void TForm1::onImageReleased(Qt::MouseButton button, const QPoint& position,
                             const QPoint& globalPos) {
  if (!Image1->isEnabled()) return;
  const bool finished =
      handle([&] { Image1MouseUp(toMouseButton(button), position.x(), position.y()); });
  // The view's context menu follows every right release that ended without an error.
  if (button != Qt::RightButton || !finished || !Image1->isEnabled()) return;
  QAction* chosen = m_dialogs->popupMenu(*PopupMenu2, globalPos);
  if (chosen == COLOR1) handle([this] { COLOR1Click(); });
  if (chosen == FONT1) handle([this] { FONT1Click(); });
}

void TForm1::Image1MouseDown(MouseButton button, int x, int y) {
  Press(m_state, button, x, y);
}

void TForm1::Image1MouseUp(MouseButton button, int x, int y) {
  Release(m_state, button, x, y, *this);
}

void TForm1::onListContextMenu(const QPoint& globalPos) {
  QAction* chosen = m_dialogs->popupMenu(*PopupMenu1, globalPos);
  if (chosen == Delete1) handle([this] { Delete1Click(); });
  if (chosen == Copy1) handle([this] { Copy1Click(); });
}

// ---- GestureSink and AnnotationSources

void TForm1::Redraw() {
  BusyCursor busy;
  ++m_redrawCount;
  zelm::Redraw(m_state, *this, *ListBox1, rounded());
}

void TForm1::ListPoints() {
  zelm::ListPoints(m_state, *ListBox1, rounded());
}

void TForm1::DrawPoints() {
  zelm::DrawPoints(m_state, *this);
}

void TForm1::ShowNotice(const std::string& text) {
  m_dialogs->notice(kTitle, fromStd(text));
}

AnnotatedPicture& TForm1::Picture() {
  return m_picture;
}

std::string TForm1::OpenFileName() const {
  return toStd(m_pictureFileName);
}

Color TForm1::FontColor() const {
  return m_fontColor;
}

std::string TForm1::XDivText() const {
  return toStd(EXDiv->text());
}

std::string TForm1::YDivText() const {
  return toStd(EYDiv->text());
}

// ---- LOAD, SAVE, EXIT

void TForm1::SpeedButton1Click() {
  RunLoad([this] {
    const QString previousName = m_openDialogFileName;
    if (!m_dialogs->openFile(kLoadImage, m_openDialogFileName)) return false;
    if (OpenPictureFile(m_openDialogFileName)) return true;
    // A cancelled question of the reader (which page) cancels LOAD as the open dialog would.
    m_openDialogFileName = previousName;
    return false;
  });
}

void TForm1::RunLoad(const std::function<bool()>& load) {
  const bool wasEnabled = Image1->isEnabled();
  Image1->setEnabled(false);
  // A LOAD that is cancelled or fails leaves the work as it was, and with it the view as it was;
  // only an icon or a metafile that loaded keeps it disabled, as it cannot be drawn on.
  const auto restore = [&] { Image1->setEnabled(wasEnabled && m_picture.drawable()); };
  bool loaded = false;
  try {
    if (ListBox1->Count() > 0 && m_dialogs->confirm(QStringLiteral("Save before load?"),
                                                    ConfirmButtons::YesNo) == ConfirmAnswer::Yes)
      SavePictureAndCoordinates();
    loaded = load();
  } catch (...) {
    restore();
    throw;
  }
  if (!loaded) restore();
}

bool TForm1::OpenPictureFile(const QString& fileName) {
  {
    BusyCursor busy;
    const PageChooser choosePage = [this](const std::string& name, const PagedDocument& document) {
      // The question is the user's to answer: no busy cursor over it.
      QApplication::restoreOverrideCursor();
      const std::optional<PageChoice> answer = m_dialogs->choosePage(fromStd(name), document);
      QApplication::setOverrideCursor(Qt::WaitCursor);
      return answer;
    };
    if (!m_picture.Open(toStd(fileName), &choosePage)) return false;
  }
  m_pictureFileName = fileName;
  m_picturePasted = false;
  ShowLoadedPicture();
  return true;
}

void TForm1::ShowLoadedPicture() {
  BusyCursor busy;
  // Not stretched, the view takes the picture's size at once, so both scales are 1.
  m_zoomStep = kActualSizeStep;
  if (!Image1->stretch()) sizeImage1(m_picture.width(), m_picture.height());
  SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
  setLabelCaption(LWidth, fromStd(IntToStr(m_picture.width())));
  setLabelCaption(LHeight, fromStd(IntToStr(m_picture.height())));
  setLabelCaption(
      LScale,
      fromStd(FormatCoordinate(static_cast<double>(RoundHalfEven(m_state.ScaleX)), false) + "/" +
              FormatCoordinate(static_cast<double>(RoundHalfEven(m_state.ScaleY)), false)));
  DrawingSurface& canvas = m_picture.Canvas();
  canvas.SetPenPosition(0, 0);
  canvas.SetBrushStyle(BrushStyle::Clear);
  Image1->setEnabled(true);
  ClearPoints(m_state, *ListBox1);
  m_state.PointCount = 0;
  ResetAxes(m_state);
}

void TForm1::LoadOffered(const OfferedPicture& offered) {
  RunLoad([&] {
    if (!offered.fileName.isEmpty()) {
      // A file loads as if it had been chosen in the open dialog.
      if (!OpenPictureFile(offered.fileName)) return false;
      m_openDialogFileName = offered.fileName;
      return true;
    }
    {
      BusyCursor busy;
      if (offered.kind)
        m_picture.Paste(std::span(reinterpret_cast<const std::uint8_t*>(offered.bytes.constData()),
                                  static_cast<std::size_t>(offered.bytes.size())),
                        *offered.kind);
      else
        m_picture.Paste(offered.image);
    }
    // A pasted picture has no file: every redraw starts from its copy in memory.
    m_pictureFileName = QString();
    m_picturePasted = true;
    ShowLoadedPicture();
    return true;
  });
}

void TForm1::PasteClick() {
  const OfferedPicture offered = PictureOffered(QGuiApplication::clipboard()->mimeData());
  if (offered.empty()) {
    ShowNotice("The clipboard holds no picture");
    return;
  }
  LoadOffered(offered);
}

void TForm1::OpenAtStart(const QString& fileName) {
  handle([&] {
    OfferedPicture offered;
    offered.fileName = QFileInfo(fileName).absoluteFilePath();
    LoadOffered(offered);
  });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Only a picture file may be dropped.
  if (!PictureOffered(event->mimeData(), false).fileName.isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
  const OfferedPicture offered = PictureOffered(event->mimeData(), false);
  if (offered.fileName.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The drop ends the drag first; its source waits for that, and LOAD may ask a question.
  QTimer::singleShot(0, this, [this, offered] { handle([&] { LoadOffered(offered); }); });
}

void TForm1::SpeedButton2Click() {
  SavePictureAndCoordinates();
}

bool TForm1::SavePictureAndCoordinates() {
  bool saved = false;
  // The coordinate step offers the coordinate file last chosen, never the picture's name, so a
  // second SAVE cannot write the coordinates into the picture file by a plain Return.
  QString coordinateFileName = m_coordinateFileName;
  if (m_dialogs->saveFile(kSaveCoordinates, coordinateFileName)) {
    m_coordinateFileName = coordinateFileName;
    BusyCursor busy;
    WriteCoordinates(toStd(coordinateFileName));
    saved = true;
  }
  // The picture is offered under the coordinate step's name without its ".txt", also when that
  // step was cancelled; a pasted one, which has no name of its own, as "pasted" in that folder.
  m_saveDialogFileName = withoutLastFour(m_coordinateFileName);
  if (m_picturePasted) {
    const QFileInfo offered(m_saveDialogFileName);
    m_saveDialogFileName = m_saveDialogFileName.contains(QLatin1Char('/'))
                               ? offered.dir().filePath(QStringLiteral("pasted"))
                               : QStringLiteral("pasted");
  }
  if (m_dialogs->saveFile(kSaveImage, m_saveDialogFileName)) {
    BusyCursor busy;
    m_picture.SaveToFile(toStd(m_saveDialogFileName));
    saved = true;
  }
  return saved;
}

void TForm1::WriteCoordinates(const std::string& fileName) {
  if (IsCsvFileName(fileName))
    WriteCoordinateCsv(m_state, *ListBox1, fileName);
  else
    WriteCoordinateFile(*ListBox1, fileName);
}

void TForm1::SpeedButton3Click() {
  if (ConfirmExit()) Terminate();
}

bool TForm1::ConfirmExit() {
  if (ListBox1->Count() == 0 && !m_state.XAxisDrawn && !m_state.YAxisDrawn) return true;
  switch (m_dialogs->confirm(QStringLiteral("Save before exit?"), ConfirmButtons::YesNoCancel)) {
    case ConfirmAnswer::Yes:
      // Saving nothing (both dialogs cancelled) keeps the program open with the work.
      return SavePictureAndCoordinates();
    case ConfirmAnswer::No:
      return true;
    case ConfirmAnswer::Cancel:
      break;
  }
  return false;
}

void TForm1::Terminate() {
  m_terminating = true;
  close();
  emit applicationTerminated();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The close box asks as EXIT does.
  if (!m_terminating) {
    bool leave = false;
    handle([&] { leave = ConfirmExit(); });
    if (!leave) {
      event->ignore();
      return;
    }
    m_terminating = true;
    emit applicationTerminated();
  }
  event->accept();
}

// ---- Point and drawing options

void TForm1::Delete1Click() {
  const int index = ListBox1->SelectedIndex();
  // With no line selected there is nothing to delete and nothing to redraw.
  if (index < 0 || index >= m_state.PointCount) return;
  DeletePoint(m_state, index);
  Redraw();
}

void TForm1::Copy1Click() {
  // With nothing listed nothing is copied: the clipboard keeps what it held.
  const std::vector<AxisUnits> points = ListedPoints(m_state, *ListBox1);
  if (points.empty()) return;
  PutPointsOnClipboard(PointsAsText(points, rounded()), PointsAsCsvRecords(points, rounded()));
}

void TForm1::COLOR1Click() {
  QColor color = m_colorDialogColor;
  if (!m_dialogs->chooseColor(color)) return;
  m_colorDialogColor = color;
  m_state.PenColor = toColor(color);
  DrawingSurface& canvas = m_picture.Canvas();
  canvas.SetPenMode(PenMode::Copy);
  canvas.SetPenColor(m_state.PenColor);
  Redraw();
}

void TForm1::FONT1Click() {
  // The font's colour is the line colour from now on, whatever the user does in the dialog:
  // Qt's font dialog offers no colour of its own to pick.
  m_fontColor = m_state.PenColor;
  QFont font = m_fontDialogFont;
  if (!m_dialogs->chooseFont(font)) return;
  m_fontDialogFont = font;
  m_picture.Canvas().SetFontColor(m_fontColor);
  Redraw();
}

void TForm1::CheckBox1Click() {
  const bool stretch = CheckBox1->isChecked();
  Image1->setStretch(stretch);
  m_zoomStep = kActualSizeStep;
  m_stretchedBase = kSwitchedStretchedSize;
  if (stretch)
    sizeImage1(stretchedViewSize().width(), stretchedViewSize().height());
  else
    sizeImage1(m_picture.width(), m_picture.height());
  SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
  Redraw();
}

void TForm1::CheckBox2Click() {
  ListPoints();
}

}  // namespace zelm
