#include "picture/Canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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
  return static_cast<std::int64_t>(v);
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
  // From here on every number lies within the grown picture, where doubles are exact enough
  // and much faster.
  const double px = static_cast<double>(ax), py = static_cast<double>(ay);
  const double qx = static_cast<double>(bx), qy = static_cast<double>(by);
  const double radius = static_cast<double>(r);
  const double dx = qx - px;
  const double dy = qy - py;
  const double lengthSquared = dx * dx + dy * dy;
  const double reach = radius * std::sqrt(lengthSquared);
  const double xLimit = static_cast<double>(target.width() + 1);
  const auto column = [xLimit](double v) {
    return static_cast<std::int64_t>(std::clamp(v, -2.0, xLimit));
  };
  const Wide yFirst =
      std::max<Wide>(0, toWide(std::ceil(std::min(ay, by) - r), -1, target.height()));
  const Wide yLast = std::min<Wide>(target.height() - 1,
                                    toWide(std::floor(std::max(ay, by) + r), -1, target.height()));
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (Wide y = yFirst; y <= yLast; ++y) {
    const double row = static_cast<double>(y);
    double low = kInfinity;
    double high = -kInfinity;
    const auto disc = [&](double cx, double cy) {
      const double d = row - cy;
      if (std::fabs(d) > radius) return;
      const double half = std::sqrt(radius * radius - d * d);
      low = std::min(low, cx - half);
      high = std::max(high, cx + half);
    };
    disc(px, py);
    disc(qx, qy);
    if (lengthSquared > 0) {
      // The band: points whose projection falls on the segment, within r of its line.
      const double ry = row - py;
      double bandLow = -kInfinity;
      double bandHigh = kInfinity;
      bool inBand = true;
      if (dy != 0) {
        double p = (ry * dx - reach) / dy;
        double q = (ry * dx + reach) / dy;
        if (p > q) std::swap(p, q);
        bandLow = std::max(bandLow, px + p);
        bandHigh = std::min(bandHigh, px + q);
      } else {
        inBand = std::fabs(ry) <= radius;
      }
      if (dx != 0) {
        double p = -ry * dy / dx;
        double q = (lengthSquared - ry * dy) / dx;
        if (p > q) std::swap(p, q);
        bandLow = std::max(bandLow, px + p);
        bandHigh = std::min(bandHigh, px + q);
      } else {
        inBand = inBand && ry * dy >= 0 && ry * dy <= lengthSquared;
      }
      if (inBand && bandLow <= bandHigh) {
        low = std::min(low, bandLow);
        high = std::max(high, bandHigh);
      }
    }
    if (low <= high) target.fillSpan(y, column(std::ceil(low)), column(std::floor(high)), value);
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

// Labels. Qt lays out and rasterises the glyphs into an 8-bit coverage mask; its set pixels
// become runs of a row that are written into the bitmap in its own format.

// A row's run of glyph pixels, relative to the label's top-left corner.
struct LabelRun {
  std::int64_t y, x0, x1;
};

// Where a label lies relative to its top-left corner, in picture pixels: the box that holds its
// text cell and its ink with a pixel to spare all round (right and bottom exclusive), and the
// cell that a solid brush fills.
struct LabelExtent {
  std::int64_t left, top, right, bottom;
  std::int64_t cellWidth, cellHeight;
};

// Masks are drawn in bands of at most this many bytes.
constexpr int kMaskBytes = 1 << 22;
// Labels whose box holds at most this many pixels are rasterised whole and kept.
constexpr std::int64_t kKeptLabelPixels = 1 << 22;
// The kept labels hold at most this many runs in all.
constexpr std::size_t kKeptRuns = 1 << 20;

// The height at which Qt lays out and rasterises a label: the character height where Qt can
// draw it, else smaller, the outlines being scaled up. The layout's 26.6 fixed-point positions
// overflow beyond 2^25 pixels, so long texts are laid out smaller still.
int glyphPixelsFor(std::int64_t height, qsizetype length) {
  const std::int64_t layoutLimit =
      std::max<std::int64_t>(1, (std::int64_t{1} << 23) / std::max<qsizetype>(length, 1));
  return static_cast<int>(std::min<std::int64_t>({height, kMaxGlyphPixels, layoutLimit}));
}

// A label laid out by Qt at a character height.
class LabelLayout {
 public:
  LabelLayout(const std::string& text, std::int64_t height)
      : m_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
        m_height(height),
        m_glyphPixels(glyphPixelsFor(height, m_text.size())),
        m_font(LabelFont(m_glyphPixels)),
        m_scale(static_cast<Real>(height) / m_glyphPixels) {
    const QFontMetrics metrics(m_font);
    m_ascent = metrics.ascent();
    const int advance = metrics.horizontalAdvance(m_text);
    const QRect ink = metrics.boundingRect(m_text).translated(0, m_ascent);
    const auto scaled = [this](int v, int spare) {
      return static_cast<std::int64_t>(std::floor(v * m_scale)) + spare;
    };
    m_extent.left = scaled(std::min(0, ink.left()), -1);
    m_extent.top = scaled(std::min(0, ink.top()), -1);
    m_extent.right = scaled(std::max(advance, ink.right() + 1), 2);
    m_extent.bottom = scaled(std::max(metrics.height(), ink.bottom() + 1), 2);
    m_extent.cellWidth = static_cast<std::int64_t>(std::ceil(advance * m_scale));
    m_extent.cellHeight = static_cast<std::int64_t>(std::ceil(metrics.height() * m_scale));
  }

  const LabelExtent& extent() const { return m_extent; }

  // Draws the glyphs into the mask with the label's top-left corner at (originX, originY).
  void draw(QImage& mask, double originX, double originY) const {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (m_glyphPixels == m_height) {
      painter.setFont(m_font);
      painter.setPen(QColor(0, 0, 0));
      painter.drawText(QPointF(originX, originY + m_ascent), m_text);
    } else {
      if (m_outline.isEmpty()) m_outline.addText(0, m_ascent, m_font, m_text);
      const auto s = static_cast<double>(m_scale);
      painter.fillPath(QTransform(s, 0, 0, s, originX, originY).map(m_outline), QColor(0, 0, 0));
    }
  }

 private:
  QString m_text;
  std::int64_t m_height;
  int m_glyphPixels;
  QFont m_font;
  Real m_scale;
  int m_ascent = 0;
  LabelExtent m_extent{};
  mutable QPainterPath m_outline;  // made at the first draw, for heights Qt cannot rasterise
};

// Calls run(y, x0, x1) for every run of set pixels in the mask.
template <typename Run>
void forEachRun(const QImage& mask, Run&& run) {
  const int width = mask.width();
  const int height = mask.height();
  for (int my = 0; my < height; ++my) {
    const uchar* line = mask.constScanLine(my);
    int mx = 0;
    while (mx < width) {
      if (line[mx] < 0x80) {
        ++mx;
        continue;
      }
      const int start = mx;
      while (mx < width && line[mx] >= 0x80)
        ++mx;
      run(my, start, mx - 1);
    }
  }
}

struct RenderedLabel {
  LabelExtent extent;
  std::vector<LabelRun> runs;
};

// The whole label rasterised once.
std::shared_ptr<const RenderedLabel> renderWhole(const LabelLayout& layout) {
  const LabelExtent& e = layout.extent();
  QImage mask(static_cast<int>(e.right - e.left), static_cast<int>(e.bottom - e.top),
              QImage::Format_Alpha8);
  if (mask.isNull()) return nullptr;
  mask.fill(0);
  layout.draw(mask, static_cast<double>(-e.left), static_cast<double>(-e.top));
  auto rendered = std::make_shared<RenderedLabel>();
  rendered->extent = e;
  forEachRun(mask, [&](int my, int x0, int x1) {
    rendered->runs.push_back({e.top + my, e.left + x0, e.left + x1});
  });
  return rendered;
}

// Labels already rasterised, by text and character height, so that a redraw, which draws the
// same labels again, spends nothing on the glyphs. The least recently used go first.
class LabelStore {
 public:
  std::shared_ptr<const RenderedLabel> find(const std::string& text, std::int64_t height) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find({height, text});
    if (found == m_index.end()) return nullptr;
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->label;
  }

  void keep(const std::string& text, std::int64_t height,
            std::shared_ptr<const RenderedLabel> label) {
    const std::lock_guard lock(m_mutex);
    if (label->runs.size() > kKeptRuns || m_index.count({height, text})) return;
    m_runs += label->runs.size();
    m_order.push_front({{height, text}, std::move(label)});
    m_index.emplace(m_order.front().key, m_order.begin());
    while (m_runs > kKeptRuns) {
      m_runs -= m_order.back().label->runs.size();
      m_index.erase(m_order.back().key);
      m_order.pop_back();
    }
  }

 private:
  using Key = std::pair<std::int64_t, std::string>;
  struct Entry {
    Key key;
    std::shared_ptr<const RenderedLabel> label;
  };
  std::mutex m_mutex;
  std::list<Entry> m_order;
  std::map<Key, std::list<Entry>::iterator> m_index;
  std::size_t m_runs = 0;
};

