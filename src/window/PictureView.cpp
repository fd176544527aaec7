#include "window/PictureView.h"

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWheelEvent>

#include "picture/BitmapImage.h"
#include "picture/Picture.h"
#include "picture/ViewImage.h"

namespace zelm {

namespace {

QPoint viewPixel(const QPointF& position) {
  return QPoint(static_cast<int>(std::floor(position.x())),
                static_cast<int>(std::floor(position.y())));
}

bool isRightOrMiddle(Qt::MouseButton button) {
  return button == Qt::RightButton || button == Qt::MiddleButton;
}

}  // namespace

PictureView::PictureView(QScrollArea& scrollArea, QWidget* parent)
    : QWidget(parent), m_scrollArea(scrollArea) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // The view's context menu is opened by the window after the release has been handled.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // The loupe follows the pointer without a button held.
  setMouseTracking(true);
  qApp->installEventFilter(this);
}

PictureView::~PictureView() {
  qApp->removeEventFilter(this);
}

void PictureView::setStretch(bool stretch) {
  m_stretch = stretch;
  pictureChanged();
}

void PictureView::pictureChanged() {
  m_imageValid = false;
  update();
}

QRect PictureView::visibleArea() const {
  const QWidget* viewport = m_scrollArea.viewport();
  QRect area = rect();
  // Clipped by every parent up to the scroll area's viewport: the view sits at (-2, 0) in the
  // scroll box, so its first two columns are never shown.
  for (const QWidget* w = this; w && w != viewport; w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return {};
    area &= QRect(mapFrom(parent, QPoint(0, 0)), parent->size());
  }
  return area;
}

void PictureView::setSizeSettling(bool settling) {
  m_sizeSettling = settling;
  if (!settling) update();
}

bool PictureView::keepsImage() const {
  return m_stretch || width() < m_picture->width() || height() < m_picture->height();
}

QSize PictureView::deviceSize() const {
  const qreal ratio = devicePixelRatioF();
  if (ratio == 1.0) return size();
  return QSize(static_cast<int>(std::ceil(width() * ratio)),
               static_cast<int>(std::ceil(height() * ratio)));
}

const QImage& PictureView::viewImage() {
  const std::uint64_t generation = m_picture->generation();
  const bool fresh = m_imageValid && generation == m_imageGeneration;
  // While the window is being resized the last image stands in, scaled at paint time.
  if (fresh && (m_viewImage.size() == deviceSize() || m_sizeSettling)) return m_viewImage;
  // The stale image goes first, so that the two are never held at once.
  m_viewImage = QImage();
  if (m_picture->hasBitmap()) {
    // In the screen's own pixels, so that a high-resolution screen shows it sharp.
    m_viewImage = ViewImage(m_picture->bitmap(), deviceSize());
  } else {
    // An icon or a metafile is small: Qt scales it, averaging when it shrinks, also in the
    // screen's own pixels.
    const QImage image = m_picture->image();
    const QSize target = deviceSize();
    const bool shrinking = image.width() > target.width() || image.height() > target.height();
    m_viewImage = image.scaled(target, Qt::IgnoreAspectRatio,
                               shrinking ? Qt::SmoothTransformation : Qt::FastTransformation);
  }
  m_imageGeneration = generation;
  m_imageValid = true;
  ++m_stretchedImagesMade;
  return m_viewImage;
}

