#include "window/TextCells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>

namespace zelm {

void TextCells::use(const QFont& font, QColor text, QColor background, qreal devicePixelRatio) {
  QFont unkerned = font;
  unkerned.setKerning(false);
  if (unkerned == m_font && text == m_text && background == m_background &&
      devicePixelRatio == m_ratio)
    return;
  m_font = unkerned;
  m_text = text;
  m_background = background;
  m_ratio = devicePixelRatio;
  m_cells = {};
}

bool TextCells::cellsCanDraw(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
}

const TextCells::Cell& TextCells::cell(char16_t character) {
  Cell& cell = m_cells[character];
  if (cell.made) return cell;
  cell.made = true;
  const QFontMetricsF metrics(m_font);
  const QChar c(character);
  cell.advance = metrics.horizontalAdvance(c);
  // Room for what a glyph draws beyond its advance on either side.
  const int pad = static_cast<int>(std::ceil(metrics.height() * m_ratio / 4));
  const int width = static_cast<int>(std::ceil(cell.advance * m_ratio)) + 2 * pad + 1;
  const int height = static_cast<int>(std::ceil(metrics.height() * m_ratio));
  const bool ink = c.isPrint() && !c.isSpace();
  for (int offset = 0; offset < kOffsets; ++offset) {
    QImage& image = cell.coverage[static_cast<std::size_t>(offset)];
    image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (!ink) continue;
    image.setDevicePixelRatio(m_ratio);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF((pad + double(offset) / kOffsets) / m_ratio, metrics.ascent()),
                     QString(c));
    painter.end();
    image.setDevicePixelRatio(1);
  }
  return cell;
}

QImage TextCells::laidOut(const QString& text) const {
  const QFontMetricsF metrics(m_font);
  QImage image(
      std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(text) * m_ratio))),
      std::max(1, static_cast<int>(std::ceil(metrics.height() * m_ratio))), QImage::Format_RGB32);
  image.setDevicePixelRatio(m_ratio);
  image.fill(m_background);
  QPainter painter(&image);
  painter.setFont(m_font);
  painter.setPen(m_text);
  painter.drawText(QPointF(0, metrics.ascent()), text);
  return image;
}

int TextCells::width(const QString& text) {
  if (!cellsCanDraw(text))
    return static_cast<int>(std::lround(QFontMetricsF(m_font).horizontalAdvance(text)));
  qreal width = 0;
  for (const QChar c : text)
    width += cell(c.unicode()).advance;
  return static_cast<int>(std::lround(width));
}

QImage TextCells::line(const QString& text) {
  if (text.isEmpty()) return QImage();
  if (!cellsCanDraw(text)) return laidOut(text);
  const int logicalWidth = std::max(1, width(text));
  const int width = std::max(1, static_cast<int>(std::lround(logicalWidth * m_ratio)));
  const int height = cell(text.front().unicode()).coverage[0].height();
  const int pad = static_cast<int>(std::ceil(QFontMetricsF(m_font).height() * m_ratio / 4));
  // The coverage of every device pixel of the line, three channels, glyph by glyph.
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height * 3, 0);
  qreal position = 0;  // device pixels
  for (const QChar c : text) {
    const Cell& cell = m_cells[c.unicode()];
    // Qt places a glyph at the quarter pixel at or before its position and 1/64 pixel on.
    const qreal start = std::floor(position);
    int offset = static_cast<int>(std::floor((position - start + 1.0 / 64) * kOffsets));
    int left = static_cast<int>(start) - pad;
    if (offset >= kOffsets) {
      offset = 0;
      ++left;
    }
    position += cell.advance * m_ratio;
    if (!c.isPrint() || c.isSpace()) continue;
    const QImage& glyph = cell.coverage[static_cast<std::size_t>(offset)];
    const int from = std::max(0, -left);
    const int to = std::min(glyph.width(), width - left);
    for (int y = 0; y < height; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(glyph.constBits() + y * glyph.bytesPerLine());
      std::uint8_t* out = coverage.data() + (static_cast<std::size_t>(y) * width + left) * 3;
      for (int x = from; x < to; ++x) {
        const QRgb p = in[x];
        if (p == 0xFF000000u) continue;
        std::uint8_t* o = out + x * 3;
        // Glyphs that share a pixel cover it as if drawn one over the other.
        const int add[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int k = 0; k < 3; ++k)
          o[k] = static_cast<std::uint8_t>(o[k] + add[k] - (o[k] * add[k] + 127) / 255);
      }
    }
  }
  // The ink laid over the background by the coverage.
  QImage image(width, height, QImage::Format_RGB32);
  image.setDevicePixelRatio(m_ratio);
  const int bg[3] = {m_background.red(), m_background.green(), m_background.blue()};
  const int fg[3] = {m_text.red(), m_text.green(), m_text.blue()};
  const QRgb plain = m_background.rgb() | 0xFF000000u;
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.bits() + y * image.bytesPerLine());
    const std::uint8_t* in = coverage.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, in += 3) {
      if ((in[0] | in[1] | in[2]) == 0) {
        out[x] = plain;
        continue;
      }
      int rgb[3];
      for (int k = 0; k < 3; ++k)
        rgb[k] = bg[k] + ((fg[k] - bg[k]) * in[k] + 127) / 255;
      out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
  }
  return image;
}

}  // namespace zelm
