// Following a stroke column by column and row by row on small pictures drawn as rows of
// characters ('#' ink, '+', 'o' and '-' three quarters, half and a quarter ink, 'b' blue), and
// the trace resampled along its length.
#include "model/analysis/TraceCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"

namespace zelm {
namespace {

using test::kInk;
using test::kPaper;
using test::PixelTable;

std::vector<PicturePoint> Follow(const PixelTable& table, PicturePoint start, std::int32_t maxGap) {
  return FollowStroke(table, start, StrokeShare(kInk, kPaper), maxGap);
}

void ExpectPoints(const std::vector<PicturePoint>& actual,
                  const std::vector<PicturePoint>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6) << "point " << i;
  }
}

/// The points (x, y) for x = from .. to.
std::vector<PicturePoint> Level(int from, int to, double y) {
  std::vector<PicturePoint> points;
  for (int x = from; x <= to; ++x)
    points.push_back({double(x), y});
  return points;
}

std::vector<PicturePoint> Joined(std::initializer_list<std::vector<PicturePoint>> pieces) {
  std::vector<PicturePoint> points;
  for (const auto& piece : pieces)
    points.insert(points.end(), piece.begin(), piece.end());
  return points;
}

struct FollowCase {
  std::string Name;
  std::vector<std::string> Rows;
  PicturePoint Start;
  std::int32_t MaxGap;
  std::vector<PicturePoint> Expected;
};
void PrintTo(const FollowCase& c, std::ostream* os) {
  *os << c.Name;
}

