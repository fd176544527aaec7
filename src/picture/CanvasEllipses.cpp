#include "picture/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "picture/CanvasPixels.h"

namespace zelm {
namespace {

using raster::absWide;
using raster::PixelTarget;
using raster::Real;
using raster::toWide;
using raster::UWide;
using raster::Wide;

struct Span {
  bool any = false;
  Wide low = 0;
  Wide high = -1;
};

// The pixels of one row inside an ellipse given in doubled coordinates: centre (cx2 / 2, cy2 / 2)
// in pixel positions, semi-axes a and b. Pixel (x, y) is inside when
// ((2x - cx2) / 2a)^2 + ((2y - cy2) / 2b)^2 <= 1 (< 1 when strict).
Span ellipseRow(Wide cx2, Wide cy2, Real a, Real b, Wide y, bool strict) {
  if (!(a > 0) || !(b > 0)) return {};
  const Real d = static_cast<Real>(2 * y - cy2) / (2 * b);
  const Real t = 1 - d * d;
  if (t < 0 || (strict && t <= 0)) return {};
  const Real reach = 2 * a * std::sqrt(t);  // in doubled units
  const Real right = (static_cast<Real>(cx2) + reach) / 2;
  const Wide high =
      strict ? static_cast<Wide>(std::ceil(right)) - 1 : static_cast<Wide>(std::floor(right));
  const Wide low = cx2 - high;  // the mirror image of high
  if (low > high) return {};
  return {true, low, high};
}

// The filled ellipse of a thin outline: the pixels whose centres lie in the ellipse inscribed in
// the rectangle of pixels x1..x2-1, y1..y2-1 (w = x2 - x1 and h = y2 - y1 pixels). Rows near
// the picture are computed exactly in integers where the products fit.
class FilledEllipse {
 public:
  FilledEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
      : m_sx(Wide{x1} + x2),
        m_sy(Wide{y1} + y2),
        m_w(Wide{x2} - x1),
        m_h(Wide{y2} - y1),
        m_exact(m_w <= (Wide{1} << 30) && m_h <= (Wide{1} << 30)) {}

  Span row(Wide y) const {
    const Wide ry = 2 * y + 1 - m_sy;  // doubled offset of the row's centre
    if (absWide(ry) >= m_h) return {};
    Span span = ellipseRow(m_sx - 1, m_sy - 1, static_cast<Real>(m_w) / 2,
                           static_cast<Real>(m_h) / 2, y, false);
    if (!m_exact) return span;
    // The real estimate is at most a step off; settle the edge pixel in integers.
    Wide high = span.any ? span.high : (m_sx - 1) / 2;
    while (inside(high + 1, ry))
      ++high;
    while (2 * high + 1 - m_sx >= -1 && !inside(high, ry))
      --high;
    const Wide low = m_sx - 1 - high;
    if (low > high) return {};
    return {true, low, high};
  }

 private:
  bool inside(Wide x, Wide ry) const {
    const Wide rx = 2 * x + 1 - m_sx;
    const auto rx2 = static_cast<UWide>(rx * rx);
    const auto ry2 = static_cast<UWide>(ry * ry);
    const auto w2 = static_cast<UWide>(m_w * m_w);
    const auto h2 = static_cast<UWide>(m_h * m_h);
    if (rx2 > w2) return false;
    return rx2 * h2 + ry2 * w2 <= w2 * h2;
  }

