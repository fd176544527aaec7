#pragma once

// Tiny bitmaps in every pixel format, with pixel access written from the BMP layout itself so
// that the tests do not lean on the code under test.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "picture/Bitmap.h"

namespace zelm::testing {

struct PixelFormat {
  std::string name;
  int bitsPerPixel;
  bool hasMasks;
  ColorMasks masks;
  std::vector<std::uint32_t> colorTable;  // 0x00RRGGBB
  std::uint32_t whiteValue;               // the raw pixel of white
  std::uint32_t redValue;                 // the raw pixel of pure red
};

inline void PrintTo(const PixelFormat& format, std::ostream* os) {
  *os << format.name;
}

/// One format per bit depth and mask layout; the palettes hold white and a red that is not
/// their first entry, 1 bit excepted, where red is nearest to black.
const std::vector<PixelFormat>& AllFormats();

/// The byte every buffer is filled with before the pixels are set, so that the row padding
/// can be checked afterwards.
inline constexpr std::uint8_t kPaddingByte = 0xA5;

/// A width x height bitmap of the format, every pixel the given raw value.
Bitmap MakeBitmap(const PixelFormat& format, int width, int height, std::uint32_t fill);

std::uint32_t PixelAt(const Bitmap& bitmap, int x, int y);
void SetPixelAt(Bitmap& bitmap, int x, int y, std::uint32_t value);

/// True when every bit of every row behind the last pixel still holds kPaddingByte's bits.
bool PaddingUntouched(const Bitmap& bitmap);

/// The picture as rows of characters: 'X' for the raw value ink, '.' for paper, '?' otherwise.
std::vector<std::string> Render(const Bitmap& bitmap, std::uint32_t ink, std::uint32_t paper);

}  // namespace zelm::testing
