// The window's view of a bitmap: the bitmap's own memory where Qt has the format, a converted
// copy where it has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "PixelFormats.h"
#include "picture/BitmapImage.h"

namespace zelm {
namespace {

using testing::PixelFormat;

// Pairs a pixel format with the Qt format its view must have and whether that view reads the
// bitmap's memory directly.
struct ViewCase {
  PixelFormat format;
  QImage::Format qtFormat;
  bool shares;
  // Raw values put at (0, 0), (4, 1) and (6, 2), and the colours the view must show there.
  std::vector<std::uint32_t> raw;
  // For masked formats a shown channel is the field value scaled to 0..255 and rounded. For
  // example, in the wide-red case raw 0x80000009 holds red 0x8000000 of 0xFFFFFFF, shown as 128,
  // green 2 of 3, shown as 170, and blue 1 of 3, shown as 85.
  std::vector<QRgb> shown;
};

// gtest prints a parameter through this, so failures name the format.
void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << c.format.name;
}

// There are six entries, so an index of six or more, such as 200 in the 8-bit case, shows black.
const std::vector<std::uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00,
                                             0x0000FF, 0x123456, 0xFFFFFF};

class BitmapImageTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(BitmapImageTest, ShowsThePixels) {
  const ViewCase& c = GetParam();
  // In a 7 x 3 bitmap the three test pixels lie in different rows, at the first, a middle and the
  // last column.
  Bitmap bitmap = testing::MakeBitmap(c.format, 7, 3, 0);
  const int xs[] = {0, 4, 6};
  for (int i = 0; i < 3; ++i)
    testing::SetPixelAt(bitmap, xs[i], i, c.raw[i]);

  const QImage image = BitmapImage(bitmap);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.format(), c.qtFormat);
  EXPECT_EQ(image.width(), 7);
  EXPECT_EQ(image.height(), 3);
  // Sharing is checked twice: once by the helper and once by comparing the image's first byte
  // address with the bitmap's pixel memory.
  EXPECT_EQ(BitmapImageSharesPixels(bitmap), c.shares);
  EXPECT_EQ(image.constBits() == bitmap.pixels(), c.shares);
  for (int i = 0; i < 3; ++i) {
    // QColor::name gives #rrggbb, so only red, green and blue are compared.
    EXPECT_EQ(QColor(image.pixel(xs[i], i)).name(), QColor(c.shown[i]).name()) << "pixel " << i;
  }
}

TEST_P(BitmapImageTest, FollowsChangedPixelsOnlyWhenShared) {
  const ViewCase& c = GetParam();
  Bitmap bitmap = testing::MakeBitmap(c.format, 7, 3, 0);
  testing::SetPixelAt(bitmap, 5, 0, c.raw[0]);
  // The view is built before pixel (5, 0) changes; a shared view then shows the new value,
  // shown[1], while a converted copy still shows shown[0].
  const QImage image = BitmapImage(bitmap);
  testing::SetPixelAt(bitmap, 5, 0, c.raw[1]);
  EXPECT_EQ(QColor(image.pixel(5, 0)).name(), QColor(c.shown[c.shares ? 1 : 0]).name());
}

