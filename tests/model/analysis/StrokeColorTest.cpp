// The share of the stroke colour in a pixel, the picture's background and the stroke colour near
// a point, on exact colour mixes.
#include "model/analysis/StrokeColor.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"

namespace zelm {
namespace {

using test::FunctionPixels;
using test::kBlue;
using test::kInk;
using test::kPaper;
using test::Mix;
using test::PixelTable;

struct ShareCase {
  std::string Name;
  Color Pixel;
  double Share;
  Color Stroke = kInk;
};
void PrintTo(const ShareCase& c, std::ostream* os) {
  *os << c.Name;
}

// The ink is 215, 15, 55 over white: a step of (-40, -240, -200), 315 long. (6, -1, 0) is
// square to it, so a pixel moved that way keeps its projection.
const std::vector<ShareCase> kShareCases = {
    {"PaperHoldsNone", kPaper, 0.0},
    {"InkHoldsAll", kInk, 1.0},
    {"QuarterMix", Mix(kInk, kPaper, 0.25), 0.25},
    {"HalfMix", Mix(kInk, kPaper, 0.5), 0.5},
    {"ThreeQuarterMix", Mix(kInk, kPaper, 0.75), 0.75},
    {"DeeperThanTheInkCountsWhole", MakeColor(213, 3, 45), 1.0},
    {"AnotherCurvesBlueHoldsNone", kBlue, 0.0},
    {"HalfBlueHoldsNone", Mix(kBlue, kPaper, 0.5), 0.0},
    {"OffTheLineWithinToleranceKeepsItsProjection", MakeColor(235 - 48, 135 + 8, 155), 0.5},
    {"OffTheLinePastToleranceHoldsNone", MakeColor(235 - 66, 135 + 11, 155), 0.0},
    // 0.04 of the step is 12.6 along the line, under the noise floor of 64 / 4; 0.06 is 18.5.
    {"PapersNoiseHoldsNone", MakeColor(253, 245, 247), 0.0},
    {"FaintEdgePastTheNoiseCounts", MakeColor(253, 241, 243), 5840.0 / 99200.0},
    {"StrokeOfThePapersColourGivesNothing", kInk, 0.0, kPaper},
};

class ColorShares : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ColorShares, AreTheProjectionOntoTheMix) {
  const ShareCase& c = GetParam();
  EXPECT_NEAR(ColorShare(c.Pixel, c.Stroke, kPaper), c.Share, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pixels, ColorShares, ::testing::ValuesIn(kShareCases),
                         [](const auto& info) { return info.param.Name; });

TEST(ColorShares, ToleranceIsTheDistanceFromTheLine) {
  const Color off = MakeColor(235 - 48, 135 + 8, 155);  // 48.7 from the line
  EXPECT_EQ(ColorShare(off, kInk, kPaper, 48.0), 0.0);
  EXPECT_NEAR(ColorShare(off, kInk, kPaper, 49.0), 0.5, 1e-6);
}

TEST(ColorShares, TellAnotherColourFromTheBackground) {
  const StrokeShare share(kInk, kPaper);
  EXPECT_EQ(share.shareOrOther(kPaper), 0.0f);
  EXPECT_EQ(share.shareOrOther(MakeColor(253, 245, 247)), 0.0f);  // the paper's noise
  EXPECT_EQ(share.shareOrOther(Mix(kInk, kPaper, 0.25)), 0.25f);
  EXPECT_EQ(share.shareOrOther(kBlue), StrokeShare::kOtherColor);
  // Half blue lies 140 from the paper, past the tolerance of 64; a pale cyan 50 from it, square
  // enough to the ink to hold none of it, is the paper's.
  EXPECT_EQ(share.shareOrOther(Mix(kBlue, kPaper, 0.5)), StrokeShare::kOtherColor);
  EXPECT_EQ(share.shareOrOther(MakeColor(205, 255, 255)), 0.0f);
}

struct BackgroundCase {
  std::string Name;
  std::vector<std::string> Rows;
  Color Background;
};
void PrintTo(const BackgroundCase& c, std::ostream* os) {
  *os << c.Name;
}

// clang-format off
const std::vector<BackgroundCase> kBackgroundCases = {
    {"PaperUnderInk",
     {"......",
      ".##...",
      ".#b...",
      "......"},
     kPaper},
    {"InkWhenItIsMost",
     {"##.###",
      "#b####",
      "#.##..",
      "######"},
     kInk},
    {"OnePixel", {"b"}, kBlue},
};
// clang-format on

class Backgrounds : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(Backgrounds, AreTheMostCommonColour) {
  const PixelTable table(GetParam().Rows);
  EXPECT_EQ(BackgroundColor(table), GetParam().Background);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Backgrounds, ::testing::ValuesIn(kBackgroundCases),
                         [](const auto& info) { return info.param.Name; });

TEST(Backgrounds, OfALargePictureAreSampled) {
  // Grey grid lines every 10 pixels (19 %), ink in a fine pattern (16 %), paper in between.
  const Color grey = MakeColor(128, 128, 128);
  const FunctionPixels picture(4000, 3000, [&](std::int32_t x, std::int32_t y) {
    if (x % 10 == 0 || y % 10 == 0) return grey;
    return (x * 7 + y * 13) % 5 == 0 ? kInk : kPaper;
  });
  EXPECT_EQ(BackgroundColor(picture), kPaper);
  EXPECT_LE(picture.pixelsRead(), 65536u);
  EXPECT_GE(picture.pixelsRead(), 60000u);
}

TEST(Backgrounds, OfALargePictureCountTheMostCommonColour) {
  // Three columns in five grey: the grey is the background, though the grid is regular.
  const Color grey = MakeColor(128, 128, 128);
  const FunctionPixels picture(
      5000, 2000, [&](std::int32_t x, std::int32_t) { return x % 5 < 3 ? grey : kPaper; });
  EXPECT_EQ(BackgroundColor(picture), grey);
}

TEST(Backgrounds, OfAnEmptyPictureAreWhite) {
  const PixelTable empty({});
  EXPECT_EQ(BackgroundColor(empty), kPaper);
}

struct StrokeCase {
  std::string Name;
  std::vector<std::string> Rows;
  PicturePoint At;
  double Radius;
  std::optional<Color> Stroke;
};
void PrintTo(const StrokeCase& c, std::ostream* os) {
  *os << c.Name;
}

// 'p', 'q', 'r' and 's' are the ink with a little noise, whose mean is the ink.
// clang-format off
const std::vector<StrokeCase> kStrokeCases = {
    {"OnTheStrokeIsItsColour",
     {"........",
      "--------",
      "########",
      "++++++++",
      "........"},
     {3, 2}, 3.0, kInk},
    {"OnTheFaintEdgeIsTheCoresColour",
     {"........",
      "--------",
      "########",
      "++++++++",
      "........"},
     {3, 1}, 3.0, kInk},
    {"NearTheStrokeWithinTheRadius",
     {"........",
      "........",
      "........",
      "........",
      "oooooooo",
      "########"},
     {3, 0}, 4.0, kInk},
    {"PastTheRadiusIsNothing",
     {"........",
      "........",
      "........",
      "........",
      "oooooooo",
      "########"},
     {3, 0}, 3.9, std::nullopt},
    {"TheNearerOfTwoStrokes",
     {"########",
      "........",
      "........",
      "........",
      "........",
      "bbbbbbbb"},
     {3, 3}, 5.0, kBlue},
    {"TheMeanOfANoisyCore",
     {"........",
      "-oo-----",
      "pqrsoooo",
      "oooooooo",
      "........"},
     {1, 1}, 2.0, kInk},
    {"OnlyPaperIsNothing",
     {"....",
      "....",
      "...."},
     {1, 1}, 5.0, std::nullopt},
};
// clang-format on

class StrokeColors : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeColors, AreTheNearestStrokesCore) {
  const StrokeCase& c = GetParam();
  auto legend = test::InkLegend();
  legend['p'] = MakeColor(213, 15, 55);
  legend['q'] = MakeColor(217, 15, 55);
  legend['r'] = MakeColor(215, 13, 57);
  legend['s'] = MakeColor(215, 17, 53);
  const PixelTable table(c.Rows, legend);
  EXPECT_EQ(StrokeColorNear(table, c.At, c.Radius, kPaper), c.Stroke);
}

INSTANTIATE_TEST_SUITE_P(Points, StrokeColors, ::testing::ValuesIn(kStrokeCases),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace zelm
