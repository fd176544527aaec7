// A recorded search run again on pictures of the same layout drawn as rows of characters ('#'
// ink, 'b' blue): from where it started, or from where the curve crosses the column through it.
#include "model/analysis/RepeatSearch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"
#include "model/analysis/StrokeColor.h"

namespace zelm {
namespace {

using test::kInk;
using test::kPaper;
using test::PixelTable;

/// The points (x, y) for x = from, from + step, ... up to `to`.
std::vector<PicturePoint> Level(int from, int to, int step, double y) {
  std::vector<PicturePoint> points;
  for (int x = from; x <= to; x += step)
    points.push_back({double(x), y});
  return points;
}

CurveSearch Recorded(CurveSearch::Kind what, PicturePoint start, double reach) {
  return {what, start, reach, kInk, kPaper, kDefaultColorTolerance, 3.0};
}

/// The search for a blue stroke instead.
CurveSearch Blue(CurveSearch search) {
  search.Stroke = test::kBlue;
  return search;
}

struct RepeatCase {
  std::string Name;
  std::vector<std::string> Rows;
  CurveSearch Search;
  std::vector<PicturePoint> Expected;
};
void PrintTo(const RepeatCase& c, std::ostream* os) {
  *os << c.Name;
}

constexpr auto kCurve = CurveSearch::Kind::Curve;
constexpr auto kMarkers = CurveSearch::Kind::Markers;

// clang-format off
const std::vector<RepeatCase> kRepeatCases = {
    {"StartOnTheStroke",
     {"....................",
      "....................",
      ".###################",
      "....................",
      "...................."},
     Recorded(kCurve, {10, 2}, 3), Level(1, 19, 3, 2)},
    {"StrokeMovedUpInTheColumn",
     {"....................",
      ".###################",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "...................."},
     Recorded(kCurve, {10, 7}, 3), Level(1, 19, 3, 1)},
    {"StrokeMovedDownPastTheEdgeOfTheReach",
     {"....................",
      "....................",
      "....................",
      "....................",
      "....................",
      ".###################",
      "...................."},
     Recorded(kCurve, {10, 1}, 3), Level(1, 19, 3, 5)},
    {"NearestCrossingOfTheColumn",
     {"....................",
      ".###################",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      ".###################",
      "...................."},
     Recorded(kCurve, {10, 5}, 2), Level(1, 19, 3, 8)},
    // The trace looks 5 pixels from its start: the stroke 7 pixels away, within the reach, is
    // followed from its pixel nearest the start.
    {"StrokeWithinTheReachFartherThanTheTraceLooks",
     {"....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      ".###################",
      "...................."},
     Recorded(kCurve, {10, 1}, 8), Level(1, 19, 3, 8)},
    {"AnotherColourOnly",
     {"....................",
      ".bbbbbbbbbbbbbbbbbbb",
      "....................",
      ".bbbbbbbbbbbbbbbbbbb",
      "...................."},
     Recorded(kCurve, {10, 1}, 3), {}},
    // A quarter of the red ink over paper lies near enough to the mixes of blue and paper to
    // hold a little of the blue: too little to be a blue stroke.
    {"FaintPixelsOfAnotherColourOnly",
     {"....................",
      ".-------------------",
      "....................",
      "...................."},
     Blue(Recorded(kCurve, {10, 3}, 1)), {}},
    {"StrokeOutsideTheColumn",
     {"....................",
      "....................",
      "............########",
      "....................",
      "...................."},
     Recorded(kCurve, {5, 0}, 1), {}},
    {"MarkersAtTheStart",
     {"....................",
      "..###.....###.....##",
      "..###.....###.....##",
      "..###.....###.....##",
      "...................."},
     Recorded(kMarkers, {11, 3}, 3), {{3, 2}, {11, 2}, {18.5, 2}}},
    {"MarkersMoved",
     {"....................",
      "..###...............",
      "..###...###.........",
      "..###...###...###...",
      "........###...###...",
      "..............###...",
      "....................",
      "....................",
      "....................",
      "....................",
      "...................."},
     Recorded(kMarkers, {9, 9}, 3), {{3, 2}, {9, 3}, {15, 4}}},
    {"MarkersBeyondFaintPixelsOfAnotherColour",
     {"....................",
      "..bbb...bbb...bbb...",
      "..bbb...bbb...bbb...",
      "..bbb...bbb...bbb...",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "--------------------"},
     Blue(Recorded(kMarkers, {9, 15}, 1)), {{3, 2}, {9, 2}, {15, 2}}},
    {"MarkersOfAnotherColourOnly",
     {"....................",
      "..bbb...bbb...bbb...",
      "..bbb...bbb...bbb...",
      "..bbb...bbb...bbb...",
      "...................."},
     Recorded(kMarkers, {9, 2}, 3), {}},
};
// clang-format on

class RepeatsTheSearch : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatsTheSearch, OnAPictureOfTheSameLayout) {
  const PixelTable table(GetParam().Rows);
  const std::vector<PicturePoint> points = RepeatSearch(table, GetParam().Search, kPaper);
  const std::vector<PicturePoint>& expected = GetParam().Expected;
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].x, expected[i].x, 1e-6) << "point " << i;
    EXPECT_NEAR(points[i].y, expected[i].y, 1e-6) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RepeatsTheSearch, ::testing::ValuesIn(kRepeatCases),
                         [](const auto& info) { return info.param.Name; });

TEST(RepeatsTheSearch, WithTheRecordedStepAndTheBackgroundGiven) {
  // The same stroke on a grey background: told from the grey given, with a step of 6.
  const Color grey = MakeColor(200, 200, 200);
  const PixelTable table({"....................", ".###################", "...................."},
                         {{'.', grey}, {'#', kInk}});
  CurveSearch search = Recorded(kCurve, {10, 1}, 3);
  search.Step = 6.0;
  const std::vector<PicturePoint> points = RepeatSearch(table, search, grey);
  ASSERT_EQ(points.size(), 4u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].x, 1.0 + 6.0 * double(i), 1e-6) << "point " << i;
    EXPECT_NEAR(points[i].y, 1.0, 1e-6) << "point " << i;
  }
}

}  // namespace
}  // namespace zelm
