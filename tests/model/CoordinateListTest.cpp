#include "model/CoordinateList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExampleAxes.h"
#include "model/DigitizerState.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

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
  const AxisUnits p = ConvertPoint(state, {150, 180});
  EXPECT_EQ(p.u, 50.0);
  EXPECT_EQ(p.v, 100.0);
  state.XDiv = 2;
  state.XPix = 50;
  EXPECT_EQ(ConvertPoint(state, {150, 180}).u, 0.5);
  state.YDiv = 4;
  EXPECT_EQ(ConvertPoint(state, {150, 180}).v, 25.0);
}

TEST_F(CoordinateListTest, LeftOfTheYAxisAndBelowTheXAxisAreNegative) {
  const AxisUnits p = ConvertPoint(state, {60, 330});
  EXPECT_EQ(p.u, -40.0);
  EXPECT_EQ(p.v, -50.0);
}

TEST_F(CoordinateListTest, AZeroScaleSettingIsAnError) {
  state.XPix = 0;
  try {
    ConvertPoint(state, {150, 180});
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Floating point division by zero");
  }
  try {
    ConvertPoint(state, {100, 180});  // on the Y axis: 0 / 0
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Invalid floating point operation");
  }
}

TEST_F(CoordinateListTest, ListsEveryPointAndSelectsTheLast) {
  addPoint(150, 180);
  addPoint(112.5, 280.25);
  addPoint(0, 0);
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"P0=( 50 ; 100 )", "P1=( 12.5 ; -0.25 )",
                                                    "P2=( -100 ; 280 )"}));
  EXPECT_EQ(list.SelectedIndex(), 2);
}

TEST_F(CoordinateListTest, TheLineFormatsIndexThree) {
  for (int i = 0; i < 4; ++i)
    addPoint(112.5, 280.25);
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines()[3], "P3=( 12.5 ; -0.25 )");
}

TEST_F(CoordinateListTest, RoundedListAndBackGivesTheSameLines) {
  addPoint(100 + 1.0 / 3.0, 280 - 2.0 / 3.0);
  addPoint(102, 278);
  ListPoints(state, list, false);
  const std::vector<std::string> full = list.Lines();
  EXPECT_EQ(full, (std::vector<std::string>{"P0=( 0.333333333333329 ; 0.666666666666686 )",
                                            "P1=( 2 ; 2 )"}));
  ListPoints(state, list, true);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"P0=( 0.33 ; 0.67 )", "P1=( 2 ; 2 )"}));
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), full);
  EXPECT_EQ(state.PointTable[1].x, 102.0);
}

TEST_F(CoordinateListTest, ACommaSeparatorKeepsTheSemicolonBetweenValues) {
  SetDecimalSeparator(',');
  addPoint(112.5, 280.25);
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"P0=( 12,5 ; -0,25 )"});
  ListPoints(state, list, true);
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"P0=( 12,5 ; -0,25 )"});
}

TEST_F(CoordinateListTest, AnEmptyTableGivesAnEmptyListWithNothingSelected) {
  list.Append("old");
  list.SetSelectedIndex(0);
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
  EXPECT_THROW(ListPoints(state, list, false), Error);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedIndex(), -1);
}

TEST_F(CoordinateListTest, APointBeingAddedIsListed) {
  addPoint(150, 180);
  state.PointTable[1] = {100, 280};  // the origin itself
  state.PointBeingAdded = true;
  ListPoints(state, list, false);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"P0=( 50 ; 100 )", "P1=( 0 ; 0 )"}));
  EXPECT_EQ(list.SelectedIndex(), 1);
}

}  // namespace
}  // namespace zelm
