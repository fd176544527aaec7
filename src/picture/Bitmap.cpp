#include "picture/Bitmap.h"

#include <utility>

namespace zelm {

void Bitmap::reset(std::int32_t width, std::int32_t height, int bitsPerPixel) {
  m_width = width;
  m_height = height;
  m_bitsPerPixel = bitsPerPixel;
  m_stride = static_cast<std::size_t>(strideFor(width, bitsPerPixel));
  m_pixels.resize(m_stride * static_cast<std::size_t>(height));
}

ColorMasks Bitmap::effectiveMasks() const {
  if (m_hasMasks) return m_masks;
  if (m_bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F};
  if (m_bitsPerPixel == 32) return {0x00FF0000, 0x0000FF00, 0x000000FF};
  return {};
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
