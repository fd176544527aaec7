#include "picture/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

}  // namespace

void Canvas::DrawLineTo(std::int64_t x, std::int64_t y) {
  const std::int64_t fromX = m_penX;
  const std::int64_t fromY = m_penY;
  m_penX = x;
  m_penY = y;
  PixelTarget target(m_bitmap, m_journal);
  if (!target.drawable()) return;
  const std::uint32_t value = PixelValueFor(m_bitmap, m_penColor);
  if (m_penWidth <= 1) {
    drawThinLine(target, fromX, fromY, x, y, value);
  } else {
    drawWideLine(target, fromX, fromY, x, y, m_penWidth, value);
  }
  if (target.touched()) changed();
}

}  // namespace zelm
