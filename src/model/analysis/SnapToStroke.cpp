#include "model/analysis/SnapToStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/analysis/Blobs.h"
#include "model/analysis/PixelWindow.h"

namespace zelm {
namespace {

/// How far past the radius the stroke's body and its section are read.
constexpr double kReach = 16.0;
/// The spread across over the spread along below which the pixels around have a direction.
constexpr double kElongated = 0.35;
/// Half the width of the strip across the stroke whose centre is taken, and how far past it a
/// pixel still counts, so that rounding in the direction does not drop one side's pixels.
constexpr double kStripHalfWidth = 1.0;
constexpr double kStripEdge = kStripHalfWidth + 1e-9;

/// The pixels with a share connected to `from` within `radius` of it, in the window.
std::vector<BlobPixel> BodyAround(const ShareWindow& window, PixelPosition from, double radius) {
  const PixelRect& r = window.rect;
  std::vector<std::uint8_t> taken(window.shares.size(), 0);
  const auto index = [&](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y - r.top) * static_cast<std::size_t>(r.width()) +
           static_cast<std::size_t>(x - r.left);
  };
  std::vector<BlobPixel> body;
  std::vector<PixelPosition> pending{from};
  taken[index(from.x, from.y)] = 1;
  while (!pending.empty()) {
    const PixelPosition p = pending.back();
    pending.pop_back();
    body.push_back({p.x, p.y, window.at(p.x, p.y)});
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        const std::int32_t x = p.x + dx, y = p.y + dy;
        const double ox = x - from.x, oy = y - from.y;
        if (!r.contains(x, y) || ox * ox + oy * oy > radius * radius || taken[index(x, y)] ||
            window.at(x, y) <= 0.0f) {
          continue;
        }
        taken[index(x, y)] = 1;
        pending.push_back({x, y});
      }
    }
  }
  return body;
}

struct Spread {
  PicturePoint centre;
  double along = 0.0, across = 0.0;  ///< the variances along and across the main direction
  double angle = 0.0;                ///< the main direction
};

Spread SpreadOf(const std::vector<BlobPixel>& pixels) {
  double w = 0.0, mx = 0.0, my = 0.0;
  for (const BlobPixel& p : pixels) {
    w += p.share;
    mx += p.share * p.x;
    my += p.share * p.y;
  }
  mx /= w;
  my /= w;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (const BlobPixel& p : pixels) {
    sxx += p.share * (p.x - mx) * (p.x - mx);
    syy += p.share * (p.y - my) * (p.y - my);
    sxy += p.share * (p.x - mx) * (p.y - my);
  }
  sxx /= w;
  syy /= w;
  sxy /= w;
  const double mean = 0.5 * (sxx + syy);
  const double half = std::hypot(0.5 * (sxx - syy), sxy);
  return {{mx, my}, mean + half, mean - half, 0.5 * std::atan2(2.0 * sxy, sxx - syy)};
}

}  // namespace

std::optional<PicturePoint> SnapToStroke(const PixelSource& source, PicturePoint click,
                                         double radiusPixels, Color background, double tolerance) {
  const double radius =
      std::clamp(std::isnan(radiusPixels) ? 0.0 : radiusPixels, 0.0, kMostSnapRadius);
  const std::optional<Color> stroke = StrokeColorNear(source, click, radius, background);
  if (!stroke) return std::nullopt;
  const StrokeShare share(*stroke, background, tolerance);
  const ShareWindow window = ReadShares(source, RectAround(source, click, radius + kReach), share);
  const std::optional<PixelPosition> nearest = NearestStrokePixel(window, click, radius);
  if (!nearest) return std::nullopt;

  // The stroke's direction from its pixels around the nearest, over a wider disk while they
  // fill it too evenly to tell (a stroke thicker than the disk).
  Spread spread;
  bool directed = false;
  for (const double around : {4.0, 8.0, kReach}) {
    spread = SpreadOf(BodyAround(window, *nearest, around));
    if (spread.across < kElongated * spread.along) {
      directed = true;
      break;
    }
  }
  if (!directed) return spread.centre;

  // The centre of a strip across the stroke through the nearest pixel: its pixels binned by
  // their distance across, the bins that run on without a gap from the nearest pixel's.
  const double tx = std::cos(spread.angle), ty = std::sin(spread.angle);
  const auto offsets = [&](std::int32_t x, std::int32_t y) {
    const double dx = x - nearest->x, dy = y - nearest->y;
    return PicturePoint{dx * tx + dy * ty, dy * tx - dx * ty};
  };
  const PixelRect& r = window.rect;
  // Every pixel of the window lies within 1.5 x (2 radius + reach) of the nearest pixel.
  const auto bins = static_cast<std::int32_t>(1.5 * (2.0 * radius + kReach)) + 2;
  std::vector<double> binWeight(static_cast<std::size_t>(2 * bins + 1), 0.0);
  const auto binOf = [&](double across) {
    return static_cast<std::int32_t>(std::lround(across)) + bins;
  };
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    for (std::int32_t x = r.left; x < r.right; ++x) {
      const PicturePoint o = offsets(x, y);
      if (std::abs(o.x) <= kStripEdge && window.at(x, y) > 0.0f)
        binWeight[static_cast<std::size_t>(binOf(o.y))] += window.at(x, y);
    }
  }
  std::int32_t low = binOf(0.0), high = low;
  while (low > 0 && binWeight[static_cast<std::size_t>(low - 1)] > 0.0)
    --low;
  while (high + 1 < 2 * bins + 1 && binWeight[static_cast<std::size_t>(high + 1)] > 0.0)
    ++high;
  double weight = 0.0, along = 0.0, across = 0.0;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    for (std::int32_t x = r.left; x < r.right; ++x) {
      const PicturePoint o = offsets(x, y);
      const std::int32_t bin = binOf(o.y);
      if (std::abs(o.x) > kStripEdge || bin < low || bin > high) continue;
      const double s = window.at(x, y);
      weight += s;
      along += s * o.x;
      across += s * o.y;
    }
  }
  along /= weight;
  across /= weight;
  // The centre there, slid along the stroke to the click's foot within the strip.
  const PicturePoint centre{nearest->x + along * tx - across * ty,
                            nearest->y + along * ty + across * tx};
  const double slide = std::clamp((click.x - centre.x) * tx + (click.y - centre.y) * ty,
                                  -kStripHalfWidth, kStripHalfWidth);
  return PicturePoint{centre.x + slide * tx, centre.y + slide * ty};
}

}  // namespace zelm