// Colour 0x123456 in 5-5-5: 2, 6, 10 of 31 shown as 16, 49, 82; in 5-6-5: 2, 13, 10 shown as
// 16, 52, 82; in 4-4-4: 1, 3, 5 of 15 shown as 17, 51, 85.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapImageTest,
    ::testing::Values(
        ViewCase{{"Bits1", 1, false, {}, {0x000000, 0xFFFFFF}, 1, 0},
                 QImage::Format_Mono,
                 true,
                 {1, 0, 1},
                 {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)}},
        ViewCase{{"Bits1ShortTableShowsBlack", 1, false, {}, {0xFFFFFF}, 0, 0},
                 QImage::Format_Mono,
                 true,
                 {0, 1, 0},
                 {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)}},
        ViewCase{{"Bits4", 4, false, {}, kPalette, 5, 1},
                 QImage::Format_Indexed8,
                 false,
                 {1, 4, 3},
                 {qRgb(255, 0, 0), qRgb(0x12, 0x34, 0x56), qRgb(0, 0, 255)}},
        ViewCase{{"Bits8", 8, false, {}, kPalette, 5, 1},
                 QImage::Format_Indexed8,
                 true,
                 {1, 4, 200},
                 {qRgb(255, 0, 0), qRgb(0x12, 0x34, 0x56), qRgb(0, 0, 0)}},
        ViewCase{{"Bits16x555", 16, false, {}, {}, 0x7FFF, 0x7C00},
                 QImage::Format_RGB555,
                 true,
                 {0x7C00, 2 << 10 | 6 << 5 | 10, 0x001F},
                 {qRgb(255, 0, 0), qRgb(16, 49, 82), qRgb(0, 0, 255)}},
        ViewCase{{"Bits16x565", 16, true, {0xF800, 0x07E0, 0x001F}, {}, 0xFFFF, 0xF800},
                 QImage::Format_RGB16,
                 true,
                 {0xF800, 2 << 11 | 13 << 5 | 10, 0x07E0},
                 {qRgb(255, 0, 0), qRgb(16, 52, 82), qRgb(0, 255, 0)}},
        ViewCase{{"Bits16x444", 16, true, {0x0F00, 0x00F0, 0x000F}, {}, 0x0FFF, 0x0F00},
                 QImage::Format_RGB32,
                 false,
                 {0x0F00, 0x0135, 0xF00F},
                 {qRgb(255, 0, 0), qRgb(17, 51, 85), qRgb(0, 0, 255)}},
        ViewCase{{"Bits24", 24, false, {}, {}, 0xFFFFFF, 0xFF0000},
                 QImage::Format_BGR888,
                 true,
                 {0xFF0000, 0x123456, 0x0000FF},
                 {qRgb(255, 0, 0), qRgb(0x12, 0x34, 0x56), qRgb(0, 0, 255)}},
        ViewCase{{"Bits32", 32, false, {}, {}, 0xFFFFFF, 0xFF0000},
                 QImage::Format_RGB32,
                 true,
                 {0xFF0000, 0x123456, 0x0000FF},
                 {qRgb(255, 0, 0), qRgb(0x12, 0x34, 0x56), qRgb(0, 0, 255)}},
        ViewCase{
            {"Bits32xRGBX", 32, true, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, 0xFFFFFF, 0x0000FF},
            QImage::Format_RGB32,
            false,
            {0x0000FF, 0x563412, 0xFF0000},
            {qRgb(255, 0, 0), qRgb(0x12, 0x34, 0x56), qRgb(0, 0, 255)}},
        ViewCase{{"Bits32xHighMasks",
                  32,
                  true,
                  {0xFF000000, 0x00FF0000, 0x0000FF00},
                  {},
                  0xFFFFFF00,
                  0xFF000000},
                 QImage::Format_RGB32,
                 false,
                 {0xFF000000, 0x12345600, 0x0000FF00},
                 {qRgb(255, 0, 0), qRgb(0x12, 0x34, 0x56), qRgb(0, 0, 255)}},
        // A 28-bit red field: its values times 255 no longer fit in 32 bits.
        ViewCase{{"Bits32xWideRed",
                  32,
                  true,
                  {0xFFFFFFF0, 0x0000000C, 0x00000003},
                  {},
                  0xFFFFFFFF,
                  0xFFFFFFF0},
                 QImage::Format_RGB32,
                 false,
                 {0xFFFFFFF0, 0x80000009, 0x00000003},
                 {qRgb(255, 0, 0), qRgb(128, 170, 85), qRgb(0, 0, 255)}}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.format.name; });

// A default Bitmap has no pixels, so its view is a null image and shares nothing.
TEST(BitmapImageEmptyTest, EmptyBitmapGivesANullImage) {
  Bitmap bitmap;
  EXPECT_TRUE(BitmapImage(bitmap).isNull());
  EXPECT_FALSE(BitmapImageSharesPixels(bitmap));
}

}  // namespace
}  // namespace zelm
