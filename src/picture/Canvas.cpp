#include "picture/Canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include "picture/FontSetup.h"

namespace zelm {
namespace {

// Positions arrive as 64-bit integers that may lie anywhere; differences and sums of two of
// them need 65 bits, products of two differences 128.
using Wide = __int128;
using UWide = unsigned __int128;
using Real = long double;  // 64-bit mantissa: every 64-bit position converts exactly

constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kWhite = MakeColor(255, 255, 255);

Wide absWide(Wide v) {
  return v < 0 ? -v : v;
}

std::uint32_t nearestTableEntry(const Bitmap& bitmap, Color color) {
  const auto& table = bitmap.colorTable();
  const std::size_t usable =
      std::min<std::size_t>(table.size(), std::size_t{1} << bitmap.bitsPerPixel());
  std::uint32_t best = 0;
  std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < usable; ++i) {
    const int dr = int((table[i] >> 16) & 0xFF) - RedOf(color);
    const int dg = int((table[i] >> 8) & 0xFF) - GreenOf(color);
    const int db = int(table[i] & 0xFF) - BlueOf(color);
    const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint32_t>(i);
    }
  }
  return best;
}

// An 8-bit channel scaled to the range of the mask's field and put in its place.
std::uint32_t quantise(std::uint32_t mask, std::uint8_t value) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t range = mask >> shift;
  const std::uint64_t field = (value * range + 127) / 255;
  return static_cast<std::uint32_t>(field << shift) & mask;
}

// Writes pixel values into the rows of a bitmap in its own layout. Every span is clipped here,
// so the rasterisers may hand over any position.
class PixelTarget {
 public:
  explicit PixelTarget(Bitmap& bitmap) : m_bitmap(bitmap) {
    switch (bitmap.bitsPerPixel()) {
      case 1:
      case 4:
      case 8:
      case 16:
      case 24:
      case 32:
        m_drawable = !bitmap.empty() && bitmap.pixels() != nullptr;
        break;
      default:
        m_drawable = false;
    }
  }

  bool drawable() const { return m_drawable; }
  bool touched() const { return m_touched; }
  std::int64_t width() const { return m_bitmap.width(); }
  std::int64_t height() const { return m_bitmap.height(); }

  /// Sets the pixels x0..x1 of row y, as far as they lie in the picture.
  void fillSpan(Wide y, Wide x0, Wide x1, std::uint32_t value) {
    if (y < 0 || y >= height()) return;
    x0 = std::max<Wide>(x0, 0);
    x1 = std::min<Wide>(x1, width() - 1);
    if (x0 > x1) return;
    m_touched = true;
    fillRow(m_bitmap.row(static_cast<std::int32_t>(y)), static_cast<std::size_t>(x0),
            static_cast<std::size_t>(x1), value);
  }

 private:
  void fillRow(std::uint8_t* row, std::size_t x0, std::size_t x1, std::uint32_t value) {
    switch (m_bitmap.bitsPerPixel()) {
      case 1: {
        // Most significant bit first.
        std::size_t x = x0;
        for (; x <= x1 && x % 8 != 0; ++x)
          setBit(row, x, value);
        if (x + 7 <= x1) {
          const std::size_t bytes = (x1 + 1 - x) / 8;
          std::memset(row + x / 8, value ? 0xFF : 0x00, bytes);
          x += bytes * 8;
        }
        for (; x <= x1; ++x)
          setBit(row, x, value);
        break;
      }
      case 4: {
        // High nibble first.
        std::size_t x = x0;
        if (x % 2 != 0 && x <= x1) setNibble(row, x++, value);
        if (x + 1 <= x1) {
          const std::size_t bytes = (x1 + 1 - x) / 2;
          std::memset(row + x / 2, static_cast<int>((value << 4) | value), bytes);
          x += bytes * 2;
        }
        if (x <= x1) setNibble(row, x, value);
        break;
      }
      case 8:
        std::memset(row + x0, static_cast<int>(value), x1 - x0 + 1);
        break;
      case 16:
        for (std::size_t x = x0; x <= x1; ++x) {
          row[2 * x] = static_cast<std::uint8_t>(value);
          row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        break;
      case 24:
        for (std::size_t x = x0; x <= x1; ++x) {
          row[3 * x] = static_cast<std::uint8_t>(value);
          row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
        }
        break;
      case 32:
        for (std::size_t x = x0; x <= x1; ++x) {
          row[4 * x] = static_cast<std::uint8_t>(value);
          row[4 * x + 1] = static_cast<std::uint8_t>(value >> 8);
          row[4 * x + 2] = static_cast<std::uint8_t>(value >> 16);
          row[4 * x + 3] = static_cast<std::uint8_t>(value >> 24);
        }
        break;
    }
  }

  static void setBit(std::uint8_t* row, std::size_t x, std::uint32_t value) {
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    row[x / 8] = value ? row[x / 8] | bit : row[x / 8] & ~bit;
  }
  static void setNibble(std::uint8_t* row, std::size_t x, std::uint32_t value) {
    std::uint8_t& byte = row[x / 2];
    byte = x % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (value << 4))
                      : static_cast<std::uint8_t>((byte & 0xF0) | value);
  }

