/*
 * Reads spans of one bitmap row as Colors, red in the low byte, whatever the bitmap's depth. The
 * constructor turns the colour table into a 256-entry palette and takes the decoding masks once,
 * and readRow then dispatches on the bit depth.
 */
#include "picture/BitmapPixelSource.h"

#include <cstddef>

#include "picture/PixelFormat.h"

namespace zelm {
namespace {

/// 0x00RRGGBB as a Color, red in the low byte.
constexpr Color FromRgb(std::uint32_t rgb) {
  return MakeColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb));
}

template <int Bits>
void ReadIndexed(const std::uint8_t* row, std::int32_t x, std::span<Color> out,
                 const std::array<Color, 256>& palette) {
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = palette[IndexAt<Bits>(row, x + static_cast<std::int64_t>(i))];
}

template <int Bytes>
void ReadMasked(const std::uint8_t* row, std::int32_t x, std::span<Color> out,
                const ColorMasks& masks) {
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = FromRgb(MaskedRgb(PixelWordAt<Bytes>(row, x + static_cast<std::int64_t>(i)), masks));
}

}  // namespace

BitmapPixelSource::BitmapPixelSource(const Bitmap& bitmap)
    : m_bitmap(bitmap), m_masks(bitmap.effectiveMasks()) {
  // All 256 indices are filled, those past the file's table with TableRgb's black, so ReadIndexed
  // never reads past the palette.
  if (bitmap.bitsPerPixel() <= 8) {
    for (std::size_t i = 0; i < m_palette.size(); ++i)
      m_palette[i] = FromRgb(TableRgb(bitmap.colorTable(), i));
  }
}

// Fills out.size() pixels from x rightwards, widening the index to 64 bits before adding; a depth
// outside the six known ones gives black.
void BitmapPixelSource::readRow(std::int32_t y, std::int32_t x, std::span<Color> out) const {
  const std::uint8_t* row = m_bitmap.row(y);
  switch (m_bitmap.bitsPerPixel()) {
    case 1:
      ReadIndexed<1>(row, x, out, m_palette);
      break;
    case 4:
      ReadIndexed<4>(row, x, out, m_palette);
      break;
    case 8:
      ReadIndexed<8>(row, x, out, m_palette);
      break;
    case 16:
      ReadMasked<2>(row, x, out, m_masks);
      break;
    case 24:
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = FromRgb(BgrAt<3>(row, x + static_cast<std::int64_t>(i)));
      break;
    case 32:
      ReadMasked<4>(row, x, out, m_masks);
      break;
    default:
      for (Color& c : out)
        c = 0;
  }
}

}  // namespace zelm
