/*
 * Builds pixel rectangles around a point, clamped to the picture, and reads a rectangle's colours
 * or stroke shares into row-major buffers through readRow. It also finds the nearest pixel of a
 * stroke's body in a share window. The buffers use the same (y - top) * width + (x - left) layout
 * that the windows' at() reads.
 */
#include "model/analysis/PixelWindow.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace zelm {
namespace {

/// The coordinate as a pixel index clamped to lo..hi, taken in double first so that no value
/// overflows the cast.
std::int32_t ClampedIndex(double value, std::int32_t lo, std::int32_t hi) {
  return static_cast<std::int32_t>(
      std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

PixelRect RectAround(const PixelSource& source, PicturePoint centre, double reach) {
  // The negated comparison rejects a NaN reach as well as a negative one.
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !(reach >= 0.0)) return {};
  const std::int32_t width = source.width(), height = source.height();
  PixelRect rect;
  // Example: centre.x 10.3 with reach 2 gives left = ceil(8.3) = 9 and right = floor(12.3) + 1 =
  // 13. That is columns 9 to 12, whose centres lie within 2 of 10.3. An infinite reach clamps to
  // the whole width.
  rect.left = ClampedIndex(std::ceil(centre.x - reach), 0, width);
  rect.right = ClampedIndex(std::floor(centre.x + reach) + 1.0, 0, width);
  rect.top = ClampedIndex(std::ceil(centre.y - reach), 0, height);
  rect.bottom = ClampedIndex(std::floor(centre.y + reach) + 1.0, 0, height);
  // A rectangle that misses the picture comes back as the default rectangle rather than with its
  // clamped edges.
  if (rect.empty()) return {};
  return rect;
}

ColorWindow ReadColors(const PixelSource& source, PixelRect rect) {
  ColorWindow window{rect, {}};
  if (rect.empty()) return window;
  const auto width = static_cast<std::size_t>(rect.width());
  window.colors.resize(width * static_cast<std::size_t>(rect.height()));
  for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
    // Each row is read straight into its slice of the buffer, at offset (y - top) * width.
    source.readRow(y, rect.left,
                   std::span<Color>(window.colors)
                       .subspan(static_cast<std::size_t>(y - rect.top) * width, width));
  }
  return window;
}

ShareWindow ReadShares(const PixelSource& source, PixelRect rect, const StrokeShare& share) {
  ShareWindow window{rect, {}};
  if (rect.empty()) return window;
  const auto width = static_cast<std::size_t>(rect.width());
  std::vector<Color> row(width);
  window.shares.resize(width * static_cast<std::size_t>(rect.height()));
  std::size_t i = 0;
  for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
    // One row buffer is reused. Its colours are converted to shares and written on in row-major
    // order.
    source.readRow(y, rect.left, row);
    for (const Color c : row)
      window.shares[i++] = share(c);
  }
  return window;
}

std::optional<PixelPosition> NearestStrokePixel(const ShareWindow& window, PicturePoint at,
                                                double radius) {
  const PixelRect& r = window.rect;
  const double radiusSquared = radius * radius;
  const auto within = [&](std::int32_t x, std::int32_t y) {
    const double dx = x - at.x, dy = y - at.y;
    return dx * dx + dy * dy <= radiusSquared;
  };
  // The first pass finds the largest share within the radius. The second pass considers only
  // pixels holding at least half of it; for example, a largest share of 0.8 excludes pixels under
  // 0.4.
  float largest = 0.0f;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    for (std::int32_t x = r.left; x < r.right; ++x) {
      if (within(x, y)) largest = std::max(largest, window.at(x, y));
    }
  }
  if (largest <= 0.0f) return std::nullopt;
  std::optional<PixelPosition> best;
  double bestDistance = 0.0;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    for (std::int32_t x = r.left; x < r.right; ++x) {
      if (!within(x, y) || window.at(x, y) < 0.5f * largest) continue;
      const double dx = x - at.x, dy = y - at.y;
      const double distance = dx * dx + dy * dy;
      // The strict comparison keeps the earliest pixel in reading order among equally near ones.
      if (!best || distance < bestDistance) {
        best = PixelPosition{x, y};
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace zelm
