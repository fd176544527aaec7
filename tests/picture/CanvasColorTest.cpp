// How a colour becomes a pixel value in each format, and the surface's state and brush.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PixelFormats.h"
#include "picture/Canvas.h"

namespace zelm {
namespace {

// Holds one expected pixel value per case. The masks are applied only when hasMasks is set, so
// other cases keep the format's default layout.
struct ColorCase {
  std::string name;
  int bitsPerPixel;
  std::vector<std::uint32_t> colorTable;
  bool hasMasks;
  ColorMasks masks;
  Color color;
  std::uint32_t expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelValueTest : public ::testing::TestWithParam<ColorCase> {};

// The value is checked twice. It is first read from PixelValueFor on a bitmap that has only the
// format. It is then read as the pixel that a pen line leaves at its starting point (1,1).
TEST_P(PixelValueTest, GivesTheFormatsValue) {
  const ColorCase& c = GetParam();
  Bitmap bitmap;
  bitmap.reset(3, 2, c.bitsPerPixel);
  bitmap.colorTable() = c.colorTable;
  if (c.hasMasks) bitmap.setMasks(c.masks);
  EXPECT_EQ(PixelValueFor(bitmap, c.color), c.expected);

  // The drawn pixel carries the same value.
  testing::PixelFormat format{c.name, c.bitsPerPixel, c.hasMasks, c.masks, c.colorTable, 0, 0};
  Bitmap drawn = testing::MakeBitmap(format, 3, 2, 0);
  Canvas canvas(drawn);
  canvas.SetPenColor(c.color);
  canvas.SetPenPosition(1, 1);
  canvas.DrawLineTo(2, 1);
  EXPECT_EQ(testing::PixelAt(drawn, 1, 1), c.expected);
}

// Entries 4 (0x808080) and 5 (0x7E8080) are each one red step from (127,128,128), so the earlier
// index 4 is expected. At one bit only the first two entries count, so pure red gets index 1 even
// though entry 2 matches it exactly.
const std::vector<std::uint32_t> kTable = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                           0x808080, 0x7E8080, 0xFFFFFF};
// For 5-bit channels the expected values follow v × 31 / 255 rounded to nearest. So 128 gives
// 15.56, hence 16; 4 gives 0.49, hence 0; 5 gives 0.61, hence 1. White gives 0x7FFF, which leaves
// the top bit clear.
constexpr ColorMasks k555{0x7C00, 0x03E0, 0x001F};
// 565 green has 63 steps, so 128 gives 31.6 and rounds to 32. With a zero blue mask, white keeps
// only red and green: 0xF800 | 0x07E0 = 0xFFE0.
constexpr ColorMasks k565{0xF800, 0x07E0, 0x001F};

// Ten-bit masks scale by 1023 / 255, so 128 gives 513.51, expected as 514. Swapped 32-bit masks
// put red in the low byte, so (0x12,0x34,0x56) becomes 0x563412. Without masks, 24 and 32 bits
// hold red highest, and 32 bits keeps the top byte zero. An entry's top byte, as in 0xFF123456, is
// not compared, and an empty table gives index 0.
INSTANTIATE_TEST_SUITE_P(
    Colors, PixelValueTest,
    ::testing::Values(
        ColorCase{"ExactTableEntry", 8, kTable, false, {}, MakeColor(0, 255, 0), 2},
        ColorCase{"NearestTableEntry", 8, kTable, false, {}, MakeColor(200, 30, 40), 1},
        ColorCase{"FirstOfEquallyNearEntries", 8, kTable, false, {}, MakeColor(127, 128, 128), 4},
        ColorCase{"ReservedByteOfEntryIgnored",
                  8,
                  {0x000000, 0xFF123456},
                  false,
                  {},
                  MakeColor(0x12, 0x34, 0x56),
                  1},
        ColorCase{"EmptyTableGivesIndexZero", 8, {}, false, {}, MakeColor(255, 255, 255), 0},
        ColorCase{"OneBitUsesOnlyTwoEntries",
                  1,
                  {0x000000, 0x808080, 0xFF0000},
                  false,
                  {},
                  MakeColor(255, 0, 0),
                  1},
        ColorCase{"FourBitNearestEntry", 4, kTable, false, {}, MakeColor(10, 10, 250), 3},
        ColorCase{"Bits555White", 16, {}, false, {}, MakeColor(255, 255, 255), 0x7FFF},
        ColorCase{"Bits555GreyRoundsToNearestStep",
                  16,
                  {},
                  false,
                  {},
                  MakeColor(128, 128, 128),
                  16 << 10 | 16 << 5 | 16},
        ColorCase{"Bits555FourRoundsDownFiveUp",
                  16,
                  {},
                  false,
                  {},
                  MakeColor(4, 5, 0),
                  0 << 10 | 1 << 5 | 0},
        ColorCase{
            "Bits565Grey", 16, {}, true, k565, MakeColor(128, 128, 128), 16 << 11 | 32 << 5 | 16},
        ColorCase{
            "Bits565Orange", 16, {}, true, k565, MakeColor(255, 128, 0), 31 << 11 | 32 << 5 | 0},
        ColorCase{"Bits16MissingMaskDropsChannel",
                  16,
                  {},
                  true,
                  {0xF800, 0x07E0, 0},
                  MakeColor(255, 255, 255),
                  0xFFE0},
        ColorCase{"Bits24IsBlueGreenRed", 24, {}, false, {}, MakeColor(0x12, 0x34, 0x56), 0x123456},
        ColorCase{
            "Bits32KeepsTopByteZero", 32, {}, false, {}, MakeColor(0x12, 0x34, 0x56), 0x00123456},
        ColorCase{"Bits32TenBitMasks",
                  32,
                  {},
                  true,
                  {0x3FF00000, 0x000FFC00, 0x000003FF},
                  MakeColor(255, 128, 0),
                  1023u << 20 | 514u << 10 | 0},
        ColorCase{"Bits32RedInLowByte",
                  32,
                  {},
                  true,
                  {0x000000FF, 0x0000FF00, 0x00FF0000},
                  MakeColor(0x12, 0x34, 0x56),
                  0x00563412}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return info.param.name; });

// A small grey picture in an 8-bit format whose table has black, white, red and grey.
class CanvasStateTest : public ::testing::Test {
 protected:
  // Indices into the four-entry table of the fixture's format. Every pixel of the 11×9 picture
  // starts as kGrey.
  static constexpr std::uint32_t kBlack = 0, kWhite = 1, kRed = 2, kGrey = 3;
  CanvasStateTest()
      : format{"Bits8", 8, false, {}, {0x000000, 0xFFFFFF, 0xFF0000, 0x808080}, kGrey, kRed},
        bitmap(testing::MakeBitmap(format, 11, 9, kGrey)) {}

