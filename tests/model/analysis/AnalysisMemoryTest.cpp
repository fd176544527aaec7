// The memory the image analysis takes on a picture of 4000 x 3000 pixels that exists only as a
// function: the heap in use is sampled while the picture is read, and what it grows by must stay
// far under a byte a pixel (no copy of the picture, nothing in proportion to its area).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

#include "PixelTable.h"
#include "model/analysis/Markers.h"
#include "model/analysis/SnapToStroke.h"
#include "model/analysis/StrokeColor.h"
#include "model/analysis/TraceCurve.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelm {
namespace {

using test::FunctionPixels;
using test::kBlue;
using test::kInk;
using test::kPaper;

constexpr std::int32_t kWidth = 4000, kHeight = 3000;

double Curve(double x) {
  return 1500.0 + 1000.0 * std::sin(2.0 * std::numbers::pi * x / 2000.0);
}
double Slope(double x) {
  return std::numbers::pi * std::cos(2.0 * std::numbers::pi * x / 2000.0);
}

/// The curve three pixels thick in ink, and blue squares of 5 x 5 every 200 pixels.
Color Pixel(std::int32_t x, std::int32_t y) {
  if (x % 200 < 5 && y % 200 < 5) return kBlue;
  const double half = 1.5 * std::sqrt(1.0 + Slope(x) * Slope(x));
  return std::abs(y - Curve(x)) <= half ? kInk : kPaper;
}

#if defined(__GLIBC__)
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

/// The picture, noting the most heap in use at every 16th read.
class HeapWatch final : public PixelSource {
 public:
  HeapWatch() : m_pixels(kWidth, kHeight, Pixel), m_start(HeapInUse()), m_most(m_start) {}

  std::int32_t width() const override { return kWidth; }
  std::int32_t height() const override { return kHeight; }
  void readRow(std::int32_t y, std::int32_t x, std::span<Color> out) const override {
    if (m_reads++ % 16 == 0) m_most = std::max(m_most, HeapInUse());
    m_pixels.readRow(y, x, out);
  }
  std::size_t grownBy() const { return m_most - std::min(m_most, m_start); }

 private:
  FunctionPixels m_pixels;
  std::size_t m_start;
  mutable std::size_t m_most;
  mutable std::size_t m_reads = 0;
};
#endif

constexpr std::size_t kEighthOfAPixel = std::size_t{kWidth} * kHeight / 8;

TEST(AnalysisMemory, OfATraceAcrossTheWholePicture) {
#if defined(__GLIBC__)
  const HeapWatch picture;
  TraceSettings settings;
  settings.step = 5.0;
  const std::vector<PicturePoint> points =
      TraceCurve(picture, {1000.0, Curve(1000.0)}, kInk, kPaper, settings);
  EXPECT_LT(picture.grownBy(), kEighthOfAPixel);
  ASSERT_GE(points.size(), 2u);
  EXPECT_LE(points.front().x, 1.0);
  EXPECT_GE(points.back().x, kWidth - 2.0);
  for (const PicturePoint& p : points) {
    // Within a pixel of the curve, measured along the vertical and shrunk by the slope.
    EXPECT_LE(std::abs(p.y - Curve(p.x)) / std::sqrt(1.0 + Slope(p.x) * Slope(p.x)), 1.0)
        << p.x << ", " << p.y;
  }
  RecordProperty("grown", std::to_string(picture.grownBy()));
#else
  GTEST_SKIP() << "the heap is measured through glibc";
#endif
}

TEST(AnalysisMemory, OfTheMarkersOfThePicture) {
#if defined(__GLIBC__)
  const HeapWatch picture;
  const std::vector<PicturePoint> markers = FindMarkers(picture, {2, 2}, kBlue, kPaper);
  EXPECT_LT(picture.grownBy(), kEighthOfAPixel);
  ASSERT_EQ(markers.size(), 20u * 15u);
  EXPECT_EQ(markers.front(), (PicturePoint{2, 2}));
  EXPECT_EQ(markers.back(), (PicturePoint{3802, 2802}));
  RecordProperty("grown", std::to_string(picture.grownBy()));
#else
  GTEST_SKIP() << "the heap is measured through glibc";
#endif
}

TEST(AnalysisMemory, OfTheBackgroundAndASnap) {
#if defined(__GLIBC__)
  const HeapWatch picture;
  EXPECT_EQ(BackgroundColor(picture), kPaper);
  EXPECT_TRUE(SnapToStroke(picture, {500.0, Curve(500.0) + 4.0}, 10.0, kPaper).has_value());
  EXPECT_LT(picture.grownBy(), kEighthOfAPixel);
  RecordProperty("grown", std::to_string(picture.grownBy()));
#else
  GTEST_SKIP() << "the heap is measured through glibc";
#endif
}

}  // namespace
}  // namespace zelm
