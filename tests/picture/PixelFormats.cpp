/*
 * Builds the test pixel formats and reads and writes raw pixels straight from the row bytes: most
 * significant bits first at 1 and 4 bits, lowest byte first at wider depths. MakeBitmap fills the
 * whole buffer with kPaddingByte before setting any pixel, so PaddingUntouched can later compare
 * every bit after a row's last pixel against that byte.
 */
#include "PixelFormats.h"

#include <cstring>

namespace zelm::testing {

const std::vector<PixelFormat>& AllFormats() {
  static const std::vector<PixelFormat> formats = [] {
    std::vector<std::uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<std::uint32_t> grey256;
    for (std::uint32_t i = 0; i < 256; ++i)
      grey256.push_back(i << 16 | i << 8 | i);
    // Entry 200 becomes red so the 8-bit palette's red is not its first entry, matching that
    // format's redValue of 200.
    grey256[200] = 0xFF0000;
    // The last two fields are the raw values of white and red; in the VGA palette, entry 15 is
    // 0xFFFFFF and entry 9 is 0xFF0000.
    return std::vector<PixelFormat>{
        {"Bits1", 1, false, {}, {0x000000, 0xFFFFFF}, 1, 0},
        {"Bits4", 4, false, {}, vga, 15, 9},
        {"Bits8", 8, false, {}, grey256, 255, 200},
        {"Bits16x555", 16, false, {}, {}, 0x7FFF, 0x7C00},
        {"Bits16x565", 16, true, {0xF800, 0x07E0, 0x001F}, {}, 0xFFFF, 0xF800},
        {"Bits24", 24, false, {}, {}, 0xFFFFFF, 0xFF0000},
        {"Bits32", 32, false, {}, {}, 0xFFFFFF, 0xFF0000},
        {"Bits32xRGBX", 32, true, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, 0xFFFFFF, 0x0000FF},
    };
  }();
  return formats;
}

Bitmap MakeBitmap(const PixelFormat& format, int width, int height, std::uint32_t fill) {
  Bitmap bitmap;
  bitmap.reset(width, height, format.bitsPerPixel);
  // Runs before any pixel is set, so bytes no pixel write reaches keep the padding pattern.
  std::memset(bitmap.pixels(), kPaddingByte, bitmap.pixelBytes());
  bitmap.colorTable() = format.colorTable;
  if (format.hasMasks) bitmap.setMasks(format.masks);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      SetPixelAt(bitmap, x, y, fill);
  }
  return bitmap;
}

std::uint32_t PixelAt(const Bitmap& bitmap, int x, int y) {
  const std::uint8_t* row = bitmap.row(y);
  switch (bitmap.bitsPerPixel()) {
    case 1:
      // The leftmost pixel sits in the high bit: x = 10 reads byte 1, shifted right by 5.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      // Even x is the high nibble.
      return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | row[2 * x + 1] << 8;
    case 24:
      return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    default:
      // The top byte is widened to 32 bits first, since an int shifted left by 24 overflows for
      // bytes of 128 and above.
      return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 |
             std::uint32_t{row[4 * x + 3]} << 24;
  }
}

void SetPixelAt(Bitmap& bitmap, int x, int y, std::uint32_t value) {
  std::uint8_t* row = bitmap.row(y);
  switch (bitmap.bitsPerPixel()) {
    case 1: {
      const int bit = 0x80 >> (x % 8);
      row[x / 8] = static_cast<std::uint8_t>(value ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case 4: {
      const int shift = x % 2 == 0 ? 4 : 0;
      // The value must fit in 4 bits, or its excess bits land in the neighbouring pixel's nibble.
      row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(0x0F << shift)) | value << shift);
      break;
    }
    default:
      // Wider depths store the value's lowest byte first.
      for (int b = 0; b < bitmap.bitsPerPixel() / 8; ++b) {
        row[x * bitmap.bitsPerPixel() / 8 + b] = static_cast<std::uint8_t>(value >> (8 * b));
      }
  }
}

bool PaddingUntouched(const Bitmap& bitmap) {
  const std::size_t usedBits = std::size_t(bitmap.width()) * std::size_t(bitmap.bitsPerPixel());
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* row = bitmap.row(y);
    // For example, 5 pixels at 4 bits with a 4-byte stride check bits 20 to 31.
    for (std::size_t bit = usedBits; bit < bitmap.stride() * 8; ++bit) {
      const int mask = 0x80 >> (bit % 8);
      if ((row[bit / 8] & mask) != (kPaddingByte & mask)) return false;
    }
  }
  return true;
}

std::vector<std::string> Render(const Bitmap& bitmap, std::uint32_t ink, std::uint32_t paper) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.width(); ++x) {
      const std::uint32_t value = PixelAt(bitmap, x, y);
      // Ink is tested first, so when ink equals paper every match renders as 'X'.
      row += value == ink ? 'X' : value == paper ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace zelm::testing