void PictureView::paintFromPicture(QPainter& painter, const QRect& exposed) {
  const QRect area = exposed & rect();
  if (area.isEmpty()) return;
  if (!m_picture->hasBitmap()) {
    const QImage image = m_picture->image();
    painter.drawImage(rect(), image);
    return;
  }
  const Bitmap& bitmap = m_picture->bitmap();
  // At actual size Qt reads the formats it has straight from the bitmap's memory.
  if (size() == QSize(bitmap.width(), bitmap.height()) && BitmapImageSharesPixels(bitmap)) {
    painter.drawImage(area.topLeft(), m_picture->image(), area);
    return;
  }
  const qreal ratio = devicePixelRatioF();
  if (ratio == 1.0) {
    painter.drawImage(area.topLeft(), ViewImage(bitmap, size(), area, ViewThreads::One));
    return;
  }
  // The exposed part in the screen's own pixels of a view of the device size.
  const QPoint from(static_cast<int>(std::floor(area.left() * ratio)),
                    static_cast<int>(std::floor(area.top() * ratio)));
  const QPoint to(static_cast<int>(std::ceil((area.right() + 1) * ratio)),
                  static_cast<int>(std::ceil((area.bottom() + 1) * ratio)));
  const QRect deviceArea = QRect(from, to - QPoint(1, 1)) & QRect(QPoint(0, 0), deviceSize());
  const QImage part = ViewImage(bitmap, deviceSize(), deviceArea, ViewThreads::One);
  painter.drawImage(QRectF(deviceArea.left() / ratio, deviceArea.top() / ratio,
                           deviceArea.width() / ratio, deviceArea.height() / ratio),
                    part, QRectF(part.rect()));
}

void PictureView::paintEvent(QPaintEvent* event) {
  if (!m_picture || m_picture->width() <= 0 || m_picture->height() <= 0) return;
  QPainter painter(this);
  const QRect exposed = event->rect();
  if (!keepsImage()) {
    paintFromPicture(painter, exposed);
    return;
  }
  const QImage& image = viewImage();
  if (image.isNull()) return;
  if (image.size() == size()) {
    painter.drawImage(exposed.topLeft(), image, exposed);
    return;
  }
  // An image in the screen's own pixels, or one of the size before a resize: the exposed part
  // of it over the exposed part of the view.
  const qreal sx = qreal(image.width()) / width();
  const qreal sy = qreal(image.height()) / height();
  painter.drawImage(
      QRectF(exposed), image,
      QRectF(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy));
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button(), viewPixel(event->position()));
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double click is an ordinary press.
  emit pressed(event->button(), viewPixel(event->position()));
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  // Right and middle releases are routed by the event filter; this is the left button's, which
  // Qt delivers here wherever the pointer is because the press grabbed the mouse.
  if (event->button() == Qt::LeftButton)
    emit released(event->button(), viewPixel(event->position()), event->globalPosition().toPoint());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  emit hovered(viewPixel(event->position()));
}

void PictureView::leaveEvent(QEvent* event) {
  emit left();
  QWidget::leaveEvent(event);
}

void PictureView::wheelEvent(QWheelEvent* event) {
  if (!event->modifiers().testFlag(Qt::ControlModifier)) {
    m_wheelAngle = 0;
    event->ignore();  // the scroll box scrolls
    return;
  }
  event->accept();
  // A notch is 120; finer wheels and touch pads add up to whole notches.
  m_wheelAngle += event->angleDelta().y();
  const int steps = m_wheelAngle / 120;
  m_wheelAngle -= steps * 120;
  if (steps != 0) emit zoomRequested(steps, viewPixel(event->position()));
}

bool PictureView::eventFilter(QObject* watched, QEvent* event) {
  // Only the first delivery of a release is spontaneous; the copies Qt hands to the parents
  // while the release propagates are not, so each release is looked at once.
  if (event->type() != QEvent::MouseButtonRelease || !event->spontaneous() ||
      !watched->isWidgetType())
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (!isRightOrMiddle(mouse->button())) return false;
  auto* target = static_cast<QWidget*>(watched);
  if (target != this && target->window() != window()) return false;
  // While the left button is held the mouse stays captured by the left press.
  const bool captured = mouse->buttons().testFlag(Qt::LeftButton) && target == this;
  const QPoint global = mouse->globalPosition().toPoint();
  const QPoint position = viewPixel(mapFromGlobal(mouse->globalPosition()));
  if (isEnabled() && (captured || visibleArea().contains(position))) {
    emit released(mouse->button(), position, global);
    return true;
  }
  // A release away from the view does not reach it: the pair is lost.
  return target == this;
}

}  // namespace zelm
