// The view's image made straight from the bitmap's own format: every depth against a reference
// area average worked out in floating point from Bitmap::rgbAt, shrunk, enlarged, both at once
// and at the same size, as a whole and in parts, on one core and on all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>

#include "PixelFormats.h"
#include "picture/ViewImage.h"

namespace zelm {
namespace {

using testing::AllFormats;
using testing::PixelFormat;

// A raw value for every pixel that the format can hold, varied enough that a wrong weight shows.
std::uint32_t rawValue(const PixelFormat& format, int x, int y) {
  const std::uint32_t h = static_cast<std::uint32_t>(x * 2654435761u ^ (y + 17) * 40503u);
  const std::uint32_t mixed = h ^ (h >> 13) ^ (h << 7);
  switch (format.bitsPerPixel) {
    case 1:
      return mixed & 1;
    case 4:
      return mixed & 0x0F;
    case 8:
      return mixed & 0xFF;
    case 16:
      return mixed & 0xFFFF;
    case 24:
      return mixed & 0xFFFFFF;
    default:
      return mixed;
  }
}

Bitmap patterned(const PixelFormat& format, int width, int height) {
  Bitmap bitmap = testing::MakeBitmap(format, width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      testing::SetPixelAt(bitmap, x, y, rawValue(format, x, y));
  return bitmap;
}

// The weights of the picture pixels a view pixel o shows along one axis.
std::vector<std::pair<int, double>> reference(int picture, int view, int o) {
  if (view > picture) return {{static_cast<int>(std::int64_t{o} * picture / view), 1.0}};
  const double from = double(o) * picture / view;
  const double to = double(o + 1) * picture / view;
  std::vector<std::pair<int, double>> weights;
  for (int i = static_cast<int>(std::floor(from)); i < picture && i < to; ++i) {
    const double covered = std::min<double>(i + 1, to) - std::max<double>(i, from);
    if (covered > 0) weights.emplace_back(i, covered);
  }
  return weights;
}

QRgb referencePixel(const Bitmap& bitmap, QSize view, int ox, int oy) {
  double sum[3] = {0, 0, 0};
  double total = 0;
  for (auto [y, wy] : reference(bitmap.height(), view.height(), oy)) {
    for (auto [x, wx] : reference(bitmap.width(), view.width(), ox)) {
      const std::uint32_t c = bitmap.rgbAt(x, y);
      sum[0] += wx * wy * (c >> 16 & 0xFF);
      sum[1] += wx * wy * (c >> 8 & 0xFF);
      sum[2] += wx * wy * (c & 0xFF);
      total += wx * wy;
    }
  }
  return qRgb(int(sum[0] / total + 0.5), int(sum[1] / total + 0.5), int(sum[2] / total + 0.5));
}

// The largest difference of a channel between the image and the reference over the area.
int largestDifference(const Bitmap& bitmap, QSize view, QRect area, const QImage& image) {
  int largest = 0;
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      const QRgb want = referencePixel(bitmap, view, area.left() + x, area.top() + y);
      const QRgb got = image.pixel(x, y);
      largest =
          std::max({largest, std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                    std::abs(qBlue(want) - qBlue(got))});
    }
  }
  return largest;
}

struct Sizes {
  const char* name;
  QSize picture;
  QSize view;
};

const Sizes kSizes[] = {
    {"shrunk by a whole factor", {12, 8}, {4, 2}},
    {"shrunk by an odd factor", {13, 11}, {5, 4}},
    {"enlarged", {3, 2}, {7, 5}},
    {"shrunk across, enlarged down", {9, 3}, {4, 7}},
    {"the same size", {6, 5}, {6, 5}},
    // Indexed sums are packed three to a word up to 8223 rows; beyond, only the rows between a
    // view row's first and last are, up to 8223 of them; beyond, each channel has its own sum.
    {"taller than packed sums hold", {3, 9000}, {2, 7}},
    {"taller than packed sums hold, a few rows to a view row", {3, 9000}, {2, 1000}},
    {"more rows to a view pixel than packed sums hold", {2, 18000}, {1, 2}},
};

class ViewImageTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(ViewImageTest, IsTheAreaAverageOfThePicture) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizes.name);
    const Bitmap bitmap = patterned(GetParam(), sizes.picture.width(), sizes.picture.height());
    const QImage image = ViewImage(bitmap, sizes.view);
    ASSERT_EQ(image.size(), sizes.view);
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    // Within the rounding of the last division.
    EXPECT_LE(largestDifference(bitmap, sizes.view, image.rect(), image), 1);
  }
}