LabelStore& keptLabels() {
  static LabelStore store;
  return store;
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
  const std::int64_t height = CharacterHeightFor(m_fontSize);
  std::shared_ptr<const RenderedLabel> rendered = keptLabels().find(text, height);
  std::optional<LabelLayout> layout;
  const LabelExtent extent = rendered ? rendered->extent : layout.emplace(text, height).extent();

  // The part of the label's box that lies in the picture.
  const Wide boxLeft = std::max<Wide>(0, Wide{x} + extent.left);
  const Wide boxRight = std::min<Wide>(target.width(), Wide{x} + extent.right);
  const Wide boxTop = std::max<Wide>(0, Wide{y} + extent.top);
  const Wide boxBottom = std::min<Wide>(target.height(), Wide{y} + extent.bottom);
  if (boxLeft >= boxRight || boxTop >= boxBottom) return;

  if (m_brushStyle == BrushStyle::Solid) {
    const std::uint32_t brushValue = PixelValueFor(m_bitmap, m_brushColor);
    const Wide cellBottom = std::min<Wide>(target.height(), Wide{y} + extent.cellHeight);
    for (Wide row = std::max<Wide>(y, 0); row < cellBottom; ++row) {
      target.fillSpan(row, x, Wide{x} + extent.cellWidth - 1, brushValue);
    }
  }

  const std::uint32_t fontValue = PixelValueFor(m_bitmap, m_fontColor);
  if (!rendered &&
      Wide{extent.right - extent.left} * (extent.bottom - extent.top) <= kKeptLabelPixels) {
    rendered = renderWhole(*layout);
    if (rendered) keptLabels().keep(text, height, rendered);
  }
  if (rendered) {
    for (const LabelRun& run : rendered->runs) {
      target.fillSpan(Wide{y} + run.y, Wide{x} + run.x0, Wide{x} + run.x1, fontValue);
    }
  } else {
    // A label too large to keep: only its visible part is rasterised, a band of rows at a
    // time, so that even one larger than the picture needs little memory.
    const auto maskWidth = static_cast<int>(boxRight - boxLeft);
    const int bandRows = std::max(1, kMaskBytes / maskWidth);
    for (Wide bandTop = boxTop; bandTop < boxBottom; bandTop += bandRows) {
      const auto rows = static_cast<int>(std::min<Wide>(bandRows, boxBottom - bandTop));
      QImage mask(maskWidth, rows, QImage::Format_Alpha8);
      if (mask.isNull()) break;
      mask.fill(0);
      layout->draw(mask, static_cast<double>(Wide{x} - boxLeft),
                   static_cast<double>(Wide{y} - bandTop));
      forEachRun(mask, [&](int my, int x0, int x1) {
        target.fillSpan(bandTop + my, boxLeft + x0, boxLeft + x1, fontValue);
      });
    }
  }
  if (target.touched()) changed();
}

}  // namespace zelm