// clang-format off
const std::vector<FollowCase> kFollowCases = {
    {"OneRunPerColumn",
     {"................",
      "####............",
      "....####........",
      "........####....",
      "............####",
      "................"},
     {5, 2}, 1,
     Joined({Level(0, 3, 1), Level(4, 7, 2), Level(8, 11, 3), Level(12, 15, 4)})},
    // (0.25 x 1 + 2 + 0.75 x 3) / 2
    {"AntiAliasedEdgesGiveTheCentreToAFraction",
     {"..........",
      "----------",
      "##########",
      "++++++++++",
      ".........."},
     {4, 2}, 1, Level(0, 9, 2.25)},
    {"HalfPixelsPutTheCentreBetweenThem",
     {"........",
      "oooo....",
      "oooooooo",
      "....oooo"},
     {1, 1}, 1, Joined({Level(0, 3, 1.5), Level(4, 7, 2.5)})},
    {"ClickBesideTheStroke",
     {"..........",
      "..........",
      "..........",
      "##########",
      ".........."},
     {4, 0.4}, 1, Level(0, 9, 3)},
    {"GapBridged",
     {"....................",
      "####....####....####",
      "...................."},
     {9, 1}, 4, Joined({Level(0, 3, 1), Level(8, 11, 1), Level(16, 19, 1)})},
    {"GapLongerThanAllowedEndsTheCurve",
     {"....................",
      "####....####....####",
      "...................."},
     {9, 1}, 3, Level(8, 11, 1)},
    {"CrossingOfAnotherColourBridged",
     {"......bb......",
      "......bb......",
      "######bb######",
      "......bb......"},
     {2, 2}, 2, Joined({Level(0, 5, 2), Level(8, 13, 2)})},
    {"OtherStrokesBesideTheCourseAreLeftOut",
     {"..............",
      "..........####",
      "..............",
      "##############",
      "..............",
      "####.........."},
     {7, 3}, 1, Level(0, 13, 3)},
    // Where the other stroke touches it, the column holds both: the stroke's own two rows are
    // the two nearer its course.
    {"TouchingStrokeOfItsColourLeftOut",
     {"..............",
      "..............",
      "##############",
      "##############",
      "......####....",
      "..........####",
      ".............."},
     {2, 2}, 1, Level(0, 13, 2.5)},
    {"VerticalEdgeFollowedRowByRow",
     {"....................",
      "#########...........",
      ".........#..........",
      ".........#..........",
      ".........#..........",
      ".........##########.",
      "...................."},
     {3, 1}, 1,
     Joined({Level(0, 8, 1), {{9, 2}, {9, 3}, {9, 4}}, Level(10, 18, 5)})},
    {"VerticalLineFromItsMiddle",
     {"......",
      "..#...",
      "..#...",
      "..#...",
      "..#...",
      "......"},
     {2, 2}, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
    {"NoStrokeNearTheStart",
     {"..........",
      "..........",
      "..........",
      "..........",
      "..........",
      "..........",
      "##########"},
     {4, 0}, 1, {}},
};
// clang-format on

class FollowsTheStroke : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowsTheStroke, AlongItsCentre) {
  const FollowCase& c = GetParam();
  const PixelTable table(c.Rows);
  ExpectPoints(Follow(table, c.Start, c.MaxGap), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FollowsTheStroke, ::testing::ValuesIn(kFollowCases),
                         [](const auto& info) { return info.param.Name; });

// Two strokes three pixels thick, of slopes 1/3 and -1/3, crossing in the middle; drawn on the
// rows nearest y = 2 + x / 3 and y = 12 - x / 3 and one row either side.
// clang-format off
const std::vector<std::string> kCrossing = {
    "...............................",
    "##...........................##",
    "#####.....................#####",
    "########...............########",
    "..#########.........#########..",
    ".....#########...#########.....",
    "........###############........",
    "...........#########...........",
    "........###############........",
    ".....#########...#########.....",
    "..#########.........#########..",
    "########...............########",
    "#####.....................#####",
    "##...........................##",
    "...............................",
};
// clang-format on

TEST(FollowsTheStroke, ThroughACrossingOfItsOwnColourKeepingItsSlope) {
  const PixelTable table(kCrossing);
  for (const PicturePoint start : {PicturePoint{3, 3}, PicturePoint{27, 11}}) {
    const std::vector<PicturePoint> trace = Follow(table, start, 12);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.front().x, 0.0);
    EXPECT_EQ(trace.back().x, 30.0);
    for (std::size_t i = 0; i < trace.size(); ++i) {
      // The drawn stroke's centre is its row nearest the line.
      EXPECT_LE(std::abs(trace[i].y - (2.0 + trace[i].x / 3.0)), 0.5 + 1e-9) << "point " << i;
      if (i > 0) {
        EXPECT_GT(trace[i].x, trace[i - 1].x) << "point " << i;
      }
    }
  }
  // From the other stroke, the other one.
  const std::vector<PicturePoint> other = Follow(table, {3, 11}, 12);
  ASSERT_GE(other.size(), 2u);
  EXPECT_EQ(other.front().y, 12.0);
  EXPECT_EQ(other.back().y, 2.0);
}

// A ring of radius 5 about (7, 7): the pixels whose centres lie within half a pixel of it.
// clang-format off
const std::vector<std::string> kRing = {
    "...............",
    "...............",
    ".....#####.....",
    "....#.....#....",
    "...#.......#...",
    "..#.........#..",
    "..#.........#..",
    "..#.........#..",
    "..#.........#..",
    "..#.........#..",
    "...#.......#...",
    "....#.....#....",
    ".....#####.....",
    "...............",
    "...............",
};
// clang-format on

TEST(FollowsTheStroke, RoundALoopToItsStart) {
  const PixelTable table(kRing);
  const std::vector<PicturePoint> trace = Follow(table, {7, 2}, 1);
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace.front(), (PicturePoint{7, 2}));
  EXPECT_EQ(trace.back(), (PicturePoint{7, 2}));
  std::vector<bool> octants(8, false);
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const double dx = trace[i].x - 7.0, dy = trace[i].y - 7.0;
    EXPECT_NEAR(std::hypot(dx, dy), 5.0, 0.5 + 1e-9) << "point " << i;
    const double angle = std::atan2(dy, dx) + std::numbers::pi;
    octants[static_cast<std::size_t>(angle / (std::numbers::pi / 4)) % 8] = true;
    if (i > 0) {
      EXPECT_LE(std::hypot(trace[i].x - trace[i - 1].x, trace[i].y - trace[i - 1].y), 2.3)
          << "point " << i;
    }
  }
  EXPECT_EQ(octants, std::vector<bool>(8, true));
}

