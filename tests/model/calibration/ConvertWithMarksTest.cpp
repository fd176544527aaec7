// The one conversion with marks: an axis with its marks lists the chart's values, the other its
// row's distances; a point where the marks' map has no value fails as the row's arithmetic
// does; and points can be picked before the axes once both axes come from marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ExampleAxes.h"
#include "../ListingSink.h"
#include "ErrorOf.h"
#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "model/Gestures.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

using test::ErrorOf;

DigitizerState Chart() {
  DigitizerState state;
  state.ScaleX = state.ScaleY = 1.0;
  state.XDiv = state.YDiv = 1.0;
  state.XPix = state.YPix = 1.0;
  SetExampleAxes(state);  // the axes cross at (100, 280)
  return state;
}

TEST(ConvertWithMarks, AMarkedAxisListsItsValuesAndTheOtherItsRow) {
  DigitizerState state = Chart();
  // 1970 and 2010 137.7 pixels a decade apart: no whole number of pixels.
  state.Marks.Marks = {{{100, 300}, MarkKind::X, 1970, 0},
                       {{100 + 4 * 137.7, 300}, MarkKind::X, 2010, 0}};
  SolveMarks(state);
  ASSERT_TRUE(state.Solved.XFromMarks());
  ASSERT_FALSE(state.Solved.YFromMarks());
  const AxisUnits units = ConvertPoint(state, {100 + 2 * 137.7, 200});
  EXPECT_EQ(units.u, 1990.0);
  EXPECT_EQ(units.v, 80.0);  // 80 pixels above the crossing, one unit a pixel
  // A single mark is no scale: the row again.
  state.Marks.Marks.pop_back();
  SolveMarks(state);
  EXPECT_EQ(ConvertPoint(state, {100 + 2 * 137.7, 200}).u, 2 * 137.7);
}

TEST(ConvertWithMarks, AValueBeyondADoubleFailsAsTheRowsArithmeticDoes) {
  DigitizerState state = Chart();
  // A unit of 1e308 a pixel: a hundred pixels on, the value is past the largest double.
  state.Marks.Marks = {{{100, 300}, MarkKind::X, 0, 0}, {{101, 300}, MarkKind::X, 1e308, 0}};
  SolveMarks(state);
  ASSERT_TRUE(state.Solved.XFromMarks());
  EXPECT_EQ(ErrorOf([&] { ConvertPoint(state, {200, 200}); }), "Floating point overflow");
  // The list is left empty, as for a row that cannot convert.
  state.PointTable[0] = {200, 200};
  state.PointCount = 1;
  MemoryCoordinateList list;
  EXPECT_THROW(ListPoints(state, list, false), Error);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ConvertWithMarks, PointsArePickedBeforeTheAxesOnceBothAxesComeFromMarks) {
  DigitizerState state;
  state.ScaleX = state.ScaleY = 1.0;
  ListingSink sink(state);
  const auto click = [&](int x, int y) {
    Press(state, MouseButton::Left, x, y);
    Release(state, MouseButton::Left, x, y, sink);
  };
  state.Marks.Marks = {{{100, 400}, MarkKind::X, 0, 0}, {{500, 400}, MarkKind::X, 100, 0}};
  SolveMarks(state);
  click(300, 250);
  EXPECT_EQ(sink.notices, std::vector<std::string>{"You must first draw both axies!"});
  state.Marks.Marks.push_back({{50, 400}, MarkKind::Y, 0, 0.1});
  state.Marks.Marks.push_back({{50, 100}, MarkKind::Y, 0, 1000});
  state.Marks.YLogarithmic = true;
  SolveMarks(state);
  click(300, 250);
  EXPECT_EQ(sink.notices.size(), 1u);
  EXPECT_EQ(sink.list.Lines(), std::vector<std::string>{"P0=( 50 ; 10 )"});
  EXPECT_EQ(WorkCsv(state), "x,y\r\n50,10\r\n");
}

}  // namespace
}  // namespace zelm