  Bitmap& m_bitmap;
  bool m_drawable = false;
  bool m_touched = false;
};

// The thinnest line from (x0, y0) to (x1, y1), its end pixel left out. Along the major axis
// step i (0 <= i < n) sets the pixel whose minor coordinate is the start's moved by
// i * |minor extent| / n rounded to the nearest pixel; a position exactly between two pixels
// takes the one up or to the left, so that a line drawn backwards sets the same pixels apart
// from its ends. The visible steps are found first, by exact 128-bit arithmetic, so that only
// they cost anything and every pixel is the one the unclipped line would set.
void drawThinLine(PixelTarget& target, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                  std::int64_t y1, std::uint32_t value) {
  const Wide dx = Wide{x1} - x0;
  const Wide dy = Wide{y1} - y0;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = absWide(dx) >= absWide(dy);
  const Wide u0 = xMajor ? x0 : y0;
  const Wide v0 = xMajor ? y0 : x0;
  const Wide du = xMajor ? dx : dy;
  const Wide dv = xMajor ? dy : dx;
  const Wide uSize = xMajor ? target.width() : target.height();
  const Wide vSize = xMajor ? target.height() : target.width();
  const int uStep = du > 0 ? 1 : -1;
  const int vStep = dv >= 0 ? 1 : -1;
  const auto n = static_cast<UWide>(absWide(du));  // at least 1, below 2^64
  const auto a = static_cast<UWide>(absWide(dv));  // at most n

  // Steps whose major coordinate lies in the picture.
  Wide first = uStep > 0 ? std::max<Wide>(0, -u0) : std::max<Wide>(0, u0 - (uSize - 1));
  Wide last = std::min<Wide>(static_cast<Wide>(n) - 1, uStep > 0 ? uSize - 1 - u0 : u0);
  if (first > last) return;

  // Offsets along the minor axis that lie in the picture.
  Wide offsetLow = vStep > 0 ? -v0 : v0 - (vSize - 1);
  const Wide offsetHigh = vStep > 0 ? vSize - 1 - v0 : v0;
  offsetLow = std::max<Wide>(offsetLow, 0);
  if (offsetLow > offsetHigh) return;

  // The minor offset of step i; a product of two values below 2^64 fits in 128 bits. A half
  // rounds towards the smaller coordinate: down when the line goes down or right, else up.
  const bool halvesUp = vStep < 0;
  const auto rounding = [n, halvesUp](UWide remainder) -> Wide {
    return halvesUp ? 2 * remainder >= n : 2 * remainder > n;
  };
  const auto offsetAt = [n, a, &rounding](Wide i) {
    const UWide product = static_cast<UWide>(i) * a;
    return static_cast<Wide>(product / n) + rounding(product % n);
  };
  if (offsetAt(last) < offsetLow || offsetAt(first) > offsetHigh) return;
  // The offset never decreases with i and grows by at most 1 per step: search the first step
  // at or past offsetLow, then the last one not past offsetHigh.
  Wide lo = first;
  Wide hi = last;
  while (lo < hi) {
    const Wide mid = lo + (hi - lo) / 2;
    if (offsetAt(mid) >= offsetLow)
      hi = mid;
    else
      lo = mid + 1;
  }
  first = lo;
  hi = last;
  while (lo < hi) {
    const Wide mid = hi - (hi - lo) / 2;
    if (offsetAt(mid) <= offsetHigh)
      lo = mid;
    else
      hi = mid - 1;
  }
  last = hi;

  const UWide start = static_cast<UWide>(first) * a;
  Wide quotient = static_cast<Wide>(start / n);
  UWide remainder = start % n;
  for (Wide i = first; i <= last; ++i) {
    const Wide u = u0 + uStep * i;
    const Wide v = v0 + vStep * (quotient + rounding(remainder));
    if (xMajor)
      target.fillSpan(v, u, u, value);
    else
      target.fillSpan(u, v, v, value);
    remainder += a;
    if (remainder >= n) {
      remainder -= n;
      ++quotient;
    }
  }
}

