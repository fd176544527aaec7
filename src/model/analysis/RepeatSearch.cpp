#include "model/analysis/RepeatSearch.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "model/analysis/Markers.h"
#include "model/analysis/PixelWindow.h"
#include "model/analysis/StrokeColor.h"
#include "model/analysis/TraceCurve.h"

namespace zelm {
namespace {

std::vector<PicturePoint> SearchFrom(const PixelSource& source, const CurveSearch& search,
                                     PicturePoint start, Color background) {
  if (search.What == CurveSearch::Kind::Markers) {
    MarkerSettings settings;
    settings.tolerance = search.Tolerance;
    return FindMarkers(source, start, search.Stroke, background, settings);
  }
  TraceSettings settings;
  settings.tolerance = search.Tolerance;
  settings.step = search.Step;
  return TraceCurve(source, start, search.Stroke, background, settings);
}

/// The share a pixel must hold to be of the stroke's colour: half of it at least, a pixel of a
/// stroke's body. A faint edge of a stroke of another colour can lie near enough to the mixes of
/// this one with the background to hold a little of it.
constexpr float kClearShare = 0.5f;

/// The pixel of the window nearest the point, its centre within the radius, that holds the
/// stroke's colour.
std::optional<PixelPosition> NearestClearPixel(const ShareWindow& window, PicturePoint at,
                                               double radius) {
  std::optional<PixelPosition> best;
  double bestDistance = radius * radius;
  for (std::int32_t y = window.rect.top; y < window.rect.bottom; ++y) {
    for (std::int32_t x = window.rect.left; x < window.rect.right; ++x) {
      if (window.at(x, y) < kClearShare) continue;
      const double dx = x - at.x, dy = y - at.y;
      const double distance = dx * dx + dy * dy;
      if (distance < bestDistance || (!best && distance == bestDistance)) {
        best = PixelPosition{x, y};
        bestDistance = distance;
      }
    }
  }
  return best;
}

PicturePoint CentreOf(PixelPosition pixel) {
  return {double(pixel.x), double(pixel.y)};
}

/// The pixel of the stroke colour nearest the start in the picture's column through it.
std::optional<PixelPosition> NearestInColumn(const PixelSource& source, PicturePoint start,
                                             const StrokeShare& share) {
  if (!std::isfinite(start.x) || !std::isfinite(start.y)) return std::nullopt;
  const double column = std::round(start.x);
  if (column < 0.0 || column >= source.width()) return std::nullopt;
  const auto x = static_cast<std::int32_t>(column);
  const ShareWindow window = ReadShares(source, {x, 0, x + 1, source.height()}, share);
  // The whole column lies within the radius, however far the start is above or below it.
  const double radius = 2.0 * (source.height() + std::abs(start.y)) + 1.0;
  return NearestClearPixel(window, {column, start.y}, radius);
}

}  // namespace

std::vector<PicturePoint> RepeatSearch(const PixelSource& source, const CurveSearch& search,
                                       Color background) {
  const StrokeShare share(search.Stroke, background, search.Tolerance);
  const ShareWindow around =
      ReadShares(source, RectAround(source, search.Start, search.Reach), share);
  if (const std::optional<PixelPosition> near =
          NearestClearPixel(around, search.Start, search.Reach)) {
    // The first search started where it was asked for, and so does this one, so that a picture
    // alike gives the same points; a stroke within the reach but farther than the trace looks
    // from its start is followed from its pixel nearest the start.
    std::vector<PicturePoint> points = SearchFrom(source, search, search.Start, background);
    if (!points.empty()) return points;
    return SearchFrom(source, search, CentreOf(*near), background);
  }
  if (const std::optional<PixelPosition> crossing = NearestInColumn(source, search.Start, share))
    return SearchFrom(source, search, CentreOf(*crossing), background);
  return {};
}

}  // namespace zelm