TEST_P(ViewImageTest, AtTheSameSizeShowsEveryPixelExactly) {
  const Bitmap bitmap = patterned(GetParam(), 11, 3);
  const QImage image = ViewImage(bitmap, {11, 3});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 11; ++x)
      EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, bitmap.rgbAt(x, y)) << x << ", " << y;
}

TEST_P(ViewImageTest, APartIsThatPartOfTheWholeView) {
  const Bitmap bitmap = patterned(GetParam(), 37, 23);
  for (const QSize view : {QSize(10, 7), QSize(111, 92)}) {
    const QImage whole = ViewImage(bitmap, view);
    const QRect area(3, 2, 5, 4);
    const QImage part = ViewImage(bitmap, view, area);
    ASSERT_EQ(part.size(), area.size());
    EXPECT_EQ(part, whole.copy(area));
    // A part reaching past the view is clipped to it.
    EXPECT_EQ(ViewImage(bitmap, view, QRect(view.width() - 2, 0, 9, 1)).size(), QSize(2, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, ViewImageTest, ::testing::ValuesIn(AllFormats()),
                         [](const auto& info) { return info.param.name; });

// Fields too wide for the channel tables: a 28-bit red, whose values times 255 no longer fit in
// 32 bits, and an empty blue mask.
INSTANTIATE_TEST_SUITE_P(
    WideMasks, ViewImageTest,
    ::testing::Values(PixelFormat{
        "Bits32xWideRed", 32, true, {0xFFFFFFF0, 0x0000000F, 0}, {}, 0xFFFFFFFF, 0xFFFFFFF0}),
    [](const auto& info) { return info.param.name; });

TEST(ViewImage, BothCoresGiveTheSamePicture) {
  const Bitmap bitmap = patterned(AllFormats()[5], 1500, 900);  // 24 bits
  const QSize view(97, 61);
  EXPECT_EQ(ViewImage(bitmap, view, ViewThreads::All), ViewImage(bitmap, view, ViewThreads::One));
  EXPECT_LE(largestDifference(bitmap, view, QRect(0, 0, 97, 61), ViewImage(bitmap, view)), 1);
}

TEST(ViewImage, AOnePixelLineStaysVisibleWhenShrunk) {
  // White paper with a black line one pixel wide, shown ten times smaller.
  const PixelFormat& format = AllFormats()[5];
  Bitmap bitmap = testing::MakeBitmap(format, 1000, 100, format.whiteValue);
  for (int y = 0; y < 100; ++y)
    testing::SetPixelAt(bitmap, 455, y, 0);
  const QImage image = ViewImage(bitmap, {100, 10});
  // A tenth of the view column is black: nine tenths of white, 229.5.
  EXPECT_NEAR(qRed(image.pixel(45, 5)), 229.5, 0.5);
  EXPECT_EQ(qRed(image.pixel(44, 5)), 255);
  EXPECT_EQ(qRed(image.pixel(46, 5)), 255);
}

TEST(ViewImage, NothingToShow) {
  const Bitmap empty;
  EXPECT_TRUE(ViewImage(empty, {10, 10}).isNull());
  const Bitmap bitmap = patterned(AllFormats()[5], 4, 4);
  EXPECT_TRUE(ViewImage(bitmap, {0, 10}).isNull());
  EXPECT_TRUE(ViewImage(bitmap, {10, 10}, QRect(20, 20, 5, 5)).isNull());
}

}  // namespace
}  // namespace zelm

namespace zelm {
namespace {

TEST(ViewImage, LooksAsQtsSmoothScalingOfAChart) {
  // White paper with dark one-pixel grid lines every 37 pixels, shrunk about nine times: the
  // lines stay as visible as Qt's own smooth scaling shows them, and in the same places.
  const PixelFormat& format = AllFormats()[5];  // 24 bits
  Bitmap bitmap = testing::MakeBitmap(format, 1200, 800, format.whiteValue);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x)
      if (x % 37 == 5 || y % 37 == 11) testing::SetPixelAt(bitmap, x, y, 0x202020);
  const QSize view(131, 89);
  const QImage ours = ViewImage(bitmap, view);
  QImage source(1200, 800, QImage::Format_RGB32);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x)
      source.setPixel(x, y, 0xFF000000u | bitmap.rgbAt(x, y));
  const QImage qt = source.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int largest = 0, darkest = 255;
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      largest = std::max(largest, std::abs(qRed(ours.pixel(x, y)) - qRed(qt.pixel(x, y))));
      darkest = std::min(darkest, qRed(ours.pixel(x, y)));
    }
  }
  // Within the rounding of Qt's fixed-point weights.
  EXPECT_LE(largest, 2);
  // A view pixel crossed by a line is clearly darker than the paper.
  EXPECT_LT(darkest, 225);
}

}  // namespace
}  // namespace zelm
