#include "window/UMain.h"

#include <array>
#include <exception>
#include <new>
#include <stdexcept>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "picture/Canvas.h"
#include "picture/FontSetup.h"
#include "runtime/Error.h"
#include "runtime/IntText.h"
#include "runtime/Messages.h"
#include "runtime/NumberText.h"
#include "window/BusyCursor.h"
#include "window/CoordinateListBox.h"
#include "window/GrowingLayout.h"
#include "window/PictureView.h"
#include "window/QtConversions.h"
#include "window/QtDialogs.h"
#include "window/SystemLocale.h"

namespace zelm {

const QString TForm1::kTitle = QStringLiteral("Zelm 1.0");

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

void TForm1::connectHandlers() {
  connect(Image1, &PictureView::pressed, this, &TForm1::onImagePressed);
  connect(Image1, &PictureView::released, this, &TForm1::onImageReleased);
  connect(ListBox1, &CoordinateListBox::contextMenuRequested, this, &TForm1::onListContextMenu);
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
  giveCommandKeys();
}

void TForm1::giveCommandKeys() {
  const auto zoomKey = [this](QList<QKeySequence> keys, const auto& step) {
    return CommandKey{.keys = std::move(keys),
                      .available = [this, step] { return canZoomTo(step()); },
                      .run = [this, step] { zoomTo(step(), viewportCentre()); }};
  };
  const CommandKey commands[] = {
      {.keys = {QKeySequence(Qt::CTRL | Qt::Key_O)},
       .button = SpeedButton1,
       .tip = QStringLiteral("Load a picture"),
       .run = [this] { SpeedButton1Click(); }},
      {.keys = {QKeySequence(Qt::CTRL | Qt::Key_S)},
       .button = SpeedButton2,
       .tip = QStringLiteral("Save the coordinates and the picture"),
       .run = [this] { SpeedButton2Click(); }},
      {.keys = {QKeySequence(Qt::CTRL | Qt::Key_Q)},
       .button = SpeedButton3,
       .tip = QStringLiteral("Exit"),
       .run = [this] { SpeedButton3Click(); }},
      // Ctrl+V loads the clipboard's picture; a text field with the focus takes it for its text.
      {.keys = QKeySequence::keyBindings(QKeySequence::Paste), .run = [this] { PasteClick(); }},
      // The list's Copy and Delete from the keyboard, while the list has the focus.
      {.keys = QKeySequence::keyBindings(QKeySequence::Copy),
       .focus = ListBox1,
       .run = [this] { Copy1Click(); }},
      {.keys = {QKeySequence(Qt::Key_Delete)},
       .focus = ListBox1,
       .run = [this] { Delete1Click(); }},
      // Undo and redo anywhere; a text field with the focus undoes and redoes its own typing,
      // and Ctrl+Y, which a field does not take for itself, does nothing there.
      {.keys = {QKeySequence(Qt::CTRL | Qt::Key_Z)},
       .available = [this] { return m_history.CanUndo(); },
       .run = [this] { UndoClick(); }},
      {.keys = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
       .available =
           [this] {
             return m_history.CanRedo() && !qobject_cast<QLineEdit*>(QApplication::focusWidget());
           },
       .run = [this] { RedoClick(); }},
      // The zoom keys zoom about the visible area's centre.
      zoomKey({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
              [this] { return zoomStepBy(1); }),
      zoomKey({QKeySequence(QKeySequence::ZoomOut)}, [this] { return zoomStepBy(-1); }),
      zoomKey({QKeySequence(Qt::CTRL | Qt::Key_0)}, [] { return kActualSizeStep; }),
      {.keys = {QKeySequence(Qt::Key_S)}, .run = [this] { SnapToCurveClick(); }},
      {.keys = {QKeySequence(Qt::Key_L)},
       .run = [this] { switchLoupe(); },
       .refresh = ViewRefresh::None},
  };
  GiveCommandKeys(*this, commands,
                  [this](const CommandKey& command) { handle(command.run, command.refresh); });
}

bool TForm1::handle(const std::function<void()>& handler, ViewRefresh refresh) {
  // Every failure is shown in the program's own words: a failed allocation is a picture too
  // large, and no box shows an exception's own text.
  std::string message;
  try {
    handler();
  } catch (const Error& error) {
    message = error.message();
  } catch (const std::bad_alloc&) {
    message = kBitmapTooLarge;
  } catch (const std::length_error&) {
    message = kBitmapTooLarge;
  } catch (const std::exception&) {
    message = kUnexpectedErrorMessage;
  }
  if (!message.empty()) {
    if (refresh == ViewRefresh::AfterCommand) refreshView();
    showError(message);
    return false;
  }
  if (refresh == ViewRefresh::AfterCommand) refreshView();
  return true;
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

bool TForm1::rounded() const {
  return m_state.Round;
}

void TForm1::readDecimalSeparator(bool atStart) {
  const QLocale locale = atStart ? QLocale::system() : CurrentSystemLocale();
  SetDecimalSeparator(DecimalSeparatorFor(locale.decimalPoint().toStdString()));
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) readDecimalSeparator(false);
  QWidget::changeEvent(event);
}

// ---- Start-up and SET

void TForm1::FormCreate() {
  // The settings the window starts with are the new document's, not an edit to undo.
  m_state.Stretch = CheckBox1->isChecked();
  m_state.Round = CheckBox2->isChecked();
  handle([this] { ApplySettings(); });
  updateEditMenus();
}

void TForm1::SpeedButton4Click() {
  edit([this] { ApplySettings(); });
}

void TForm1::ApplySettings() {
  const bool listed = HasPointsToSave(m_state);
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
  m_state.ScaleFields = {toStd(EXPix->text()), toStd(EXDiv->text()), toStd(EXUnit->text()),
                         toStd(EYPix->text()), toStd(EYDiv->text()), toStd(EYUnit->text())};
  if (listed || m_state.XAxisDrawn) Redraw();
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
  updateEditMenus();
  // The marks' items act where the menu opened: the release, in picture pixels.
  m_menuPlace = PicturePoint{m_state.UpX, m_state.UpY};
  RemoveAxisValue1->setVisible(markNear(m_menuPlace) >= 0);
  ForgetAxisValues1->setEnabled(!m_state.Marks.Marks.empty());
  QAction* chosen = m_dialogs->popupMenu(*PopupMenu2, globalPos);
  if (chosen == COLOR1) handle([this] { COLOR1Click(); });
  if (chosen == FONT1) handle([this] { FONT1Click(); });
  if (!runMarkMenuAction(chosen) && !runExtractMenuAction(chosen)) runEditMenuAction(chosen);
}

void TForm1::Image1MouseDown(MouseButton button, int x, int y) {
  Press(m_state, button, x, y);
}

void TForm1::Image1MouseUp(MouseButton button, int x, int y) {
  if (button == MouseButton::Left && m_snapOn)
    m_state.SnappedPick = snapped(PicturePoint{x * m_state.ScaleX, y * m_state.ScaleY});
  try {
    edit([&] { Release(m_state, button, x, y, *this); });
  } catch (...) {
    m_state.SnappedPick.reset();
    throw;
  }
  m_state.SnappedPick.reset();
}

void TForm1::onListContextMenu(const QPoint& globalPos) {
  updateEditMenus();
  QAction* chosen = m_dialogs->popupMenu(*PopupMenu1, globalPos);
  if (chosen == Delete1) handle([this] { Delete1Click(); });
  if (chosen == Copy1) handle([this] { Copy1Click(); });
  runEditMenuAction(chosen);
}

// ---- GestureSink and AnnotationSources

void TForm1::Redraw() {
  BusyCursor busy;
  SolveMarks(m_state);
  ++m_redrawCount;
  ++m_drawCount;
  m_pointsDrawn = -1;
  forgetPickPixels();
  zelm::Redraw(m_state, *this, *ListBox1, rounded());
  m_pointsDrawn = PointWalkLength(m_state);
}

void TForm1::ListPoints() {
  SolveMarks(m_state);
  zelm::ListPoints(m_state, *ListBox1, rounded());
}

void TForm1::DrawPoints() {
  ++m_drawCount;
  m_pointsDrawn = -1;
  forgetPickPixels();
  zelm::DrawPoints(m_state, *this);
  m_pointsDrawn = PointWalkLength(m_state);
}

void TForm1::ListAddedPoint() {
  zelm::ListAddedPoint(m_state, *ListBox1, rounded());
}

void TForm1::DrawAddedPoint() {
  // Only the new point is drawn when the picture shows the earlier ones already: what a click
  // costs does not grow with the points before it.
  if (m_pointsDrawn != m_state.PointCount) {
    DrawPoints();
    return;
  }
  ++m_drawCount;
  m_pointsDrawn = -1;
  // The pixels under the point are kept as it is drawn, so that its undo can put them back.
  PickPixels kept{m_state.CurrentCurve, m_state.PointCount, {}};
  m_picture.Canvas();
  const bool keeping = m_picture.KeepChangesIn(&kept.journal);
  try {
    zelm::DrawAddedPoint(m_state, *this);
  } catch (...) {
    m_picture.KeepChangesIn(nullptr);
    forgetPickPixels();
    throw;
  }
  m_picture.KeepChangesIn(nullptr);
  m_pointsDrawn = PointWalkLength(m_state);
  if (!keeping) {
    forgetPickPixels();
    return;
  }
  // A few kilobytes a point; the oldest go once they hold more than this.
  constexpr std::size_t kPickPixelBudget = 64u << 20;
  m_pickPixelBytes += kept.journal.size();
  m_pickPixels.push_back(std::move(kept));
  std::size_t dropped = 0;
  while (m_pickPixelBytes > kPickPixelBudget && dropped < m_pickPixels.size())
    m_pickPixelBytes -= m_pickPixels[dropped++].journal.size();
  m_pickPixels.erase(m_pickPixels.begin(),
                     m_pickPixels.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void TForm1::forgetPickPixels() {
  m_pickPixels.clear();
  m_pickPixelBytes = 0;
}

void TForm1::ShowNotice(const std::string& text) {
  m_dialogs->notice(kTitle, fromStd(text));
}

AnnotatedPicture& TForm1::Picture() {
  return m_picture;
}

std::string TForm1::OpenFileName() const {
  return m_state.PictureFileName;
}

Color TForm1::FontColor() const {
  return m_state.FontColor;
}

std::string TForm1::XDivText() const {
  return toStd(EXDiv->text());
}

std::string TForm1::YDivText() const {
  return toStd(EYDiv->text());
}

}  // namespace zelm
