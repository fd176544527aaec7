#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/analysis/PixelSource.h"
#include "model/analysis/StrokeColor.h"
#include "model/points/PointList.h"

namespace zelm {

/// A rectangle of pixels: columns left..right - 1, rows top..bottom - 1.
struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// A pixel's column and row.
struct PixelPosition {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
};

/// The pixels whose centres lie within `reach` of the point along each axis, inside the picture;
/// empty for a point that is not finite or a picture it misses.
PixelRect RectAround(const PixelSource& source, PicturePoint centre, double reach);

/// The whole picture.
inline PixelRect WholePicture(const PixelSource& source) {
  return {0, 0, source.width(), source.height()};
}

/// The colours of a rectangle of the picture, read row by row.
struct ColorWindow {
  PixelRect rect;
  std::vector<Color> colors;

  Color at(std::int32_t x, std::int32_t y) const {
    return colors[static_cast<std::size_t>(y - rect.top) * static_cast<std::size_t>(rect.width()) +
                  static_cast<std::size_t>(x - rect.left)];
  }
};
ColorWindow ReadColors(const PixelSource& source, PixelRect rect);

/// The stroke shares of a rectangle of the picture, read row by row.
struct ShareWindow {
  PixelRect rect;
  std::vector<float> shares;

  float at(std::int32_t x, std::int32_t y) const {
    return shares[static_cast<std::size_t>(y - rect.top) * static_cast<std::size_t>(rect.width()) +
                  static_cast<std::size_t>(x - rect.left)];
  }
  /// 0 outside the window.
  float atOrZero(std::int32_t x, std::int32_t y) const {
    return rect.contains(x, y) ? at(x, y) : 0.0f;
  }
};
ShareWindow ReadShares(const PixelSource& source, PixelRect rect, const StrokeShare& share);

/// The pixel nearest the point, its centre within the radius, whose share is at least half the
/// largest share within the radius: a pixel of the stroke's body rather than of its faint edge.
/// Nothing when no pixel within the radius holds any share.
std::optional<PixelPosition> NearestStrokePixel(const ShareWindow& window, PicturePoint at,
                                                double radius);

}  // namespace zelm
