#include "model/analysis/Markers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/analysis/Blobs.h"
#include "model/analysis/PixelWindow.h"

namespace zelm {
namespace {

/// How far the first marker may reach from its nearest pixel.
constexpr std::int32_t kMarkerReach = 64;

/// Whether a blob's bounds are within `count` markers' bounds of the first marker's (a pixel of
/// slack for anti-aliasing).
bool FitsWithin(const PixelRect& bounds, const PixelRect& marker, double count) {
  return bounds.width() <= count * marker.width() + 1.0 &&
         bounds.height() <= count * marker.height() + 1.0;
}

/// The first marker: the blob that holds the stroke pixel nearest the point; nothing when there
/// is none or it reaches past the marker's greatest size.
std::optional<Blob> FirstMarker(const PixelSource& source, PicturePoint near,
                                const StrokeShare& share, double searchRadius) {
  const ShareWindow window = ReadShares(source, RectAround(source, near, searchRadius), share);
  const std::optional<PixelPosition> pixel = NearestStrokePixel(window, near, searchRadius);
  if (!pixel) return std::nullopt;
  const PixelRect area = RectAround(source, {double(pixel->x), double(pixel->y)}, kMarkerReach);
  std::optional<Blob> marker;
  ScanBlobs(source, area, share, pixel, [&](const Blob& blob) {
    if (blob.holdsMark) marker = blob;
  });
  if (!marker) return std::nullopt;
  const PixelRect picture = WholePicture(source);
  const PixelRect& b = marker->bounds;
  if ((b.left == area.left && area.left != picture.left) ||
      (b.top == area.top && area.top != picture.top) ||
      (b.right == area.right && area.right != picture.right) ||
      (b.bottom == area.bottom && area.bottom != picture.bottom)) {
    return std::nullopt;
  }
  return marker;
}

}  // namespace

std::vector<PicturePoint> FindMarkers(const PixelSource& source, PicturePoint near, Color stroke,
                                      Color background, const MarkerSettings& settings) {
  const StrokeShare share(stroke, background, settings.tolerance);
  const std::optional<Blob> marker = FirstMarker(source, near, share, settings.searchRadius);
  if (!marker) return {};

  std::vector<PicturePoint> points;
  std::vector<std::pair<Blob, int>> touching;
  ScanBlobs(source, WholePicture(source), share, std::nullopt, [&](const Blob& blob) {
    const double ratio = blob.weight / marker->weight;
    if (ratio < settings.smallestArea) return;
    if (ratio <= settings.largestArea && FitsWithin(blob.bounds, marker->bounds, 1.5)) {
      points.push_back(blob.centre());
      return;
    }
    const auto count = static_cast<int>(std::lround(ratio));
    if (count >= 2 && count <= settings.mostTouching &&
        FitsWithin(blob.bounds, marker->bounds, count)) {
      touching.emplace_back(blob, count);
    }
  });
  for (const auto& [blob, count] : touching) {
    const std::vector<PicturePoint> split =
        SplitBlob(BlobPixels(source, blob.bounds, blob.first, share), count);
    points.insert(points.end(), split.begin(), split.end());
  }
  std::sort(points.begin(), points.end(),
            [](PicturePoint a, PicturePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return points;
}

}  // namespace zelm
