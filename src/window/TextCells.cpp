/*
 * Draws a line of text by pasting glyph bitmaps rendered once, instead of laying the text out each
 * time. use() sets the font, colours and device pixel ratio and must come first. cell() renders a
 * character white on black at several sub-pixel offsets and keeps its per-channel coverage. line()
 * adds up the glyphs' coverage and turns it into colour through tables that use() builds; text
 * with a character from 256 up goes through laidOut() instead.
 */
#include "window/TextCells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>

namespace zelm {

void TextCells::use(const QFont& font, QColor text, QColor background, qreal devicePixelRatio) {
  // Kerning is off so that a line is exactly the sum of its characters' advances, which is how
  // width() and line() place them.
  QFont unkerned = font;
  unkerned.setKerning(false);
  if (unkerned == m_font && text == m_text && background == m_background &&
      devicePixelRatio == m_ratio)
    return;
  m_font = unkerned;
  m_text = text;
  m_background = background;
  m_ratio = devicePixelRatio;
  // Cells depend on the font and the ratio, so any change drops them all.
  m_cells = {};
  // Channels go blue, green, red, the byte order of a QRgb from its low end, so m_ink[k] serves
  // byte k.
  const int ink[3] = {text.blue(), text.green(), text.red()};
  const int paper[3] = {background.blue(), background.green(), background.red()};
  // Each entry blends from paper to ink by coverage, with rounding: paper 255, ink 0 and coverage
  // 128 give 255 + (-32640 + 127) / 255 = 255 - 127 = 128.
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 256; ++c)
      m_ink[k][c] = static_cast<std::uint8_t>(paper[k] + ((ink[k] - paper[k]) * c + 127) / 255);
}

// Cells exist only for characters below 256; one other character anywhere in the text sends the
// whole line to laidOut().
bool TextCells::cellsCanDraw(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
}

int TextCells::lineHeight() const {
  return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(m_font).height() * m_ratio)));
}

const TextCells::Cell& TextCells::cell(char16_t character) {
  Cell& cell = m_cells[character];
  if (cell.made) return cell;
  cell.made = true;
  const QFontMetricsF metrics(m_font);
  const QChar c(character);
  cell.advance = metrics.horizontalAdvance(c);
  // Unprintable characters and spaces keep only their advance and get no coverage.
  if (!c.isPrint() || c.isSpace()) return cell;
  // Room for what a glyph draws beyond its advance on either side.
  const int pad = static_cast<int>(std::ceil(metrics.height() * m_ratio / 2));
  // Half a line height of padding on each side, plus one pixel for the sub-pixel shift.
  const int width = static_cast<int>(std::ceil(cell.advance * m_ratio)) + 2 * pad + 1;
  const int height = lineHeight();
  for (int offset = 0; offset < kOffsets; ++offset) {
    // White on black makes each channel's value that channel's coverage, from 0 for none up to
    // 255.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDevicePixelRatio(m_ratio);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    // The image carries the device ratio, so the position is in logical units: the pad plus the
    // offset's fraction of a device pixel, with the ascent as the baseline.
    painter.drawText(QPointF((pad + double(offset) / kOffsets) / m_ratio, metrics.ascent()),
                     QString(c));
    painter.end();
    // Only the box of the pixels the glyph touches is kept.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        if ((row[x] & 0xFFFFFF) == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // A glyph that marks nothing at this offset leaves that coverage unfilled.
    if (right < 0) continue;
    Coverage& coverage = cell.coverage[static_cast<std::size_t>(offset)];
    coverage.left = left - pad;
    coverage.top = top;
    coverage.width = right - left + 1;
    coverage.height = bottom - top + 1;
    coverage.pixels.reserve(static_cast<std::size_t>(coverage.width) * coverage.height);
    for (int y = top; y <= bottom; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = left; x <= right; ++x)
        coverage.pixels.push_back(row[x] & 0xFFFFFF);
    }
  }
  return cell;
}

// Draws the whole line with QPainter in the real colours; this is the fallback for characters that
// cells do not hold.
QImage TextCells::laidOut(const QString& text) const {
  const QFontMetricsF metrics(m_font);
  QImage image(
      std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(text) * m_ratio))),
      lineHeight(), QImage::Format_RGB32);
  image.setDevicePixelRatio(m_ratio);
  image.fill(m_background);
  QPainter painter(&image);
  painter.setFont(m_font);
  painter.setPen(m_text);
  painter.drawText(QPointF(0, metrics.ascent()), text);
  return image;
}

// Works in logical pixels, and as it goes it makes every character's cell, which line() relies on.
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
  // Calling width() first makes every cell, since the loop below reads m_cells without going
  // through cell().
  const int width = std::max(1, static_cast<int>(std::lround(this->width(text) * m_ratio)));
  const int height = lineHeight();
  // The coverage of every device pixel of the line, glyph by glyph.
  std::vector<std::uint32_t> covered(static_cast<std::size_t>(width) * height, 0);
  qreal position = 0;  // device pixels
  for (const QChar c : text) {
    const Cell& cell = m_cells[c.unicode()];
    // Qt places a glyph at the quarter pixel at or before its position and 1/64 pixel on.
    const qreal start = std::floor(position);
    // The fraction past the whole pixel picks the pre-rendered offset; when it rounds up to
    // kOffsets, the glyph moves to the next pixel at offset 0.
    int offset = static_cast<int>(std::floor((position - start + 1.0 / 64) * kOffsets));
    int at = static_cast<int>(start);
    if (offset >= kOffsets) {
      offset = 0;
      ++at;
    }
    position += cell.advance * m_ratio;
    const Coverage& glyph = cell.coverage[static_cast<std::size_t>(offset)];
    const int left = at + glyph.left;
    // Columns that fall left of the line or past its right edge are clipped.
    const int from = std::max(0, -left);
    const int to = std::min(glyph.width, width - left);
    for (int y = 0; y < glyph.height; ++y) {
      const std::uint32_t* in = glyph.pixels.data() + static_cast<std::size_t>(y) * glyph.width;
      std::uint32_t* out = covered.data() + static_cast<std::size_t>(glyph.top + y) * width + left;
      for (int x = from; x < to; ++x) {
        const std::uint32_t add = in[x];
        std::uint32_t& o = out[x];
        if (o == 0) {
          o = add;
        } else if (add != 0) {
          // Glyphs that share a pixel cover it as if drawn one over the other.
          std::uint32_t sum = 0;
          for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = o >> (8 * k) & 0xFF, b = add >> (8 * k) & 0xFF;
            // Per channel this is a + b - ab/255: two coverages of 128 give 256 - 64 = 192.
            sum |= (a + b - (a * b + 127) / 255) << (8 * k);
          }
          o = sum;
        }
      }
    }
  }
  // The ink laid over the background by the coverage.
  QImage image(width, height, QImage::Format_RGB32);
  image.setDevicePixelRatio(m_ratio);
  const QRgb plain = m_background.rgb() | 0xFF000000u;
  uchar* const bits = image.bits();
  const auto stride = static_cast<std::size_t>(image.bytesPerLine());
  const std::uint32_t* in = covered.data();
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width; ++x, ++in) {
      const std::uint32_t c = *in;
      out[x] = c == 0 ? plain
                      : 0xFF000000u | std::uint32_t{m_ink[2][c >> 16 & 0xFF]} << 16 |
                            std::uint32_t{m_ink[1][c >> 8 & 0xFF]} << 8 | m_ink[0][c & 0xFF];
    }
  }
  return image;
}

}  // namespace zelm
