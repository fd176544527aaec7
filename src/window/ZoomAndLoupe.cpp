// The main window's picture view beyond its default layout: the window that grows, the zoom of
// the unstretched view and the loupe.
#include <algorithm>
#include <array>
#include <cmath>

#include <QCheckBox>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "model/CoordinateExport.h"
#include "window/CoordinateListBox.h"
#include "window/GrowingLayout.h"
#include "window/Loupe.h"
#include "window/PictureView.h"
#include "window/UMain.h"

namespace zelm {

namespace {

constexpr std::array<double, 8> kZoomSteps = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0};
// How long the window's size must stay put before the view is redrawn for it.
constexpr int kResizeSettleMs = 150;

}  // namespace

void TForm1::setUpView() {
  m_growingLayout = std::make_unique<GrowingLayout>(*this, *Panel1, *ScrollBox1);
  setMinimumSize(m_growingLayout->defaultSize());
  m_resizeSettle = new QTimer(this);
  m_resizeSettle->setSingleShot(true);
  m_resizeSettle->setInterval(kResizeSettleMs);
  connect(m_resizeSettle, &QTimer::timeout, this, &TForm1::onResizeSettled);

  m_loupe = new Loupe(ScrollBox1->viewport());
  connect(Image1, &PictureView::hovered, this, &TForm1::onImageHovered);
  connect(Image1, &PictureView::left, this, &TForm1::onImageLeft);
  // A scroll moves the view under the pointer; the visible area changes its size when the
  // scroll bars come or go, which the scroll box settles after the view's own change of size.
  for (QScrollBar* bar : {ScrollBox1->horizontalScrollBar(), ScrollBox1->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, &TForm1::updateLoupe);
  ScrollBox1->viewport()->installEventFilter(this);
  connect(Image1, &PictureView::zoomRequested, this, [this](int steps, const QPoint& position) {
    zoomBy(steps, Image1->mapTo(ScrollBox1->viewport(), position));
  });
}

double TForm1::zoom() const {
  static_assert(kZoomSteps[kActualSizeStep] == 1.0);
  return kZoomSteps[static_cast<std::size_t>(m_zoomStep)];
}

QSize TForm1::stretchedViewSize() const {
  return m_stretchedBase + m_growingLayout->growth();
}

QSize TForm1::zoomedViewSize() const {
  // Never narrower than one pixel: a view of no pixels would divide by zero in the scales.
  const auto scaled = [this](int length) {
    if (length <= 0) return 0;
    return std::max(1, static_cast<int>(std::lround(length * zoom())));
  };
  return QSize(scaled(m_picture.width()), scaled(m_picture.height()));
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_growingLayout || !m_growingLayout->apply()) return;
  if (!Image1->stretch()) return;
  sizeImage1(stretchedViewSize().width(), stretchedViewSize().height());
  if (m_picture.width() <= 0 || m_picture.height() <= 0) return;
  // The scales follow at once, so that a click before the redraw lands right; the kept image
  // stands in, scaled, until the size has settled.
  handle([this] {
    SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
  });
  Image1->setSizeSettling(true);
  m_resizeSettle->start();
}

void TForm1::onResizeSettled() {
  Image1->setSizeSettling(false);
  handle([this] { redrawWhatIsDrawn(); });
}

QPoint TForm1::viewportCentre() const {
  return ScrollBox1->viewport()->rect().center();
}

int TForm1::zoomStepBy(int steps) const {
  const int from = Image1->stretch() ? kActualSizeStep : m_zoomStep;
  return std::clamp(from + steps, 0, static_cast<int>(kZoomSteps.size()) - 1);
}

bool TForm1::canZoomTo(int step) const {
  // The view is enabled once a picture that can be drawn on has loaded.
  if (!Image1->isEnabled() || m_picture.width() <= 0 || m_picture.height() <= 0) return false;
  return Image1->stretch() || step != m_zoomStep;
}

void TForm1::zoomBy(int steps, const QPoint& anchor) {
  const int step = zoomStepBy(steps);
  if (canZoomTo(step)) handle([&] { zoomTo(step, anchor); });
}

void TForm1::zoomTo(int step, const QPoint& anchor) {
  // The picture point under the anchor, as a click there would record it.
  const QPoint before = Image1->mapFrom(ScrollBox1->viewport(), anchor);
  const double pictureX = before.x() * (double(m_picture.width()) / Image1->width());
  const double pictureY = before.y() * (double(m_picture.height()) / Image1->height());
  if (Image1->stretch()) {
    CheckBox1->setChecked(false);
    m_state.Stretch = false;
    Image1->setStretch(false);
    m_stretchedBase = kSwitchedStretchedSize;
  }
  m_zoomStep = step;
  const QSize size = zoomedViewSize();
  sizeImage1(size.width(), size.height());
  // Scroll so that the same picture point lies under the anchor again.
  const double x = pictureX * size.width() / m_picture.width();
  const double y = pictureY * size.height() / m_picture.height();
  ScrollBox1->horizontalScrollBar()->setValue(
      static_cast<int>(std::lround(x + Image1->x() - anchor.x())));
  ScrollBox1->verticalScrollBar()->setValue(
      static_cast<int>(std::lround(y + Image1->y() - anchor.y())));
  SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
  redrawWhatIsDrawn();
}

void TForm1::restoreZoom(double zoom) {
  std::size_t nearest = kActualSizeStep;
  for (std::size_t step = 0; step < kZoomSteps.size(); ++step)
    if (std::abs(kZoomSteps[step] - zoom) < std::abs(kZoomSteps[nearest] - zoom)) nearest = step;
  // Only a picture with pixels is zoomed.
  m_zoomStep =
      m_picture.width() > 0 && m_picture.height() > 0 ? static_cast<int>(nearest) : kActualSizeStep;
  const QSize size = zoomedViewSize();
  sizeImage1(size.width(), size.height());
}

void TForm1::switchLoupe() {
  m_loupeOn = !m_loupeOn;
  if (!m_loupeOn) m_loupe->hide();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize) updateLoupe();
  return QWidget::eventFilter(watched, event);
}

void TForm1::onImageHovered(const QPoint& position) {
  m_loupePointerKnown = true;
  m_loupePointer = Image1->mapToGlobal(position);
  if (!m_loupeOn || !Image1->isEnabled() || !m_picture.hasBitmap()) {
    m_loupe->hide();
    return;
  }
  // The position a release there records.
  // The position a release there records, on the curve while Snap to curve is on.
  const PicturePoint point =
      snapped(PicturePoint{position.x() * m_state.ScaleX, position.y() * m_state.ScaleY});
  m_loupe->showAt(m_picture.bitmap(), point, ReadLoupe(m_state, point, rounded()),
                  Image1->mapTo(ScrollBox1->viewport(), position));
}

void TForm1::onImageLeft() {
  m_loupePointerKnown = false;
  m_loupe->hide();
}

void TForm1::updateLoupe() {
  if (!m_loupePointerKnown) return;
  const QPoint position = Image1->mapFromGlobal(m_loupePointer);
  // A held button keeps the mouse with the view wherever the pointer is; without one the view
  // reports the pointer only over its visible part, which may have moved away from under it.
  if (QGuiApplication::mouseButtons() == Qt::NoButton &&
      !Image1->visibleArea().contains(position)) {
    m_loupe->hide();
    return;
  }
  onImageHovered(position);
}

}  // namespace zelm
