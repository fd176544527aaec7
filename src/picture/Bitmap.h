#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/PixelBuffer.h"
#include "picture/PixelFormat.h"

namespace zelm {

/// The information header a bitmap was loaded with, which it is written back with.
enum class BmpHeaderKind { Os2Core, Windows };
/// The order of the rows in the file: bottom-up (positive height) or top-down (negative height).
enum class RowOrder { BottomUp, TopDown };

/// The header fields that carry no pixels but are kept so that a picture saves as it came.
struct BmpDetails {
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsImportant = 0;
};

/// A picture exactly as it was loaded: its bit depth (1, 4, 8, 16, 24 or 32), colour table,
/// colour masks, header kind and row order. The pixels are kept in the file's own layout, each
/// row padded to 4 bytes, but always with the top row first in memory, so that a QImage can look
/// at them without a copy.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&&) noexcept = default;

  /// Gives the bitmap a new size and depth. The pixel bytes are unspecified afterwards; the
  /// memory is kept when it can hold the new size (a reload of the same picture). Returns true
  /// when the pixels are fresh memory and so all zero.
  bool reset(std::int32_t width, std::int32_t height, int bitsPerPixel);
  /// True when reset() to this size and depth would keep the present pixel memory.
  bool keepsPixelMemoryFor(std::int32_t width, std::int32_t height, int bitsPerPixel) const {
    return m_pixels.keepsMemoryFor(static_cast<std::size_t>(strideFor(width, bitsPerPixel)) *
                                   static_cast<std::size_t>(height));
  }

  /// Bytes per row of a picture of this width and depth, padded to a multiple of 4.
  static std::uint64_t strideFor(std::int64_t width, int bitsPerPixel) {
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel) + 31) /
           32 * 4;
  }

  bool empty() const { return m_width == 0 || m_height == 0; }
  std::int32_t width() const { return m_width; }
  std::int32_t height() const { return m_height; }
  int bitsPerPixel() const { return m_bitsPerPixel; }
  std::size_t stride() const { return m_stride; }

  /// Row y of the picture as shown, y = 0 at the top.
  std::uint8_t* row(std::int32_t y) {
    return m_pixels.data() + static_cast<std::size_t>(y) * m_stride;
  }
  const std::uint8_t* row(std::int32_t y) const {
    return m_pixels.data() + static_cast<std::size_t>(y) * m_stride;
  }
  std::uint8_t* pixels() { return m_pixels.data(); }
  const std::uint8_t* pixels() const { return m_pixels.data(); }
  std::size_t pixelBytes() const { return m_stride * static_cast<std::size_t>(m_height); }

  /// Colour table entries as 0x00RRGGBB with the file's reserved byte in the top byte.
  std::vector<std::uint32_t>& colorTable() { return m_colorTable; }
  const std::vector<std::uint32_t>& colorTable() const { return m_colorTable; }

  /// Set when the file gave three colour masks (16 and 32 bits per pixel only).
  bool hasMasks() const { return m_hasMasks; }
  const ColorMasks& masks() const { return m_masks; }
  void setMasks(const ColorMasks& masks) {
    m_masks = masks;
    m_hasMasks = true;
  }
  void clearMasks() {
    m_masks = {};
    m_hasMasks = false;
  }
  /// The masks that decode the pixels: the file's, or the defaults (5-5-5, 8-8-8) without them.
  ColorMasks effectiveMasks() const { return m_hasMasks ? m_masks : DefaultMasks(m_bitsPerPixel); }

  /// The colour of pixel (x, y) as 0x00RRGGBB: a colour-table entry (black for an index the table
  /// does not have), or the masked channels scaled to 0..255 as round(value * 255 / maximum).
  std::uint32_t rgbAt(std::int32_t x, std::int32_t y) const;

  BmpHeaderKind headerKind() const { return m_headerKind; }
  void setHeaderKind(BmpHeaderKind kind) { m_headerKind = kind; }
  RowOrder rowOrder() const { return m_rowOrder; }
  void setRowOrder(RowOrder order) { m_rowOrder = order; }
  BmpDetails& details() { return m_details; }
  const BmpDetails& details() const { return m_details; }

  void swap(Bitmap& other) noexcept;

 private:
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  int m_bitsPerPixel = 24;
  std::size_t m_stride = 0;
  PixelBuffer m_pixels;
  std::vector<std::uint32_t> m_colorTable;
  bool m_hasMasks = false;
  ColorMasks m_masks;
  BmpHeaderKind m_headerKind = BmpHeaderKind::Windows;
  RowOrder m_rowOrder = RowOrder::BottomUp;
  BmpDetails m_details;
};

}  // namespace zelm