// Two arms joined on the left by half a ring of radius 5 about (8, 6).
// clang-format off
const std::vector<std::string> kTurningBack = {
    "....................",
    "......#############.",
    ".....#..............",
    "....#...............",
    "...#................",
    "...#................",
    "...#................",
    "...#................",
    "...#................",
    "....#...............",
    ".....#..............",
    "......#############.",
    "....................",
};
// clang-format on

TEST(FollowsTheStroke, WhereItTurnsBack) {
  const PixelTable table(kTurningBack);
  const std::vector<PicturePoint> trace = Follow(table, {15, 1}, 1);
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace.front(), (PicturePoint{18, 11}));
  EXPECT_EQ(trace.back(), (PicturePoint{18, 1}));
  bool leftmost = false;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const auto x = static_cast<std::size_t>(std::lround(trace[i].x));
    const auto y = static_cast<std::size_t>(std::lround(trace[i].y));
    EXPECT_EQ(kTurningBack[y][x], '#') << "point " << i;
    leftmost = leftmost || trace[i] == PicturePoint{3, 6};
    if (i > 0) {
      EXPECT_LE(std::hypot(trace[i].x - trace[i - 1].x, trace[i].y - trace[i - 1].y), 1.5)
          << "point " << i;
    }
  }
  EXPECT_TRUE(leftmost);
}

struct ResampleCase {
  std::string Name;
  std::vector<PicturePoint> Line;
  double Step;
  std::vector<PicturePoint> Expected;
};
void PrintTo(const ResampleCase& c, std::ostream* os) {
  *os << c.Name;
}

const std::vector<ResampleCase> kResampleCases = {
    {"EveryStepAndTheEnd", {{0, 0}, {10, 0}}, 4.0, {{0, 0}, {4, 0}, {8, 0}, {10, 0}}},
    {"AnEndOnAStepOnce", {{0, 0}, {8, 0}}, 4.0, {{0, 0}, {4, 0}, {8, 0}}},
    {"StepsGoRoundCorners", {{0, 0}, {3, 0}, {3, 4}}, 5.0, {{0, 0}, {3, 2}, {3, 4}}},
    {"ManyStepsInOneSegment",
     {{0, 0}, {0, 1}, {3, 5}},
     2.0,
     {{0, 0}, {0.6, 1.8}, {1.8, 3.4}, {3, 5}}},
    {"RepeatedPointsAddNothing", {{1, 1}, {1, 1}, {4, 5}}, 5.0, {{1, 1}, {4, 5}}},
    {"ALongerStepGivesTheEnds", {{0, 0}, {2, 0}}, 10.0, {{0, 0}, {2, 0}}},
    {"NoStepKeepsTheLine", {{0, 0}, {1, 1}, {2, 0}}, 0.0, {{0, 0}, {1, 1}, {2, 0}}},
    {"OnePointStays", {{2, 3}}, 1.0, {{2, 3}}},
};

