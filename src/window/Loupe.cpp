#include "window/Loupe.h"

#include <climits>
#include <cmath>
#include <exception>

#include <QPainter>

#include "model/CoordinateList.h"
#include "model/Gestures.h"
#include "picture/Bitmap.h"
#include "picture/ViewImage.h"

namespace zelm {

namespace {

constexpr int kMargin = 4;  // between the loupe and the edges of the visible area

}  // namespace

QString LoupeReading::text() const {
  return line.isEmpty() ? position : position + QStringLiteral("   ") + line;
}

LoupeReading ReadLoupe(const DigitizerState& state, PicturePoint point, bool rounded) {
  LoupeReading reading;
  reading.position = QString::fromStdString(FormatCoordinate(point.x, rounded) + " ; " +
                                            FormatCoordinate(point.y, rounded));
  if (!state.XAxisDrawn || !state.YAxisDrawn) return reading;
  if (state.PointCount < 0 || state.PointCount >= kPointTableSize) {
    reading.line = QString::fromUtf8(kPointListFullNotice);
    return reading;
  }
  // The click's own steps: the point written at PointCount and the list rebuilt.
  DigitizerState added = state;
  added.PointTable[static_cast<std::size_t>(state.PointCount)] = point;
  added.PointBeingAdded = true;
  MemoryCoordinateList list;
  try {
    ListPoints(added, list, rounded);
  } catch (const std::exception& error) {
    reading.line = QString::fromStdString(error.what());
    return reading;
  }
  // A point the walk does not reach (on the picture's first column or row) is not listed.
  const std::vector<std::string> lines = list.Lines();
  if (static_cast<int>(lines.size()) > state.PointCount)
    reading.line = QString::fromStdString(lines[static_cast<std::size_t>(state.PointCount)]);
  return reading;
}

Loupe::Loupe(QWidget* viewport) : QWidget(viewport) {
  setObjectName(QStringLiteral("Loupe"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void Loupe::showAt(const Bitmap& bitmap, PicturePoint point, const LoupeReading& reading,
                   const QPoint& pointer) {
  m_reading = reading;
  m_magnified = QImage();
  if (bitmap.width() <= INT_MAX / kMagnification && bitmap.height() <= INT_MAX / kMagnification) {
    // The square is a part of a view of the whole picture at 8 times its size, centred on the
    // position; what lies beyond the picture's edges stays dark.
    const QSize magnifiedView(bitmap.width() * kMagnification, bitmap.height() * kMagnification);
    const double cx = point.x * kMagnification;
    const double cy = point.y * kMagnification;
    const QRect square(static_cast<int>(std::floor(cx)) - kSide / 2,
                       static_cast<int>(std::floor(cy)) - kSide / 2, kSide, kSide);
    const QRect shown = square & QRect(QPoint(0, 0), magnifiedView);
    if (shown == square) {
      m_magnified = ViewImage(bitmap, magnifiedView, shown, ViewThreads::One);
    } else if (!shown.isEmpty()) {
      m_magnified = QImage(kSide, kSide, QImage::Format_RGB32);
      m_magnified.fill(palette().color(QPalette::Dark));
      QPainter painter(&m_magnified);
      painter.drawImage(shown.topLeft() - square.topLeft(),
                        ViewImage(bitmap, magnifiedView, shown, ViewThreads::One));
    }
    m_cross = QPointF(cx - square.left(), cy - square.top());
  }
  if (m_magnified.isNull()) {
    m_magnified = QImage(kSide, kSide, QImage::Format_RGB32);
    m_magnified.fill(palette().color(QPalette::Dark));
  }
  const int textWidth = fontMetrics().horizontalAdvance(m_reading.text()) + 2 * kMargin;
  const QSize size(std::max(kSide, textWidth), kSide + fontMetrics().height() + 2 * kMargin);
  if (size != this->size()) resize(size);
  place(pointer);
  if (!isVisible()) {
    show();
    raise();
  }
  update();
}

void Loupe::place(const QPoint& pointer) {
  const QWidget* area = parentWidget();
  const bool left = pointer.x() >= area->width() / 2;
  const bool top = pointer.y() >= area->height() / 2;
  const QPoint at(left ? kMargin : area->width() - width() - kMargin,
                  top ? kMargin : area->height() - height() - kMargin);
  if (at != pos()) move(at);
}

void Loupe::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  // The square is centred over the line of reading when that is the wider.
  painter.translate((width() - kSide) / 2, 0);
  painter.drawImage(0, 0, m_magnified);
  // A thin crosshair with a gap, so that the pixel under it stays visible: dark lines on a
  // light edge, readable on any picture.
  const QPointF c = m_cross;
  const double gap = kMagnification;
  const QLineF arms[] = {{QPointF(0, c.y()), QPointF(c.x() - gap, c.y())},
                         {QPointF(c.x() + gap, c.y()), QPointF(kSide, c.y())},
                         {QPointF(c.x(), 0), QPointF(c.x(), c.y() - gap)},
                         {QPointF(c.x(), c.y() + gap), QPointF(c.x(), kSide)}};
  painter.setClipRect(0, 0, kSide, kSide);
  painter.setPen(QPen(QColor(255, 255, 255, 200), 3));
  painter.drawLines(arms, 4);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLines(arms, 4);
  painter.setClipping(false);
  painter.resetTransform();
  painter.setPen(palette().color(QPalette::ToolTipText));
  painter.drawText(
      QRect(kMargin, kSide + kMargin, width() - 2 * kMargin, height() - kSide - 2 * kMargin),
      Qt::AlignLeft | Qt::AlignVCenter, m_reading.text());
  painter.setPen(palette().color(QPalette::Shadow));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace zelm