// Cuts the segment a-b to the box, Liang-Barsky style; false when nothing is left.
bool clipSegment(Real& ax, Real& ay, Real& bx, Real& by, Real xMin, Real yMin, Real xMax,
                 Real yMax) {
  const Real dx = bx - ax;
  const Real dy = by - ay;
  Real t0 = 0;
  Real t1 = 1;
  const auto edge = [&](Real p, Real q) {
    if (p == 0) return q >= 0;
    const Real t = q / p;
    if (p < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!edge(-dx, ax - xMin) || !edge(dx, xMax - ax) || !edge(-dy, ay - yMin) ||
      !edge(dy, yMax - ay)) {
    return false;
  }
  const Real startX = ax;
  const Real startY = ay;
  ax = startX + t0 * dx;
  ay = startY + t0 * dy;
  bx = startX + t1 * dx;
  by = startY + t1 * dy;
  return true;
}

// Clamps a real to a range that converts safely to an integer.
Wide toWide(Real v, std::int64_t low, std::int64_t high) {
  if (!(v >= low)) return low;  // also catches NaN
  if (v > high) return high;
  return static_cast<Wide>(v);
}

// A line drawn with a round pen of the given width (2 or more): every pixel whose centre lies
// within width / 2 of the segment. Pixel centres sit at integer positions; the pen's centre is
// the pixel's centre for an odd width and half a pixel up and left of it for an even one, so
// that a line is exactly width pixels thick.
void drawWideLine(PixelTarget& target, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                  std::int64_t y1, int width, std::uint32_t value) {
  const Real r = width / Real{2};
  const Real shift = width % 2 == 0 ? Real{0.5} : Real{0};
  Real ax = x0 - shift, ay = y0 - shift, bx = x1 - shift, by = y1 - shift;
  // Points of the segment farther than r from the picture colour nothing: drop them first, so
  // that everything below works on numbers of the picture's size.
  const Real margin = r + 2;
  if (!clipSegment(ax, ay, bx, by, -margin, -margin, target.width() - 1 + margin,
                   target.height() - 1 + margin)) {
    return;
  }
  const Real dx = bx - ax;
  const Real dy = by - ay;
  const Real length = std::sqrt(dx * dx + dy * dy);
  const Wide yFirst =
      std::max<Wide>(0, toWide(std::ceil(std::min(ay, by) - r), -1, target.height()));
  const Wide yLast = std::min<Wide>(target.height() - 1,
                                    toWide(std::floor(std::max(ay, by) + r), -1, target.height()));
  for (Wide y = yFirst; y <= yLast; ++y) {
    const Real row = static_cast<Real>(y);
    Real low = std::numeric_limits<Real>::infinity();
    Real high = -low;
    const auto disc = [&](Real cx, Real cy) {
      const Real d = row - cy;
      if (std::fabs(d) > r) return;
      const Real half = std::sqrt(r * r - d * d);
      low = std::min(low, cx - half);
      high = std::max(high, cx + half);
    };
    disc(ax, ay);
    disc(bx, by);
    if (length > 0) {
      // The band: points whose projection falls on the segment, within r of its line.
      const Real ry = row - ay;
      Real bandLow = -std::numeric_limits<Real>::infinity();
      Real bandHigh = -bandLow;
      bool inBand = true;
      if (dy != 0) {
        Real p = (ry * dx - r * length) / dy;
        Real q = (ry * dx + r * length) / dy;
        if (p > q) std::swap(p, q);
        bandLow = std::max(bandLow, ax + p);
        bandHigh = std::min(bandHigh, ax + q);
      } else {
        inBand = std::fabs(ry) <= r;
      }
      if (dx != 0) {
        Real p = -ry * dy / dx;
        Real q = (length * length - ry * dy) / dx;
        if (p > q) std::swap(p, q);
        bandLow = std::max(bandLow, ax + p);
        bandHigh = std::min(bandHigh, ax + q);
      } else {
        inBand = inBand && ry * dy >= 0 && ry * dy <= length * length;
      }
      if (inBand && bandLow <= bandHigh) {
        low = std::min(low, bandLow);
        high = std::max(high, bandHigh);
      }
    }
    if (low <= high) {
      target.fillSpan(y, toWide(std::ceil(low), -2, target.width() + 1),
                      toWide(std::floor(high), -2, target.width() + 1), value);
    }
  }
}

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

// Sets the pixels under the set pixels of an 8-bit coverage mask placed at (left, top).
void paintMask(PixelTarget& target, const QImage& mask, std::int64_t left, std::int64_t top,
               std::uint32_t value) {
  for (int my = 0; my < mask.height(); ++my) {
    const uchar* line = mask.constScanLine(my);
    for (int mx = 0; mx < mask.width();) {
      if (line[mx] < 0x80) {
        ++mx;
        continue;
      }
      const int runStart = mx;
      while (mx < mask.width() && line[mx] >= 0x80)
        ++mx;
      target.fillSpan(Wide{top} + my, Wide{left} + runStart, Wide{left} + mx - 1, value);
    }
  }
}

// The height at which Qt lays out and rasterises a label: the character height where Qt can
// draw it, else smaller, the outlines being scaled up. The layout's 26.6 fixed-point positions
// overflow beyond 2^25 pixels, so long texts are laid out smaller still.
constexpr int kMaskBytes = 1 << 22;

int glyphPixelsFor(std::int64_t height, qsizetype length) {
  const std::int64_t layoutLimit =
      std::max<std::int64_t>(1, (std::int64_t{1} << 23) / std::max<qsizetype>(length, 1));
  return static_cast<int>(std::min<std::int64_t>({height, kMaxGlyphPixels, layoutLimit}));
}

}  // namespace