class Resamples : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(Resamples, AlongTheLength) {
  const ResampleCase& c = GetParam();
  ExpectPoints(ResampleAlong(c.Line, c.Step), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, Resamples, ::testing::ValuesIn(kResampleCases),
                         [](const auto& info) { return info.param.Name; });

// clang-format off
const std::vector<std::string> kDashes = {
    "......................",
    "....####....####....##",
    "......................",
    "##########............",
    "......................",
};
// clang-format on

TEST(TraceCurve, GivesPointsEveryStepBetweenTheEnds) {
  const PixelTable table(kDashes);
  TraceSettings settings;
  settings.step = 4.0;
  EXPECT_EQ(TraceCurve(table, {5, 3}, kInk, kPaper, settings),
            (std::vector<PicturePoint>{{0, 3}, {4, 3}, {8, 3}, {9, 3}}));
}

TEST(TraceCurve, BridgesGapsUpToTheFractionOfTheWidth) {
  const PixelTable table(kDashes);
  TraceSettings settings;
  settings.step = 5.0;
  settings.maxGapFraction = 4.0 / 22.0;
  EXPECT_EQ(TraceCurve(table, {5, 1}, kInk, kPaper, settings),
            (std::vector<PicturePoint>{{4, 1}, {9, 1}, {14, 1}, {19, 1}, {21, 1}}));
  settings.maxGapFraction = 3.0 / 22.0;
  EXPECT_EQ(TraceCurve(table, {5, 1}, kInk, kPaper, settings),
            (std::vector<PicturePoint>{{4, 1}, {7, 1}}));
}

TEST(TraceCurve, FromADashsEndGoesOnWithTheCourseBehindIt) {
  // A dashed line climbing one pixel in two: dashes of 8 columns, gaps of 3. Started on the
  // last pixel of the first dash, the trace has no course ahead yet at the gap; it takes the one
  // it found behind the start and crosses every gap to the far end.
  std::vector<std::string> rows(24, std::string(44, '.'));
  for (int x = 0; x < 44; ++x) {
    if (x % 11 < 8) rows[static_cast<std::size_t>(2 + x / 2)][static_cast<std::size_t>(x)] = '#';
  }
  const PixelTable table(rows);
  TraceSettings settings;
  settings.step = 1.0;
  settings.maxGapFraction = 4.0 / 44.0;
  const std::vector<PicturePoint> trace = TraceCurve(table, {7, 5.5}, kInk, kPaper, settings);
  ASSERT_GE(trace.size(), 2u);
  EXPECT_LE(trace.front().x, 1.0);
  EXPECT_GE(trace.back().x, 40.0);
}

TEST(TraceCurve, TakesTheToleranceForTheShares) {
  // 'x' is half ink moved 48.7 off the mixes of ink and paper.
  auto legend = test::InkLegend();
  legend['x'] = MakeColor(235 - 48, 135 + 8, 155);
  const PixelTable table(
      {"......................", "xxxxxxxxxxxxxxxxxxxxxx", "......................"}, legend);
  TraceSettings settings;
  settings.step = 30.0;
  settings.tolerance = 49.0;
  EXPECT_EQ(TraceCurve(table, {5, 1}, kInk, kPaper, settings),
            (std::vector<PicturePoint>{{0, 1}, {21, 1}}));
  settings.tolerance = 48.0;
  EXPECT_TRUE(TraceCurve(table, {5, 1}, kInk, kPaper, settings).empty());
}

TEST(TraceCurve, OfASpotIsNothing) {
  const PixelTable table({"....", ".#..", "...."});
  EXPECT_TRUE(TraceCurve(table, {1, 1}, kInk, kPaper).empty());
}

TEST(FollowsTheStroke, NotOntoAFaintLineOfItsMixPastItsEnd) {
  // A stroke three pixels thick ends at x = 9; a line of a quarter of its ink (a light grid
  // line, which lies on the same mix of ink and paper) goes on along its centre.
  const PixelTable table({"....................", "##########..........", "##########----------",
                          "##########..........", "...................."});
  const std::vector<PicturePoint> trace = Follow(table, {5, 2}, 12);
  ASSERT_FALSE(trace.empty());
  for (const PicturePoint point : trace)
    EXPECT_LE(point.x, 9.5) << "followed past the stroke's end to x = " << point.x;
}

}  // namespace
}  // namespace zelm
