// A sine curve drawn anti-aliased, each pixel's coverage counted on 8 x 8 points, traced from its
// middle with the background and stroke colour found on the picture, and measured against the
// true curve: where it is steep (slope up to 1.83) it is followed row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"
#include "model/analysis/StrokeColor.h"
#include "model/analysis/TraceCurve.h"

namespace zelm {
namespace {

using test::ColorPixels;
using test::kBlue;
using test::kInk;
using test::kPaper;
using test::Mix;

constexpr int kWidth = 240, kHeight = 100;
constexpr double kFrom = 10.0, kTo = 230.0;

double Sine(double x) {
  return 50.0 + 35.0 * std::sin(2.0 * std::numbers::pi * (x - kFrom) / 120.0 + 0.4);
}

/// The true curve as a polyline of 11001 points, one every fiftieth of a pixel in x.
std::vector<PicturePoint> TrueCurve() {
  std::vector<PicturePoint> curve;
  for (int i = 0; i <= 11000; ++i) {
    const double x = kFrom + (kTo - kFrom) * i / 11000.0;
    curve.push_back({x, Sine(x)});
  }
  return curve;
}

/// The distance from p to the polyline, looking at its segments within `reach` of p in x.
double DistanceTo(const std::vector<PicturePoint>& curve, PicturePoint p, double reach) {
  const double step = (kTo - kFrom) / (curve.size() - 1);
  const auto index = [&](double x) {
    return static_cast<std::size_t>(std::clamp((x - kFrom) / step, 0.0, curve.size() - 1.0));
  };
  double best = INFINITY;
  for (std::size_t i = index(p.x - reach); i < index(p.x + reach); ++i) {
    const PicturePoint a = curve[i], b = curve[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t =
        std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

struct SineCase {
  std::string Name;
  double StrokeWidth;
  bool CrossedByAnotherColour;
};
void PrintTo(const SineCase& c, std::ostream* os) {
  *os << c.Name;
}

/// The picture: the sine in ink over paper; optionally a blue line 1.5 pixels wide drawn over
/// it, from (0, 20) to (240, 80).
ColorPixels Drawn(const SineCase& c, const std::vector<PicturePoint>& curve) {
  std::vector<Color> colors(std::size_t{kWidth} * kHeight, kPaper);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Only pixels near the curve can be covered.
      const double near = std::min(
          {std::abs(y - Sine(x)), std::abs(y - Sine(x - 1.0)), std::abs(y - Sine(x + 1.0))});
      if (near > c.StrokeWidth + 2.5 || x < kFrom - 3 || x > kTo + 3) continue;
      int covered = 0;
      for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
          const PicturePoint at{x - 0.5 + (sx + 0.5) / 8.0, y - 0.5 + (sy + 0.5) / 8.0};
          if (DistanceTo(curve, at, c.StrokeWidth) <= c.StrokeWidth / 2.0) ++covered;
        }
      }
      colors[std::size_t(y) * kWidth + std::size_t(x)] = Mix(kInk, kPaper, covered / 64.0);
    }
  }
  if (c.CrossedByAnotherColour) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Distance to the line 60 x - 240 y + 4800 = 0.
        const double d = std::abs(60.0 * x - 240.0 * y + 4800.0) / std::hypot(60.0, 240.0);
        const double coverage = std::clamp(0.75 + 0.5 - d, 0.0, 1.0);
        const Color under = colors[std::size_t(y) * kWidth + std::size_t(x)];
        if (coverage > 0.0)
          colors[std::size_t(y) * kWidth + std::size_t(x)] = Mix(kBlue, under, coverage);
      }
    }
  }
  return ColorPixels(kWidth, kHeight, std::move(colors));
}

const std::vector<SineCase> kSineCases = {
    {"StrokeOfOnePixelAndAHalf", 1.5, false},
    {"HairlineStroke", 1.0, false},
    {"ThickStroke", 3.0, false},
    {"UnderALineOfAnotherColour", 1.5, true},
};

class TracesTheSine : public ::testing::TestWithParam<SineCase> {};

TEST_P(TracesTheSine, WithinAFractionOfAPixel) {
  const std::vector<PicturePoint> curve = TrueCurve();
  const ColorPixels picture = Drawn(GetParam(), curve);
  const PicturePoint start{120.0, Sine(120.0)};
  const Color background = BackgroundColor(picture);
  ASSERT_EQ(background, kPaper);
  const std::optional<Color> stroke = StrokeColorNear(picture, start, 3.0, background);
  ASSERT_TRUE(stroke.has_value());

  TraceSettings settings;
  settings.step = 2.0;
  const std::vector<PicturePoint> points =
      TraceCurve(picture, start, *stroke, background, settings);
  ASSERT_GE(points.size(), 2u);
  double sumSquares = 0.0, largest = 0.0;
  for (const PicturePoint& p : points) {
    const double d = DistanceTo(curve, p, 4.0);
    sumSquares += d * d;
    largest = std::max(largest, d);
  }
  // The aim is an RMS distance of 0.15 pixel with no point a pixel off; the trace stays within a
  // fifth of that, and these bounds keep it there.
  const double rms = std::sqrt(sumSquares / points.size());
  EXPECT_LE(rms, 0.05);
  EXPECT_LE(largest, 0.25);
  EXPECT_GE((points.back().x - points.front().x) / (kTo - kFrom), 0.98);
  // In order along the curve: from its left end, each step about 2 pixels on.
  EXPECT_LT(points.front().x, kFrom + 2.0);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double step = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    EXPECT_LE(step, 2.0 + 1e-9) << "point " << i;
  }
  RecordProperty("rms", std::to_string(rms));
  RecordProperty("largest", std::to_string(largest));
  RecordProperty("from", std::to_string(points.front().x));
  RecordProperty("to", std::to_string(points.back().x));
}

INSTANTIATE_TEST_SUITE_P(Strokes, TracesTheSine, ::testing::ValuesIn(kSineCases),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace zelm
