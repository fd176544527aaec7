#pragma once

#include <cstdint>
#include <span>

#include "model/DrawingSurface.h"

namespace zelm {

/// The pixels of a picture as the image analysis reads them: a size and rows of colours, read a
/// piece of a row at a time, so that an analysis reads only what it looks at and never holds a
/// copy of the picture.
///
/// Pixel (x, y) is the square from (x - 0.5, y - 0.5) to (x + 0.5, y + 0.5) in picture pixels,
/// y = 0 at the top: its centre is the point (x, y), where a click on it lands.
class PixelSource {
 public:
  virtual ~PixelSource() = default;

  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  /// Reads pixels x, x + 1, ..., x + out.size() - 1 of row y into out. The caller keeps them
  /// inside the picture.
  virtual void readRow(std::int32_t y, std::int32_t x, std::span<Color> out) const = 0;
};

}  // namespace zelm
