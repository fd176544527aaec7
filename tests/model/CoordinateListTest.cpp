/*
 * Checks the conversion of picked pixel points into axis units and the listing of those points as
 * text lines. ConvertPoint measures from the crossing of the two axes in AxisTable, x rightwards
 * and y upwards, and scales each distance by its Div units per Pix pixels; a zero in a scale
 * raises an Error. ListPoints rebuilds the whole list from PointTable as "P<index>=( u ; v )" and
 * selects the last line. It clears the list on failure and can round to two decimals without
 * changing the stored points.
 */
#include "model/CoordinateList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorOf.h"
#include "ExampleAxes.h"
#include "model/DigitizerState.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

using test::ErrorOf;

// The worked example's axes: Y (100, 50)-(100, 300), X (50, 280)-(500, 280), settings all 1.
class CoordinateListTest : public ::testing::Test {
 protected:
  CoordinateListTest() {
    state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
    SetExampleAxes(state);
  }
  void addPoint(double x, double y) { state.PointTable[state.PointCount++] = {x, y}; }
  void TearDown() override { SetDecimalSeparator('.'); }

  DigitizerState state;
  MemoryCoordinateList list;
};

TEST_F(CoordinateListTest, ConvertsFromTheAxesCrossing) {
  // 150 - 100 = 50 across and 280 - 180 = 100 up.
  const AxisUnits p = ConvertPoint(state, {150, 180});
  EXPECT_EQ(p.u, 50.0);
  EXPECT_EQ(p.v, 100.0);
  // 50 pixels = 2 units: the point 50 pixels right of the Y axis is 2 units along.
  state.XDiv = 2;
  state.XPix = 50;
  // 50 pixels at 2 units per 50 pixels gives 2.
  EXPECT_EQ(ConvertPoint(state, {150, 180}).u, 2.0);
  // 1 pixel = 4 units: 100 pixels above the X axis are 400 units.
  state.YDiv = 4;
  // YPix is still 1, so 100 pixels at 4 units per pixel gives 400.
  EXPECT_EQ(ConvertPoint(state, {150, 180}).v, 400.0);
  // 40 pixels = 5 units.
  state.YDiv = 5;
  state.YPix = 40;
  // 100 pixels at 5 units per 40 pixels gives 12.5.
  EXPECT_EQ(ConvertPoint(state, {150, 180}).v, 12.5);
}

// A point exactly on a scale tick, `pixels` from the origin, lists as the tick's label, also for
// pairs whose quotient has no exact binary form and for an origin between two pixels.
struct TickCase {
  const char* name;
  // pixels and units describe one tick on both axes; origin is the x of the Y axis.
  double pixels, units, origin;
};

class PointOnATick : public ::testing::TestWithParam<TickCase> {};

TEST_P(PointOnATick, ListsTheUnitCount) {
  const TickCase c = GetParam();
  DigitizerState state;
  state.XPix = state.YPix = c.pixels;
  state.XDiv = state.YDiv = c.units;
  // Both ends share one x, so the Y axis runs vertically at origin.
  state.AxisTable[X1][YAxis] = state.AxisTable[X2][YAxis] = c.origin;  // the Y axis's x
  state.AxisTable[Y1][XAxis] = state.AxisTable[Y2][XAxis] = 400.0;     // the X axis's y
  // One tick right of the Y axis and one tick above the X axis; pixel y grows downwards, hence the
  // subtraction.
  const AxisUnits p = ConvertPoint(state, {c.origin + c.pixels, 400.0 - c.pixels});
  // The comparison is exact: the conversion must land on the label itself, so 7 pixels at 3 units
  // per 7 pixels must give exactly 3.
  EXPECT_EQ(p.u, c.units);
  EXPECT_EQ(p.v, c.units);
  // The listed text must also match the label's own formatting.
  EXPECT_EQ(FormatCoordinate(p.u, false), FormatCoordinate(c.units, false));
}

