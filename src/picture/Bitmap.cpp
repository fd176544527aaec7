#include "picture/Bitmap.h"

#include <utility>

namespace zelm {

bool Bitmap::reset(std::int32_t width, std::int32_t height, int bitsPerPixel) {
  const std::size_t stride = static_cast<std::size_t>(strideFor(width, bitsPerPixel));
  const std::size_t size = stride * static_cast<std::size_t>(height);
  // A thirty-second more memory than the pixels need may go to rounding up to whole huge
  // pages (a larger tail is small pages); at 1 and 4 bits per pixel as much as one byte per
  // pixel, the 8-bit plane drawing and viewing such a picture take anyway.
  const std::size_t slack =
      size / 32 + (bitsPerPixel <= 4 ? static_cast<std::size_t>(width) * height : 0);
  const bool zeroed = m_pixels.resize(size, slack);
  m_width = width;
  m_height = height;
  m_bitsPerPixel = bitsPerPixel;
  m_stride = stride;
  return zeroed;
}

std::uint32_t Bitmap::rgbAt(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p = row(y);
  switch (m_bitsPerPixel) {
    case 1:
      return TableRgb(m_colorTable, IndexAt<1>(p, x));
    case 4:
      return TableRgb(m_colorTable, IndexAt<4>(p, x));
    case 8:
      return TableRgb(m_colorTable, IndexAt<8>(p, x));
    case 16:
      return MaskedRgb(PixelWordAt<2>(p, x), effectiveMasks());
    case 24:
      return BgrAt<3>(p, x);
    case 32:
      return MaskedRgb(PixelWordAt<4>(p, x), effectiveMasks());
    default:
      return 0;
  }
}

void Bitmap::swap(Bitmap& other) noexcept {
  std::swap(m_width, other.m_width);
  std::swap(m_height, other.m_height);
  std::swap(m_bitsPerPixel, other.m_bitsPerPixel);
  std::swap(m_stride, other.m_stride);
  m_pixels.swap(other.m_pixels);
  m_colorTable.swap(other.m_colorTable);
  std::swap(m_hasMasks, other.m_hasMasks);
  std::swap(m_masks, other.m_masks);
  std::swap(m_headerKind, other.m_headerKind);
  std::swap(m_rowOrder, other.m_rowOrder);
  std::swap(m_details, other.m_details);
}

}  // namespace zelm