  Wide m_sx, m_sy, m_w, m_h;
  bool m_exact;
};

// The thinnest outline: the pixels of the filled ellipse with a neighbour to the left, right,
// above or below outside it. A solid brush fills the rest of the ellipse first.
void drawThinEllipse(PixelTarget& target, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                     std::int64_t y2, std::uint32_t penValue, const std::uint32_t* brushValue) {
  const FilledEllipse ellipse(x1, y1, x2, y2);
  const Wide yFirst = std::max<Wide>(y1, 0);
  const Wide yLast = std::min<Wide>(Wide{y2} - 1, target.height() - 1);
  Span above = ellipse.row(yFirst - 1);
  Span here = ellipse.row(yFirst);
  for (Wide y = yFirst; y <= yLast; ++y) {
    const Span below = ellipse.row(y + 1);
    if (here.any) {
      if (brushValue) target.fillSpan(y, here.low, here.high, *brushValue);
      // The inner part has pixels on both sides and in both neighbouring rows.
      Wide innerLow = here.low + 1;
      Wide innerHigh = here.high - 1;
      if (above.any && below.any) {
        innerLow = std::max({innerLow, above.low, below.low});
        innerHigh = std::min({innerHigh, above.high, below.high});
      } else {
        innerHigh = innerLow - 1;
      }
      if (innerLow > innerHigh) {
        target.fillSpan(y, here.low, here.high, penValue);
      } else {
        target.fillSpan(y, here.low, innerLow - 1, penValue);
        target.fillSpan(y, innerHigh + 1, here.high, penValue);
      }
    }
    above = here;
    here = below;
  }
}

// A wide pen centred on the ellipse through the centres of the rectangle's edge pixels: the
// pixels inside that ellipse grown by half the width and not inside it shrunk by half the width.
void drawWideEllipse(PixelTarget& target, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                     std::int64_t y2, int width, std::uint32_t penValue,
                     const std::uint32_t* brushValue) {
  const Wide cx2 = Wide{x1} + x2 - 1;
  const Wide cy2 = Wide{y1} + y2 - 1;
  const Real a = static_cast<Real>(Wide{x2} - x1 - 1) / 2;
  const Real b = static_cast<Real>(Wide{y2} - y1 - 1) / 2;
  const Real r = width / Real{2};
  const Real top = static_cast<Real>(cy2) / 2 - b - r;
  const Real bottom = static_cast<Real>(cy2) / 2 + b + r;
  const Wide yFirst = std::max<Wide>(0, toWide(std::floor(top), -1, target.height()));
  const Wide yLast =
      std::min<Wide>(target.height() - 1, toWide(std::ceil(bottom), -1, target.height()));
  for (Wide y = yFirst; y <= yLast; ++y) {
    if (brushValue) {
      const Span inside = ellipseRow(cx2, cy2, a, b, y, true);
      if (inside.any) target.fillSpan(y, inside.low, inside.high, *brushValue);
    }
    const Span outer = ellipseRow(cx2, cy2, a + r, b + r, y, false);
    if (!outer.any) continue;
    const Span inner = ellipseRow(cx2, cy2, a - r, b - r, y, true);
    if (!inner.any) {
      target.fillSpan(y, outer.low, outer.high, penValue);
    } else {
      target.fillSpan(y, outer.low, inner.low - 1, penValue);
      target.fillSpan(y, inner.high + 1, outer.high, penValue);
    }
  }
}

}  // namespace

void Canvas::DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  PixelTarget target(m_bitmap, m_journal);
  if (!target.drawable()) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  // Nothing to draw when the rectangle, grown by the pen, misses the picture.
  const Wide reach = m_penWidth <= 1 ? 0 : m_penWidth / 2 + 1;
  if (Wide{x2} + reach <= 0 || Wide{x1} - reach >= target.width() || Wide{y2} + reach <= 0 ||
      Wide{y1} - reach >= target.height()) {
    return;
  }
  const std::uint32_t penValue = PixelValueFor(m_bitmap, m_penColor);
  const std::uint32_t brushValue = PixelValueFor(m_bitmap, m_brushColor);
  const std::uint32_t* brush = m_brushStyle == BrushStyle::Solid ? &brushValue : nullptr;
  if (m_penWidth <= 1) {
    drawThinEllipse(target, x1, y1, x2, y2, penValue, brush);
  } else {
    drawWideEllipse(target, x1, y1, x2, y2, m_penWidth, penValue, brush);
  }
  if (target.touched()) changed();
}

}  // namespace zelm