INSTANTIATE_TEST_SUITE_P(
    Scales, PointOnATick,
    ::testing::Values(TickCase{"three_pixels_one_unit", 3, 1, 100},
                      TickCase{"seven_pixels_three_units", 7, 3, 100},
                      TickCase{"fifty_pixels_ten_units", 50, 10, 100},
                      TickCase{"seven_pixels_three_units_origin_between_pixels", 7, 3, 100.5},
                      TickCase{"fifty_pixels_ten_units_stretched_origin", 50, 10, 37.25},
                      TickCase{"negative_units", 50, -10, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinateListTest, LeftOfTheYAxisAndBelowTheXAxisAreNegative) {
  // 60 - 100 = -40 across and 280 - 330 = -50 up.
  const AxisUnits p = ConvertPoint(state, {60, 330});
  EXPECT_EQ(p.u, -40.0);
  EXPECT_EQ(p.v, -50.0);
}

TEST_F(CoordinateListTest, AZeroScaleSettingIsAnError) {
  state.XPix = 0;
  // x 150 is 50 pixels from the Y axis, and 50 divided by the zero scale fails as a division by
  // zero.
  EXPECT_EQ(ErrorOf([&] { ConvertPoint(state, {150, 180}); }), "Floating point division by zero");
  // On the Y axis: 0 / 0.
  EXPECT_EQ(ErrorOf([&] { ConvertPoint(state, {100, 180}); }), "Invalid floating point operation");
}

// A zero in either field of a scale fails as the product's zero does, whatever the other field
// holds: the distance divided by 0.
TEST_F(CoordinateListTest, AZeroInEitherFieldFailsByTheDistance) {
  struct Row {
    double units, pixels, x;
    const char* error;
  };
  // Each row holds the units, the pixels, the point's x and the expected message; x 100 lies on
  // the Y axis, so its distance is zero.
  const Row rows[] = {
      {0, 50, 150, "Floating point division by zero"},
      {0, 50, 100, "Invalid floating point operation"},
      {0, 0, 150, "Floating point division by zero"},
      {0, 0, 100, "Invalid floating point operation"},
      {2, 0, 150, "Floating point division by zero"},
      {2, 0, 100, "Invalid floating point operation"},
  };
  for (const Row& row : rows) {
    // Labels each row's failures with its settings, since all rows share one test.
    SCOPED_TRACE(testing::Message()
                 << row.units << " units = " << row.pixels << " pixels, x " << row.x);
    state.XDiv = row.units;
    state.XPix = row.pixels;
    EXPECT_EQ(ErrorOf([&] { ConvertPoint(state, {row.x, 180}); }), row.error);
  }
}

TEST_F(CoordinateListTest, ListsEveryPointAndSelectsTheLast) {
  // (112.5, 280.25) lists as 12.5 and -0.25, and (0, 0) as -100 and 280.
  addPoint(150, 180);
  addPoint(112.5, 280.25);
  addPoint(0, 0);
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"P0=( 50 ; 100 )", "P1=( 12.5 ; -0.25 )",
                                                    "P2=( -100 ; 280 )"}));
  // The selection points at the last listed line.
  EXPECT_EQ(list.SelectedIndex(), 2);
}

TEST_F(CoordinateListTest, TheLineFormatsIndexThree) {
  for (int i = 0; i < 4; ++i)
    addPoint(112.5, 280.25);
  ListPoints(state, list, false);
  // The fourth line keeps the same pattern with its own index.
  EXPECT_EQ(list.Lines()[3], "P3=( 12.5 ; -0.25 )");
}

TEST_F(CoordinateListTest, RoundedListAndBackGivesTheSameLines) {
  // Binary arithmetic leaves the thirds slightly off, as the 15-digit lines below show.
  addPoint(100 + 1.0 / 3.0, 280 - 2.0 / 3.0);
  addPoint(102, 278);
  ListPoints(state, list, false);
  const std::vector<std::string> full = list.Lines();
  EXPECT_EQ(full, (std::vector<std::string>{"P0=( 0.333333333333329 ; 0.666666666666686 )",
                                            "P1=( 2 ; 2 )"}));
  ListPoints(state, list, true);
  // At two decimals, 0.333333333333329 becomes 0.33 and 0.666666666666686 becomes 0.67.
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"P0=( 0.33 ; 0.67 )", "P1=( 2 ; 2 )"}));
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), full);
  // Rounding touches only the text; the stored pixels stay as picked.
  EXPECT_EQ(state.PointTable[1].x, 102.0);
}

TEST_F(CoordinateListTest, ACommaSeparatorKeepsTheSemicolonBetweenValues) {
  SetDecimalSeparator(',');
  addPoint(112.5, 280.25);
  ListPoints(state, list, false);
  // The comma replaces only the decimal point; the " ; " between the values stays.
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"P0=( 12,5 ; -0,25 )"});
  ListPoints(state, list, true);
  // Both values already have at most two decimals, so rounding changes nothing.
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"P0=( 12,5 ; -0,25 )"});
}

TEST_F(CoordinateListTest, AnEmptyTableGivesAnEmptyListWithNothingSelected) {
  list.Append("old");
  list.SetSelectedIndex(0);
  // Listing an empty table drops the old line and clears the selection to -1.
  ListPoints(state, list, false);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedIndex(), -1);
}

TEST_F(CoordinateListTest, AConversionErrorLeavesTheListEmpty) {
  addPoint(150, 180);
  addPoint(160, 170);
  ListPoints(state, list, false);
  ASSERT_EQ(list.Count(), 2);
  state.YDiv = 0;
  // The earlier successful list must not survive a failed relisting.
  EXPECT_THROW(ListPoints(state, list, false), Error);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedIndex(), -1);
}

TEST_F(CoordinateListTest, APointBeingAddedIsListed) {
  addPoint(150, 180);
  state.PointTable[1] = {100, 280};  // the origin itself
  // With PointBeingAdded set, the entry just past PointCount is listed as well and becomes the
  // selected line.
  state.PointBeingAdded = true;
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"P0=( 50 ; 100 )", "P1=( 0 ; 0 )"}));
  EXPECT_EQ(list.SelectedIndex(), 1);
}

}  // namespace
}  // namespace zelm
