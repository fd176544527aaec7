#include "window/Loupe.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

#include <QPainter>

#include "model/CoordinateList.h"
#include "model/Gestures.h"
#include "picture/Bitmap.h"
#include "picture/ViewImage.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"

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
  if (!CanPickPoints(state)) return reading;
  if (PointListIsFull(state, state.UnlimitedPoints)) {
    reading.line = QString::fromUtf8(kPointListFullNotice);
    return reading;
  }
  // The line the click would add at index PointCount.
  try {
    reading.line = QString::fromStdString(PointLine(state, state.PointCount, point, rounded));
  } catch (const Error& error) {
    reading.line = QString::fromStdString(error.message());
  } catch (const std::exception&) {
    reading.line = QString::fromLatin1(kUnexpectedErrorMessage);
  }
  return reading;
}

Loupe::Loupe(QWidget* viewport) : QWidget(viewport) {
  setObjectName(QStringLiteral("Loupe"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // paintEvent covers every pixel, so nothing under the loupe is painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void Loupe::showAt(const Bitmap& bitmap, PicturePoint point, const LoupeReading& reading,
                   const QPoint& pointer) {
  m_reading = reading;
  magnify(bitmap, point);
  m_text.use(font(), palette().color(QPalette::ToolTipText), palette().color(QPalette::ToolTipBase),
             devicePixelRatioF());
  m_line = m_text.line(m_reading.text());
  const int textWidth = m_text.width(m_reading.text()) + 2 * kMargin;
  const QSize size(std::max(kSide, textWidth), kSide + fontMetrics().height() + 2 * kMargin);
  if (size != this->size()) resize(size);
  place(pointer);
  if (!isVisible()) {
    show();
    raise();
  }
  update();
}

void Loupe::magnify(const Bitmap& bitmap, PicturePoint point) {
  if (m_magnified.size() != QSize(kSide, kSide))
    m_magnified = QImage(kSide, kSide, QImage::Format_RGB32);
  const QRgb dark = palette().color(QPalette::Dark).rgb();
  m_cross = QPointF(kSide / 2, kSide / 2);
  const double cx = point.x * kMagnification;
  const double cy = point.y * kMagnification;
  const double limit = double{INT_MAX / 2};
  if (bitmap.width() <= 0 || bitmap.height() <= 0 || !(std::abs(cx) < limit) ||
      !(std::abs(cy) < limit)) {
    m_magnified.fill(dark);
    return;
  }
  // The square is a part of a view of the whole picture at 8 times its size, centred on the
  // position: the picture pixels it covers, each spread over 8 x 8, and dark beyond the
  // picture's edges.
  const int left = static_cast<int>(std::floor(cx)) - kSide / 2;
  const int top = static_cast<int>(std::floor(cy)) - kSide / 2;
  m_cross = QPointF(cx - left, cy - top);
  const auto pictureCell = [](int magnified) {
    return magnified >= 0 ? magnified / kMagnification
                          : -((-magnified + kMagnification - 1) / kMagnification);
  };
  const QRect covered = QRect(QPoint(pictureCell(left), pictureCell(top)),
                              QPoint(pictureCell(left + kSide - 1), pictureCell(top + kSide - 1))) &
                        QRect(0, 0, bitmap.width(), bitmap.height());
  const QImage pixels =
      covered.isEmpty()
          ? QImage()
          : ViewImage(bitmap, QSize(bitmap.width(), bitmap.height()), covered, ViewThreads::One);
  uchar* const bits = m_magnified.bits();
  const auto stride = static_cast<std::size_t>(m_magnified.bytesPerLine());
  const auto rowOf = [bits, stride](int y) {
    return reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
  };
  int made = -1;  // the last row made from the picture, which the next rows of its pixel copy
  for (int y = 0; y < kSide; ++y) {
    QRgb* const out = rowOf(y);
    const int row = pictureCell(top + y) - covered.top();
    if (pixels.isNull() || row < 0 || row >= pixels.height()) {
      std::fill_n(out, kSide, dark);
      made = -1;
      continue;
    }
    if (made >= 0 && pictureCell(top + y) == pictureCell(top + made)) {
      std::memcpy(out, rowOf(made), kSide * sizeof(QRgb));
      continue;
    }
    const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(row));
    for (int x = 0; x < kSide;) {
      const int column = pictureCell(left + x);
      const int end = std::min(kSide, (column + 1) * kMagnification - left);
      const int index = column - covered.left();
      std::fill_n(out + x, end - x, index >= 0 && index < pixels.width() ? in[index] : dark);
      x = end;
    }
    made = y;
  }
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
  // The square is centred over the line of reading when that is the wider.
  const int squareLeft = (width() - kSide) / 2;
  const QColor background = palette().color(QPalette::ToolTipBase);
  painter.fillRect(0, 0, squareLeft, kSide, background);
  painter.fillRect(squareLeft + kSide, 0, width() - squareLeft - kSide, kSide, background);
  painter.fillRect(0, kSide, width(), height() - kSide, background);
  painter.drawImage(squareLeft, 0, m_magnified);
  // A thin crosshair with a gap, so that the pixel under it stays visible: dark lines on a
  // light edge, readable on any picture. The lines run along the pixel rows and columns, so
  // they are rectangles.
  const int cx = squareLeft + static_cast<int>(std::floor(m_cross.x()));
  const int cy = static_cast<int>(std::floor(m_cross.y()));
  const int gap = kMagnification;
  const QRect arms[] = {QRect(QPoint(squareLeft, cy), QPoint(cx - gap, cy)),
                        QRect(QPoint(cx + gap, cy), QPoint(squareLeft + kSide - 1, cy)),
                        QRect(QPoint(cx, 0), QPoint(cx, cy - gap)),
                        QRect(QPoint(cx, cy + gap), QPoint(cx, kSide - 1))};
  painter.setClipRect(squareLeft, 0, kSide, kSide);
  const QColor edge(255, 255, 255, 200);
  for (const QRect& arm : arms) {
    if (arm.isValid()) painter.fillRect(arm.adjusted(-1, -1, 1, 1), edge);
  }
  for (const QRect& arm : arms) {
    if (arm.isValid()) painter.fillRect(arm, Qt::black);
  }
  painter.setClipping(false);
  if (!m_line.isNull()) painter.drawImage(kMargin, kSide + kMargin, m_line);
  // A one-pixel frame.
  const QColor frame = palette().color(QPalette::Shadow);
  painter.fillRect(0, 0, width(), 1, frame);
  painter.fillRect(0, height() - 1, width(), 1, frame);
  painter.fillRect(0, 0, 1, height(), frame);
  painter.fillRect(width() - 1, 0, 1, height(), frame);
}

}  // namespace zelm
