// Lines and ellipses drawn into every pixel format, checked pixel by pixel on an 11 x 9 picture
// (an odd width, so that the 1- and 4-bit rows end inside a byte and have padding to keep).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "PixelFormats.h"
#include "picture/Canvas.h"

namespace zelm {
namespace {

using testing::AllFormats;
using testing::PixelFormat;

// kMin and kMax put line ends and ellipse corners at the int64 extremes, where a span such as kMax
// - kMin, 2^64 - 1, does not fit in an int64.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// kFar is 2^40, far outside the 11 x 9 picture, yet a multiple such as 3 * kFar or 5 + 2 * kFar
// still fits in an int64.
constexpr std::int64_t kFar = std::int64_t{1} << 40;
constexpr Color kRed = MakeColor(255, 0, 0);

// One row of the table: the name becomes half the test's name, draw runs on a fresh canvas, and
// expected holds 9 rows of 11 characters.
struct Shape {
  std::string name;
  std::function<void(Canvas&)> draw;
  std::vector<std::string> expected;  // 'X' red, '.' untouched white
};

// The polyline rows go on with DrawLineTo after this, and their expected pictures take each
// segment as starting where the one before ended.
void Line(Canvas& c, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  c.SetPenPosition(x0, y0);
  c.DrawLineTo(x1, y1);
}

// Nine rows of eleven untouched pixels, the expected picture of every row that must draw nothing.
const std::vector<std::string> kBlank(9, "...........");

// clang-format off
// The expected pictures, one row per line.
const std::vector<Shape>& Shapes() {
  // Built on the first call and handed out by reference, so every instantiation reads the same
  // rows.
  static const std::vector<Shape> shapes = {
      {"HorizontalLineLeavesOutItsEndPixel",
       [](Canvas& c) { Line(c, 1, 2, 8, 2); },
       {"...........",
        "...........",
        ".XXXXXXX...",
        "...........",
        "...........",
        "...........",
        "...........",
        "...........",
        "..........."}},
      {"HorizontalLineDrawnLeftwards",
       [](Canvas& c) { Line(c, 8, 2, 1, 2); },
       {"...........",
        "...........",
        "..XXXXXXX..",
        "...........",
        "...........",
        "...........",
        "...........",
        "...........",
        "..........."}},
      {"VerticalLine",
       [](Canvas& c) { Line(c, 3, 1, 3, 7); },
       {"...........",
        "...X.......",
        "...X.......",
        "...X.......",
        "...X.......",
        "...X.......",
        "...X.......",
        "...........",
        "..........."}},
      {"DiagonalLine",
       [](Canvas& c) { Line(c, 0, 0, 6, 6); },
       {"X..........",
        ".X.........",
        "..X........",
        "...X.......",
        "....X......",
        ".....X.....",
        "...........",
        "...........",
        "..........."}},
      {"ShallowLineTakesTheUpperPixelOnHalves",
       [](Canvas& c) { Line(c, 1, 1, 9, 5); },
       {"...........",
        ".XX........",
        "...XX......",
        ".....XX....",
        ".......XX..",
        "...........",
        "...........",
        "...........",
        "..........."}},
      {"ShallowLineBackwardsSetsTheSameInnerPixels",
       [](Canvas& c) { Line(c, 9, 5, 1, 1); },
       {"...........",
        "..X........",
        "...XX......",
        ".....XX....",
        ".......XX..",
        ".........X.",
        "...........",
        "...........",
        "..........."}},
      {"PolylineSetsEachCornerOnce",
       [](Canvas& c) {
         // Each segment leaves out its end pixel, so corner (6,1) comes from the second segment's
         // start and (6,6) from the third's, and the last segment stops short of (1,1), which the
         // first segment set.
         Line(c, 1, 1, 6, 1);
         c.DrawLineTo(6, 6);
         c.DrawLineTo(1, 1);
       },
       {"...........",
        ".XXXXXX....",
        "..X...X....",
        "...X..X....",
        "....X.X....",
        ".....XX....",
        "......X....",
        "...........",
        "..........."}},
      {"ZeroLengthThinLineDrawsNothing", [](Canvas& c) { Line(c, 4, 4, 4, 4); }, kBlank},
      {"WidthZeroDrawsTheThinnestLine",
       [](Canvas& c) {
         // The expected picture is the DiagonalLine row's, so width 0 draws the one-pixel line.
         c.SetPenWidth(0);
         Line(c, 0, 0, 6, 6);
       },
       {"X..........",
        ".X.........",
        "..X........",
        "...X.......",
        "....X......",
        ".....X.....",
        "...........",
        "...........",
        "..........."}},
      {"WidthThreeIsThreeRowsWithRoundEnds",
       [](Canvas& c) {
         // Width 3 on y = 4 covers rows 3 to 5, and the round ends reach one pixel past each end,
         // columns 1 to 9.
         c.SetPenWidth(3);
         Line(c, 2, 4, 8, 4);
       },
       {"...........",
        "...........",
        "...........",
        ".XXXXXXXXX.",
        ".XXXXXXXXX.",
        ".XXXXXXXXX.",
        "...........",
        "...........",
        "..........."}},
      {"WidthFourIsFourRowsWithRoundEnds",
       [](Canvas& c) {
         // With an even width the extra row goes above: rows 2 to 5 for y = 4, with the middle
         // rows one pixel longer at each end than the outer ones.
         c.SetPenWidth(4);
         Line(c, 2, 4, 8, 4);
       },
       {"...........",
        "...........",
        ".XXXXXXXX..",
        "XXXXXXXXXX.",
        "XXXXXXXXXX.",
        ".XXXXXXXX..",
        "...........",
        "...........",
        "..........."}},
      {"WidthTwoVerticalIncludesBothEnds",
       [](Canvas& c) {
         // The two columns are x = 4 and 5, and the rows run from 0 to 6, one above the start and
         // including the end pixel at y = 6.
         c.SetPenWidth(2);
         Line(c, 5, 1, 5, 6);
       },
       {"....XX.....",
        "....XX.....",
        "....XX.....",
        "....XX.....",
        "....XX.....",
        "....XX.....",
        "....XX.....",
        "...........",
        "..........."}},
      {"WideZeroLengthLineIsARoundDot",
       [](Canvas& c) {
         // A zero-length line with width 5 still draws: rows 2 to 6 and columns 3 to 7 around
         // (5,4), with the corners cut.
         c.SetPenWidth(5);
         Line(c, 5, 4, 5, 4);
       },
       {"...........",
        "...........",
        "....XXX....",
        "...XXXXX...",
        "...XXXXX...",
        "...XXXXX...",
        "....XXX....",
        "...........",
        "..........."}},
      {"PointMarkerOutlineLeavesOutRightAndBottomEdges",
       [](Canvas& c) { c.DrawEllipse(5 - 2, 4 - 2, 5 + 2, 4 + 2); },
       {"...........",
        "...........",
        "....XX.....",
        "...X..X....",
        "...X..X....",
        "....XX.....",
        "...........",
        "...........",
        "..........."}},
      {"FivePixelCircle",
       [](Canvas& c) { c.DrawEllipse(3, 2, 8, 7); },
       {"...........",
        "...........",
        "....XXX....",
        "...X...X...",
        "...X...X...",
        "...X...X...",
        "....XXX....",
        "...........",
        "..........."}},
      {"WideEllipseOutline",
       [](Canvas& c) { c.DrawEllipse(0, 0, 11, 9); },
       {"...XXXXX...",
        ".XX.....XX.",
        ".X.......X.",
        "X.........X",
        "X.........X",
        "X.........X",
        ".X.......X.",
        ".XX.....XX.",
        "...XXXXX..."}},
      {"SwappedCornersGiveTheSameEllipse",
       [](Canvas& c) { c.DrawEllipse(7, 6, 3, 2); },
       {"...........",
        "...........",
        "....XX.....",
        "...X..X....",
        "...X..X....",
        "....XX.....",
        "...........",
        "...........",
        "..........."}},
      {"EmptyRectangleDrawsNoEllipse", [](Canvas& c) { c.DrawEllipse(3, 2, 3, 7); }, kBlank},
      {"PointMarkerWithTheFourPixelPenIsABlob",
       [](Canvas& c) {
         c.SetPenWidth(4);
         // A four-pixel pen on the marker's outline fills its inside too: rows 1 to 6, columns 2
         // to 7.
         c.DrawEllipse(5 - 2, 4 - 2, 5 + 2, 4 + 2);
       },
       {"...........",
        "...XXXX....",
        "..XXXXXX...",
        "..XXXXXX...",
        "..XXXXXX...",
        "..XXXXXX...",
        "...XXXX....",
        "...........",
        "..........."}},
      {"WidePenRingKeepsItsInside",
       [](Canvas& c) {
         // The clear brush leaves rows 2 to 6, columns 3 to 7 white inside the two-pixel ring.
         c.SetPenWidth(2);
         c.DrawEllipse(1, 0, 10, 9);
       },
       {"..XXXXXXX..",
        ".XXXXXXXXX.",
        ".XX.....XX.",
        ".XX.....XX.",
        "XXX.....XXX",
        ".XX.....XX.",
        ".XX.....XX.",
        ".XXXXXXXXX.",
        "..XXXXXXX.."}},
      {"LineFromFarOutsideIsTheDiagonal",
       [](Canvas& c) {
         // Only the part from (0,0) to (8,8) lies in the picture; it stops at row 8, the last row.
         Line(c, -1'000'000'000'000, -1'000'000'000'000, 1'000'000'000'000, 1'000'000'000'000);
       },
       {"X..........",
        ".X.........",
        "..X........",
        "...X.......",
        "....X......",
        ".....X.....",
        "......X....",
        ".......X...",
        "........X.."}},
      {"LineBetweenInt64ExtremesIsTheDiagonal",
       [](Canvas& c) { Line(c, kMin, kMin, kMax, kMax); },
       {"X..........",
        ".X.........",
        "..X........",
        "...X.......",
        "....X......",
        ".....X.....",
        "......X....",
        ".......X...",
        "........X.."}},
      {"SteepLineFromFarOutsideHitsTheExactColumns",
       [](Canvas& c) { Line(c, 3 - kFar, -3 * kFar, 3 + kFar, 3 * kFar); },
       {"...X.......",
        "...X.......",
        "....X......",
        "....X......",
        "....X......",
        ".....X.....",
        ".....X.....",
        ".....X.....",
        "......X...."}},
      {"NearlyDiagonalLineBetweenExtremesIsExact",
       [](Canvas& c) { Line(c, kMin, kMin, kMax, kMax - 1); },
       {".X.........",
        "..X........",
        "...X.......",
        "....X......",
        ".....X.....",
        "......X....",
        ".......X...",
        "........X..",
        ".........X."}},
      {"LinesAlongTheInt64EdgesDrawNothing",
       [](Canvas& c) {
         // All four sides of the int64 square lie far outside the picture, so none of them sets a
         // pixel.
         Line(c, kMin, kMin, kMax, kMin);
         c.DrawLineTo(kMax, kMax);
         c.DrawLineTo(kMin, kMax);
         c.DrawLineTo(kMin, kMin);
       },
       kBlank},
      {"WideLineBetweenInt64ExtremesCrossesTheRow",
       [](Canvas& c) {
         // Width 3 on y = 4 fills rows 3 to 5 across the whole width.
         c.SetPenWidth(3);
         Line(c, kMin, 4, kMax, 4);
       },
       {"...........",
        "...........",
        "...........",
        "XXXXXXXXXXX",
        "XXXXXXXXXXX",
        "XXXXXXXXXXX",
        "...........",
        "...........",
        "..........."}},
      {"WideLineFarOutsideDrawsNothing",
       [](Canvas& c) {
         // Width 4 on y = 20 would reach rows 18 to 21, all below row 8, and the vertical line at
         // x = kMin is far to the left.
         c.SetPenWidth(4);
         Line(c, kMin, kMin, kMin, kMax);
         Line(c, -kFar, 20, kFar, 20);
       },
       kBlank},
      {"HugePenCoversThePicture",
       [](Canvas& c) {
         // A dot at (kMax, kMax) with a radius near 1.07e9 is still about 9.2e18 away from the
         // picture; only the second dot, at (5,4), fills it.
         c.SetPenWidth(std::numeric_limits<int>::max());
         Line(c, kMax, kMax, kMax, kMax);
         c.SetPenWidth(std::numeric_limits<int>::max());
         Line(c, 5, 4, 5, 4);
       },
       std::vector<std::string>(9, "XXXXXXXXXXX")},
      {"HugeEllipseTouchingRowFiveDrawsOnlyThatRow",
       [](Canvas& c) { c.DrawEllipse(-kFar, 5, kFar, 5 + 2 * kFar); },
       {"...........",
        "...........",
        "...........",
        "...........",
        "...........",
        "XXXXXXXXXXX",
        "...........",
        "...........",
        "..........."}},
      {"HugeWideEllipseTouchingRowFive",
       [](Canvas& c) {
         // A circle of radius kFar whose top touches row 5 drops only about 10^2 / (2 * kFar), or
         // 4.5e-11, at column 10, so it stays on row 5; width 3 widens that row to rows 4 to 6.
         c.SetPenWidth(3);
         c.DrawEllipse(-kFar, 5, kFar, 5 + 2 * kFar);
       },
       {"...........",
        "...........",
        "...........",
        "...........",
        "XXXXXXXXXXX",
        "XXXXXXXXXXX",
        "XXXXXXXXXXX",
        "...........",
        "..........."}},
      {"EllipsesAroundOrAwayFromThePictureDrawNothing",
       [](Canvas& c) {
         // The picture lies wholly inside the first two ellipses, clear of their outlines; the
         // third sits at the kMin corner, and the fourth starts at x = 20.
         c.DrawEllipse(kMin, kMin, kMax, kMax);
         c.DrawEllipse(-kFar, -kFar, kFar, kFar);
         c.DrawEllipse(kMin, kMin, kMin + 5, kMin + 5);
         c.DrawEllipse(20, 0, kMax, 9);
         c.SetPenWidth(6);
         c.DrawEllipse(kMin, kMin, kMax, kMax);
         c.DrawEllipse(-kFar, -kFar, kFar, kFar);
         c.DrawEllipse(kMax - 5, kMax - 5, kMax, kMax);
       },
       kBlank},
  };
  return shapes;
}

// clang-format on

void PrintTo(const Shape& shape, std::ostream* os) {
  *os << shape.name;
}

// The parameter pairs a pixel format with a shape; Combine below runs every shape in every format.
class CanvasShapeTest : public ::testing::TestWithParam<std::tuple<PixelFormat, Shape>> {};

TEST_P(CanvasShapeTest, DrawsExactPixels) {
  const auto& [format, shape] = GetParam();
  // Every pixel starts at the format's white value, which Render reads as '.'.
  Bitmap bitmap = testing::MakeBitmap(format, 11, 9, format.whiteValue);
  Canvas canvas(bitmap);
  // The clear brush keeps the ellipses unfilled, so an outline's inside stays white.
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetPenColor(kRed);
  shape.draw(canvas);
  // Comparing whole rows shows the drawn picture next to the expected one when they differ.
  EXPECT_EQ(testing::Render(bitmap, format.redValue, format.whiteValue), shape.expected);
  // Drawing must leave alone the bits that pad each row past column 10.
  EXPECT_TRUE(testing::PaddingUntouched(bitmap));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, CanvasShapeTest,
                         ::testing::Combine(::testing::ValuesIn(AllFormats()),
                                            ::testing::ValuesIn(Shapes())),
                         [](const ::testing::TestParamInfo<CanvasShapeTest::ParamType>& info) {
                           // The test's name is the format's name, an underscore and the shape's
                           // name, so every pair gets a name of its own.
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace zelm
