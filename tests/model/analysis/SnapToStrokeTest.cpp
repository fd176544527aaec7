// Snapping a click to the centre of the nearest stroke, on pictures drawn as rows of characters
// ('#' ink, '+', 'o' and '-' three quarters, half and a quarter ink, 'b' blue), and how little of
// a large picture a snap reads.
#include "model/analysis/SnapToStroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"

namespace zelm {
namespace {

using test::FunctionPixels;
using test::kInk;
using test::kPaper;
using test::PixelTable;

struct SnapCase {
  std::string Name;
  std::vector<std::string> Rows;
  PicturePoint Click;
  double Radius;
  std::optional<PicturePoint> Snapped;
};
void PrintTo(const SnapCase& c, std::ostream* os) {
  *os << c.Name;
}

// clang-format off
const std::vector<SnapCase> kSnapCases = {
    // (0.25 x 3 + 4 + 0.75 x 5) / 2 down the columns.
    {"AcrossAStrokeWithFaintEdges",
     {"...............",
      "...............",
      "...............",
      "---------------",
      "###############",
      "+++++++++++++++",
      "..............."},
     {7, 1}, 5.0, PicturePoint{7, 4.25}},
    // (0.5 x 4 + 5 + 6 + 0.25 x 7) / 2.75 across the rows.
    {"AcrossAnUprightStroke",
     {"............",
      "....o##-....",
      "....o##-....",
      "....o##-....",
      "....o##-....",
      "....o##-....",
      "....o##-....",
      "....o##-....",
      "....o##-....",
      "....o##-...."},
     {1, 5}, 5.0, PicturePoint{14.75 / 2.75, 5}},
    // The click's foot on the line y = x.
    {"OntoADiagonalAtTheClicksFoot",
     {"#...........",
      ".#..........",
      "..#.........",
      "...#........",
      "....#.......",
      ".....#......",
      "......#.....",
      ".......#....",
      "........#...",
      ".........#..",
      "..........#.",
      "...........#"},
     {7, 4}, 5.0, PicturePoint{5.5, 5.5}},
    {"IntoTheMiddleOfAThickStroke",
     {"........................................",
      "........................................",
      "........................................",
      "........................................",
      "........................................",
      "########################################",
      "########################################",
      "########################################",
      "########################################",
      "########################################",
      "########################################",
      "########################################",
      "########################################",
      "########################################",
      "........................................"},
     {20, 2}, 4.0, PicturePoint{20, 9}},
    // (4 + 5 + 6 + 0.5 x 7) / 3.5 across.
    {"ADotToItsCentroid",
     {"..........",
      "..........",
      "..........",
      "..........",
      "....###o..",
      "....###o..",
      "....###o..",
      "..........",
      ".........."},
     {1, 5}, 5.0, PicturePoint{18.5 / 3.5, 5}},
    {"TheNearerOfTwoStrokes",
     {"...........",
      "###########",
      "...........",
      "...........",
      "...........",
      "...........",
      "...........",
      "bbbbbbbbbbb",
      "..........."},
     {5, 5}, 4.0, PicturePoint{5, 7}},
    {"NothingWithinTheRadius",
     {"...........",
      "###########",
      "...........",
      "...........",
      "...........",
      "...........",
      "..........."},
     {5, 6}, 4.0, std::nullopt},
};
// clang-format on

class Snaps : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snaps, ToTheCentreOfTheNearestStroke) {
  const SnapCase& c = GetParam();
  const PixelTable table(c.Rows);
  const std::optional<PicturePoint> snapped = SnapToStroke(table, c.Click, c.Radius, kPaper);
  ASSERT_EQ(snapped.has_value(), c.Snapped.has_value());
  if (!snapped) return;
  EXPECT_NEAR(snapped->x, c.Snapped->x, 1e-9);
  EXPECT_NEAR(snapped->y, c.Snapped->y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Clicks, Snaps, ::testing::ValuesIn(kSnapCases),
                         [](const auto& info) { return info.param.Name; });

// A picture of 100000 x 100000 pixels that exists only as a function: a line of slope 1/3.
FunctionPixels Huge() {
  return FunctionPixels(100000, 100000,
                        [](std::int32_t x, std::int32_t y) { return y == x / 3 ? kInk : kPaper; });
}

TEST(Snaps, ReadOnlyThePixelsNearTheClick) {
  // The stroke colour within the radius and 3 pixels, 27 x 27; the stroke within it and 16,
  // 53 x 53.
  const FunctionPixels picture = Huge();
  const std::optional<PicturePoint> snapped = SnapToStroke(picture, {60000, 20004}, 10.0, kPaper);
  ASSERT_TRUE(snapped.has_value());
  EXPECT_NEAR(snapped->y, snapped->x / 3.0, 0.5);
  EXPECT_EQ(picture.pixelsRead(), 27u * 27u + 53u * 53u);
}

TEST(Snaps, LookNoFartherThanTheLargestRadius) {
  const FunctionPixels picture(
      100000, 100000, [](std::int32_t, std::int32_t y) { return y == 20000 ? kInk : kPaper; });
  EXPECT_TRUE(SnapToStroke(picture, {60000, 20000 + 48}, 1e9, kPaper).has_value());
  EXPECT_EQ(picture.pixelsRead(), 103u * 103u + 129u * 129u);
  EXPECT_FALSE(SnapToStroke(picture, {60000, 20000 + 49}, 1e9, kPaper).has_value());
}

}  // namespace
}  // namespace zelm