std::uint32_t PixelValueFor(const Bitmap& bitmap, Color color) {
  switch (bitmap.bitsPerPixel()) {
    case 1:
    case 4:
    case 8:
      return nearestTableEntry(bitmap, color);
    case 16: {
      const ColorMasks masks = bitmap.effectiveMasks();
      return (quantise(masks.red, RedOf(color)) | quantise(masks.green, GreenOf(color)) |
              quantise(masks.blue, BlueOf(color))) &
             0xFFFF;
    }
    case 32:
      if (bitmap.hasMasks()) {
        const ColorMasks& masks = bitmap.masks();
        return quantise(masks.red, RedOf(color)) | quantise(masks.green, GreenOf(color)) |
               quantise(masks.blue, BlueOf(color));
      }
      [[fallthrough]];
    default:
      return std::uint32_t{RedOf(color)} << 16 | std::uint32_t{GreenOf(color)} << 8 | BlueOf(color);
  }
}

Canvas::Canvas(Bitmap& bitmap, Color windowTextColor)
    : m_bitmap(bitmap), m_windowTextColor(windowTextColor) {
  Reset();
}

void Canvas::Reset() {
  m_penColor = kBlack;
  m_penWidth = 1;
  m_penMode = PenMode::Copy;
  m_brushStyle = BrushStyle::Solid;
  m_brushColor = kWhite;
  m_fontColor = m_windowTextColor;
  m_fontSize = kDefaultFontPoints;
  m_penX = 0;
  m_penY = 0;
}

QFont Canvas::font() const {
  return LabelFont(
      static_cast<int>(std::min<std::int64_t>(CharacterHeightFor(m_fontSize), kMaxGlyphPixels)));
}

void Canvas::changed() const {
  if (m_changed) m_changed();
}

void Canvas::SetPenPosition(std::int64_t x, std::int64_t y) {
  m_penX = x;
  m_penY = y;
}

