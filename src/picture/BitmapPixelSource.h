#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/analysis/PixelSource.h"
#include "picture/Bitmap.h"

namespace zelm {

/// A bitmap's pixels for the image analysis, read straight from its rows in its own format (1, 4
/// or 8 bits through the colour table, 16 or 32 bits through the masks, 24 bits). The bitmap
/// must outlive the source and keep its size and format while the source is in use.
class BitmapPixelSource final : public PixelSource {
 public:
  explicit BitmapPixelSource(const Bitmap& bitmap);

  std::int32_t width() const override { return m_bitmap.width(); }
  std::int32_t height() const override { return m_bitmap.height(); }
  void readRow(std::int32_t y, std::int32_t x, std::span<Color> out) const override;

 private:
  const Bitmap& m_bitmap;
  /// The colour table as Colors, black past the bitmap's table, for the depths that have one.
  std::array<Color, 256> m_palette{};
  ColorMasks m_masks;
};

}  // namespace zelm