  // Starts from testing::Render's rows with black as ink and grey as paper. It then rewrites every
  // black, white or red pixel with its own character, so a white brush fill stands apart from the
  // grey background.
  std::vector<std::string> Render(char black, char white) const {
    std::vector<std::string> rows = testing::Render(bitmap, kBlack, kGrey);
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        const std::uint32_t v = testing::PixelAt(bitmap, x, y);
        if (v == kBlack) rows[y][x] = black;
        if (v == kWhite) rows[y][x] = white;
        if (v == kRed) rows[y][x] = 'r';
      }
    }
    return rows;
  }

  testing::PixelFormat format;
  Bitmap bitmap;
};

TEST_F(CanvasStateTest, StartsAsAFreshlyLoadedPicture) {
  // The second argument sets the font colour that a fresh or reset canvas uses. Every other
  // setting starts at a fixed default.
  Canvas canvas(bitmap, MakeColor(0x11, 0x22, 0x33));
  EXPECT_EQ(canvas.penColor(), MakeColor(0, 0, 0));
  EXPECT_EQ(canvas.penWidth(), 1);
  EXPECT_EQ(canvas.penMode(), PenMode::Copy);
  EXPECT_EQ(canvas.brushStyle(), BrushStyle::Solid);
  EXPECT_EQ(canvas.brushColor(), MakeColor(255, 255, 255));
  EXPECT_EQ(canvas.fontColor(), MakeColor(0x11, 0x22, 0x33));
  EXPECT_EQ(canvas.fontSize(), 8);
  EXPECT_EQ(canvas.penX(), 0);
  EXPECT_EQ(canvas.penY(), 0);

  canvas.SetPenColor(MakeColor(255, 0, 0));
  canvas.SetPenWidth(6);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontColor(MakeColor(0, 0, 255));
  canvas.SetFontSize(30);
  canvas.SetPenPosition(7, 8);
  // Reset brings back each starting value, including the font colour given at construction, and
  // returns the pen to 0,0.
  canvas.Reset();
  EXPECT_EQ(canvas.penColor(), MakeColor(0, 0, 0));
  EXPECT_EQ(canvas.penWidth(), 1);
  EXPECT_EQ(canvas.brushStyle(), BrushStyle::Solid);
  EXPECT_EQ(canvas.fontColor(), MakeColor(0x11, 0x22, 0x33));
  EXPECT_EQ(canvas.fontSize(), 8);
  EXPECT_EQ(canvas.penX(), 0);
  EXPECT_EQ(canvas.penY(), 0);
}

TEST_F(CanvasStateTest, LineMovesThePenEvenWhenNothingShows) {
  Canvas canvas(bitmap);
  // Both ends lie off the picture, yet the pen must still end at (-50, 4) so that the next line
  // starts there. That next line, from x = -50 to 3 on row 4, colours only columns 0 to 2, because
  // the end point itself is not drawn.
  canvas.SetPenPosition(-100, -100);
  canvas.DrawLineTo(-50, 4);
  EXPECT_EQ(canvas.penX(), -50);
  EXPECT_EQ(canvas.penY(), 4);
  canvas.DrawLineTo(3, 4);
  EXPECT_EQ(Render('X', 'o')[4], "XXX........");
}