void Canvas::DrawLineTo(std::int64_t x, std::int64_t y) {
  const std::int64_t fromX = m_penX;
  const std::int64_t fromY = m_penY;
  m_penX = x;
  m_penY = y;
  PixelTarget target(m_bitmap);
  if (!target.drawable()) return;
  const std::uint32_t value = PixelValueFor(m_bitmap, m_penColor);
  if (m_penWidth <= 1) {
    drawThinLine(target, fromX, fromY, x, y, value);
  } else {
    drawWideLine(target, fromX, fromY, x, y, m_penWidth, value);
  }
  if (target.touched()) changed();
}

void Canvas::DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  PixelTarget target(m_bitmap);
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

void Canvas::DrawLabel(std::int64_t x, std::int64_t y, const std::string& text) {
  PixelTarget target(m_bitmap);
  if (!target.drawable() || text.empty()) return;

  const QString label = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const std::int64_t height = CharacterHeightFor(m_fontSize);
  const int glyphPixels = glyphPixelsFor(height, label.size());
  const QFont font = LabelFont(glyphPixels);
  const QFontMetrics metrics(font);
  const Real scale = static_cast<Real>(height) / glyphPixels;

  // The text cell, and the ink that may stick out of it, relative to (x, y) in glyph pixels.
  const int ascent = metrics.ascent();
  const int advance = metrics.horizontalAdvance(label);
  const QRect ink = metrics.boundingRect(label).translated(0, ascent);
  const Real left = std::min(0, ink.left());
  const Real right = std::max(advance, ink.right() + 1);
  const Real top = std::min(0, ink.top());
  const Real bottom = std::max(metrics.height(), ink.bottom() + 1);

  // The part of that box, one pixel larger all round, that lies in the picture.
  const auto clipX = [&](Real v) { return toWide(std::floor(v), -2, target.width() + 1); };
  const auto clipY = [&](Real v) { return toWide(std::floor(v), -2, target.height() + 1); };
  const Wide boxLeft = std::max<Wide>(0, clipX(x + left * scale) - 1);
  const Wide boxRight = std::min<Wide>(target.width(), clipX(x + right * scale) + 2);
  const Wide boxTop = std::max<Wide>(0, clipY(y + top * scale) - 1);
  const Wide boxBottom = std::min<Wide>(target.height(), clipY(y + bottom * scale) + 2);
  if (boxLeft >= boxRight || boxTop >= boxBottom) return;

  if (m_brushStyle == BrushStyle::Solid) {
    const std::uint32_t brushValue = PixelValueFor(m_bitmap, m_brushColor);
    const Wide cellRight = toWide(std::ceil(x + advance * scale), -2, target.width() + 1);
    const Wide cellBottom =
        toWide(std::ceil(y + metrics.height() * scale), -2, target.height() + 1);
    for (Wide row = std::max<Wide>(y, 0); row < cellBottom; ++row) {
      target.fillSpan(row, x, cellRight - 1, brushValue);
    }
  }

  // The glyphs are rasterised into a coverage mask of the visible part of the label, a band of
  // rows at a time, so that even a label larger than the picture needs little memory.
  QPainterPath outline;
  if (glyphPixels != height) outline.addText(0, ascent, font, label);
  const std::uint32_t fontValue = PixelValueFor(m_bitmap, m_fontColor);
  const auto maskWidth = static_cast<int>(boxRight - boxLeft);
  const int bandRows = std::max(1, kMaskBytes / maskWidth);
  for (Wide bandTop = boxTop; bandTop < boxBottom; bandTop += bandRows) {
    const auto rows = static_cast<int>(std::min<Wide>(bandRows, boxBottom - bandTop));
    QImage mask(maskWidth, rows, QImage::Format_Alpha8);
    if (mask.isNull()) return;
    mask.fill(0);
    {
      QPainter painter(&mask);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setRenderHint(QPainter::TextAntialiasing, false);
      const auto originX = static_cast<double>(Wide{x} - boxLeft);
      const auto originY = static_cast<double>(Wide{y} - bandTop);
      if (glyphPixels == height) {
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(QPointF(originX, originY + ascent), label);
      } else {
        const auto s = static_cast<double>(scale);
        painter.fillPath(QTransform(s, 0, 0, s, originX, originY).map(outline), QColor(0, 0, 0));
      }
    }
    paintMask(target, mask, static_cast<std::int64_t>(boxLeft), static_cast<std::int64_t>(bandTop),
              fontValue);
  }
  if (target.touched()) changed();
}

}  // namespace zelm
