#include "picture/Bitmap.h"

#include <bit>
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

ColorMasks Bitmap::effectiveMasks() const {
  if (m_hasMasks) return m_masks;
  if (m_bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F};
  if (m_bitsPerPixel == 32) return {0x00FF0000, 0x0000FF00, 0x000000FF};
  return {};
}

namespace {

std::uint32_t scaledChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t maximum = mask >> shift;
  const std::uint64_t value = (pixel & mask) >> shift;
  return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
}

}  // namespace

std::uint32_t Bitmap::rgbAt(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p = row(y);
  std::uint32_t index = 0;
  switch (m_bitsPerPixel) {
    case 1:
      index = (p[x >> 3] >> (7 - (x & 7))) & 1u;
      break;
    case 4:
      index = (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
      break;
    case 8:
      index = p[x];
      break;
    case 16:
    case 32: {
      std::uint32_t pixel = 0;
      if (m_bitsPerPixel == 16) {
        p += static_cast<std::size_t>(x) * 2;
        pixel = p[0] | std::uint32_t{p[1]} << 8;
      } else {
        p += static_cast<std::size_t>(x) * 4;
        pixel =
            p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
      }
      const ColorMasks m = effectiveMasks();
      return scaledChannel(pixel, m.red) << 16 | scaledChannel(pixel, m.green) << 8 |
             scaledChannel(pixel, m.blue);
    }
    case 24:
      p += static_cast<std::size_t>(x) * 3;
      return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    default:
      return 0;
  }
  return index < m_colorTable.size() ? m_colorTable[index] & 0x00FFFFFFu : 0;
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
