#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "model/analysis/PixelSource.h"
#include "model/analysis/PixelWindow.h"
#include "model/analysis/StrokeColor.h"
#include "model/points/PointList.h"

namespace zelm {

/// A blob: pixels holding some of the stroke colour, each touching another by a side or a
/// corner.
struct Blob {
  double weight = 0.0;            ///< the sum of its shares: its area in pixels
  double sumX = 0.0, sumY = 0.0;  ///< its pixels' positions times their shares, summed
  PixelRect bounds;               ///< the smallest rectangle that holds it
  PixelPosition first;            ///< its first pixel in reading order
  bool holdsMark = false;         ///< whether it holds the pixel marked for the scan

  /// Its share-weighted centroid.
  PicturePoint centre() const { return {sumX / weight, sumY / weight}; }
};

/// Every blob inside the rectangle (cut by its edges), found row by row and passed to `found`
/// as soon as it is complete, in the order in which the blobs end. Only the blobs that reach
/// the present row are held, so the memory taken is in proportion to a row.
void ScanBlobs(const PixelSource& source, PixelRect area, const StrokeShare& share,
               std::optional<PixelPosition> mark, const std::function<void(const Blob&)>& found);

/// A pixel of a blob and its share.
struct BlobPixel {
  std::int32_t x = 0, y = 0;
  float share = 0.0f;
};

/// The pixels of the blob that holds `first`, reading only the rectangle that holds the blob.
std::vector<BlobPixel> BlobPixels(const PixelSource& source, PixelRect bounds, PixelPosition first,
                                  const StrokeShare& share);

/// The share-weighted centres of the `count` groups the blob's pixels fall into, from left to
/// right: k-means begun from slices of equal weight along the blob's longest direction.
std::vector<PicturePoint> SplitBlob(std::span<const BlobPixel> pixels, int count);

}  // namespace zelm