TEST_F(CanvasStateTest, FreshSolidBrushFillsTheEllipseWhite) {
  Canvas canvas(bitmap);
  // The box's right and bottom are exclusive, so the outline covers columns 3 to 7 and rows 2 to
  // 6. The fresh solid white brush fills the inside.
  canvas.DrawEllipse(3, 2, 8, 7);
  // clang-format off
  const std::vector<std::string> expected = {
      "...........",
      "...........",
      "....XXX....",
      "...XoooX...",
      "...XoooX...",
      "...XoooX...",
      "....XXX....",
      "...........",
      "..........."};
  // clang-format on
  EXPECT_EQ(Render('X', 'o'), expected);
}

TEST_F(CanvasStateTest, SolidBrushFillsTheInsideOfAWidePenEllipse) {
  Canvas canvas(bitmap);
  canvas.SetPenWidth(2);
  // With pen width 2 the outline spreads beyond the box, to columns 0 and 10 on the middle row.
  // The brush still fills what lies inside the thick outline.
  canvas.DrawEllipse(1, 0, 10, 9);
  // clang-format off
  const std::vector<std::string> expected = {
      "..XXXXXXX..",
      ".XXXXXXXXX.",
      ".XXoooooXX.",
      ".XXoooooXX.",
      "XXXoooooXXX",
      ".XXoooooXX.",
      ".XXoooooXX.",
      ".XXXXXXXXX.",
      "..XXXXXXX.."};
  // clang-format on
  EXPECT_EQ(Render('X', 'o'), expected);
}

TEST_F(CanvasStateTest, ClearBrushLeavesTheInside) {
  Canvas canvas(bitmap);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.DrawEllipse(3, 2, 8, 7);
  // With the clear brush only the two outline pixels of row 4 change, and the inside stays grey.
  EXPECT_EQ(Render('X', 'o')[4], "...X...X...");
}

TEST_F(CanvasStateTest, ReportsChangesOnlyWhenPixelsChange) {
  Canvas canvas(bitmap);
  int changes = 0;
  canvas.setChangeHandler([&changes] { ++changes; });
  // The line, ellipse and label all fall off the picture, so the handler is not called. Each later
  // visible shape calls it exactly once.
  canvas.SetPenPosition(-10, -10);
  canvas.DrawLineTo(-10, 100);
  canvas.DrawEllipse(20, 20, 30, 30);
  canvas.DrawLabel(-1000, -1000, "P0");
  EXPECT_EQ(changes, 0);
  canvas.SetPenPosition(0, 0);
  canvas.DrawLineTo(5, 5);
  EXPECT_EQ(changes, 1);
  canvas.DrawEllipse(0, 0, 4, 4);
  EXPECT_EQ(changes, 2);
}

TEST(CanvasBitmapTest, NothingHappensOnAnEmptyBitmap) {
  Bitmap bitmap;
  // A default Bitmap has no pixels, so nothing is drawn and the handler is never called, even with
  // a wide pen.
  Canvas canvas(bitmap);
  int changes = 0;
  canvas.setChangeHandler([&changes] { ++changes; });
  canvas.SetPenWidth(5);
  canvas.SetPenPosition(0, 0);
  canvas.DrawLineTo(10, 10);
  canvas.DrawEllipse(0, 0, 10, 10);
  canvas.DrawLabel(0, 0, "P0");
  EXPECT_EQ(changes, 0);
}

TEST(CanvasBitmapTest, DrawsIntoTheBitmapAsItIsAfterAReload) {
  testing::PixelFormat eightBit{"Bits8", 8, false, {}, {0x000000, 0xFFFFFF}, 1, 0};
  Bitmap bitmap = testing::MakeBitmap(eightBit, 4, 4, 1);
  // The canvas keeps referring to the same Bitmap object. After swap and Reset it therefore draws
  // in the new 24-bit format and 6×2 size; the end point x = 6 lies past the width anyway.
  Canvas canvas(bitmap);
  testing::PixelFormat twentyFourBit{"Bits24", 24, false, {}, {}, 0xFFFFFF, 0xFF0000};
  Bitmap reloaded = testing::MakeBitmap(twentyFourBit, 6, 2, 0xFFFFFF);
  bitmap.swap(reloaded);
  canvas.Reset();
  canvas.SetPenColor(MakeColor(0, 0, 255));
  canvas.SetPenPosition(0, 1);
  canvas.DrawLineTo(6, 1);
  EXPECT_EQ(testing::Render(bitmap, 0x0000FF, 0xFFFFFF),
            (std::vector<std::string>{"......", "XXXXXX"}));
}

}  // namespace
}  // namespace zelm
