// The image analysis's view of a bitmap: every pixel format read into colours, red in the low
// byte, by whole rows and by pieces that begin and end inside a byte.
#include "picture/BitmapPixelSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "PixelFormats.h"

namespace zelm {
namespace {

using testing::AllFormats;
using testing::PixelFormat;

// Looks a format up by name; an unknown name fails the test but returns the first format so that
// the caller can go on.
const PixelFormat& FormatNamed(const std::string& name) {
  for (const PixelFormat& format : AllFormats()) {
    if (format.name == name) return format;
  }
  ADD_FAILURE() << "no format " << name;
  return AllFormats().front();
}

// A raw pixel value in a named format and the colour it must read as.
struct RawCase {
  std::string Name;
  std::string Format;
  std::uint32_t Raw;
  Color Expected;
};
void PrintTo(const RawCase& c, std::ostream* os) {
  *os << c.Name;
}

// Worked out by hand from the BMP layout: the palettes of PixelFormats.cpp, and masks scaled as
// round(value x 255 / maximum).
const std::vector<RawCase> kRawCases = {
    {"Bits1Black", "Bits1", 0, MakeColor(0, 0, 0)},
    {"Bits1White", "Bits1", 1, MakeColor(255, 255, 255)},
    {"Bits4Red", "Bits4", 9, MakeColor(255, 0, 0)},
    {"Bits4Blue", "Bits4", 12, MakeColor(0, 0, 255)},
    {"Bits4DarkGreen", "Bits4", 2, MakeColor(0, 128, 0)},
    {"Bits8Red", "Bits8", 200, MakeColor(255, 0, 0)},
    {"Bits8Grey", "Bits8", 100, MakeColor(100, 100, 100)},
    {"Bits16x555Red", "Bits16x555", 0x7C00, MakeColor(255, 0, 0)},
    {"Bits16x555Green", "Bits16x555", 0x03E0, MakeColor(0, 255, 0)},
    {"Bits16x555Blue", "Bits16x555", 0x001F, MakeColor(0, 0, 255)},
    {"Bits16x555SixteenOf31", "Bits16x555", 0x4210, MakeColor(132, 132, 132)},
    {"Bits16x555TopBitUnused", "Bits16x555", 0x8000, MakeColor(0, 0, 0)},
    {"Bits16x565Red", "Bits16x565", 0xF800, MakeColor(255, 0, 0)},
    {"Bits16x565Green", "Bits16x565", 0x07E0, MakeColor(0, 255, 0)},
    {"Bits16x565GreenOf32Of63", "Bits16x565", 0x0400, MakeColor(0, 130, 0)},
    {"Bits16x565Blue", "Bits16x565", 0x001F, MakeColor(0, 0, 255)},
    {"Bits24BytesBlueGreenRed", "Bits24", 0x123456, MakeColor(0x12, 0x34, 0x56)},
    {"Bits32FourthByteUnused", "Bits32", 0xFF123456, MakeColor(0x12, 0x34, 0x56)},
    {"Bits32MaskedRedInTheLowByte", "Bits32xRGBX", 0x563412, MakeColor(0x12, 0x34, 0x56)},
};

class RawPixels : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawPixels, ReadAsTheirColour) {
  const RawCase& c = GetParam();
  // Paper around the pixel, so that a read of the wrong place shows.
  const PixelFormat& format = FormatNamed(c.Format);
  // The bitmap is filled with the format's white value, and only pixel (3, 1) gets the raw value.
  Bitmap bitmap = testing::MakeBitmap(format, 5, 3, format.whiteValue);
  testing::SetPixelAt(bitmap, 3, 1, c.Raw);
  const BitmapPixelSource source(bitmap);
  std::vector<Color> row(5);
  // Reading the whole row checks the pixel together with its white neighbours.
  source.readRow(1, 0, row);
  const Color white = MakeColor(255, 255, 255);
  EXPECT_EQ(row, (std::vector<Color>{white, white, white, c.Expected, white}));
  Color one = 0;
  // A one-pixel span starting at column 3 checks a read that begins in the middle of the row.
  source.readRow(1, 3, std::span<Color>(&one, 1));
  EXPECT_EQ(one, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, RawPixels, ::testing::ValuesIn(kRawCases),
                         [](const auto& info) { return info.param.Name; });

// A raw value for every pixel that the format can hold, varied enough that a misplaced one shows.
std::uint32_t Patterned(const PixelFormat& format, int x, int y) {
  // Mixes x and y so that neighbouring pixels and rows get unrelated values.
  const std::uint32_t h = static_cast<std::uint32_t>(x * 2654435761u ^ (y + 17) * 40503u);
  const std::uint32_t mixed = h ^ (h >> 13) ^ (h << 7);
  // Shifting 1u by 32 is undefined in C++, so 32-bit formats keep the whole value and narrower
  // ones keep their low bitsPerPixel bits.
  return format.bitsPerPixel == 32 ? mixed : mixed & ((1u << format.bitsPerPixel) - 1u);
}

/// Bitmap::rgbAt's 0x00RRGGBB as a colour.
Color ColorAt(const Bitmap& bitmap, int x, int y) {
  // rgbAt is the reference here: readRow must agree with it pixel for pixel.
  const std::uint32_t rgb = bitmap.rgbAt(x, y);
  return MakeColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb));
}

class EveryFormat : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(EveryFormat, ReadsEveryPieceOfEveryRow) {
  // 11 columns: the 1- and 4-bit rows end inside a byte.
  const PixelFormat& format = GetParam();
  Bitmap bitmap = testing::MakeBitmap(format, 11, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 11; ++x)
      testing::SetPixelAt(bitmap, x, y, Patterned(format, x, y));
  const BitmapPixelSource source(bitmap);
  EXPECT_EQ(source.width(), 11);
  EXPECT_EQ(source.height(), 4);
  for (int y = 0; y < 4; ++y) {
    // Every piece [from, to) of every row is read, 66 pieces for 11 columns, so reads that start
    // or stop inside a byte are all covered.
    for (int from = 0; from < 11; ++from) {
      for (int to = from + 1; to <= 11; ++to) {
        std::vector<Color> piece(static_cast<std::size_t>(to - from));
        source.readRow(y, from, piece);
        std::vector<Color> expected;
        for (int x = from; x < to; ++x)
          expected.push_back(ColorAt(bitmap, x, y));
        // The assertion stops at the first wrong piece and names its row and bounds.
        ASSERT_EQ(piece, expected) << "row " << y << " from " << from << " to " << to;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(AllFormats()),
                         [](const auto& info) { return info.param.name; });

TEST(BitmapPixelSource, ReadsAnIndexPastTheTableAsBlack) {
  PixelFormat shortTable{
      "Bits8ShortTable", 8, false, {}, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF}, 0, 1};
  Bitmap bitmap = testing::MakeBitmap(shortTable, 4, 1, 0);
  // Index 3 is blue, the last entry, and index 7 lies past the four entries and reads as black;
  // the untouched pixels hold index 0, white.
  testing::SetPixelAt(bitmap, 1, 0, 3);
  testing::SetPixelAt(bitmap, 2, 0, 7);
  const BitmapPixelSource source(bitmap);
  std::vector<Color> row(4);
  source.readRow(0, 0, row);
  EXPECT_EQ(row, (std::vector<Color>{MakeColor(255, 255, 255), MakeColor(0, 0, 255),
                                     MakeColor(0, 0, 0), MakeColor(255, 255, 255)}));
}

}  // namespace
}  // namespace zelm
