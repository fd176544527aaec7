/*
 * Tests how points are kept per curve. Only the first curve has the eleven-point limit, and it
 * loses that limit when UnlimitedPoints is set. Choosing, adding and removing curves swap each
 * curve's points in and out of the working PointTable and PointCount. New curves get a free name
 * and a colour no other curve has. WorkCsv exports every curve as one long table. The fixtures set
 * unit scales and the example axes so that picture positions turn into known coordinates, which
 * the expected lines and CSV rows depend on.
 */
#include "model/points/Curves.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../ExampleAxes.h"
#include "../ListingSink.h"
#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "model/Gestures.h"
#include "runtime/NumberText.h"

namespace zelm {
namespace {

// Every scale is 1 and the example axes are set, so a click at picture (110 + i, 200) lists as (10
// + i ; 80), as the expected lines below show.
class PointLimit : public ::testing::Test {
 protected:
  PointLimit() {
    state.ScaleX = state.ScaleY = 1.0;
    state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
    SetExampleAxes(state);
  }
  // Clicks along the curve; returns how many points were taken.
  int clicks(int count) {
    // Counting the change in PointCount rather than the clicks lets a test see how many presses
    // the limit refused.
    const int before = state.PointCount;
    for (int i = 0; i < count; ++i) {
      // Each press and release pair is one click, one pixel to the right of the last; the sink
      // receives the listing lines and any notice.
      Press(state, MouseButton::Left, 110 + i, 200);
      Release(state, MouseButton::Left, 110 + i, 200, sink);
    }
    return state.PointCount - before;
  }
  DigitizerState state;
  // The sink is built from state, so it must be declared after it: members are constructed in
  // declaration order.
  ListingSink sink{state};
};

TEST_F(PointLimit, TheFirstCurveTakesElevenPointsAndThenShowsTheNotice) {
  // Eleven of twelve clicks are taken; the twelfth gives exactly one notice and leaves both the
  // table and the list at eleven.
  EXPECT_EQ(clicks(12), 11);
  EXPECT_EQ(sink.notices, std::vector<std::string>{kPointListFullNotice});
  EXPECT_EQ(sink.list.Count(), 11);
  EXPECT_EQ(state.PointTable.size(), 11u);
}

TEST_F(PointLimit, LiftedTheFirstCurveTakesAnyNumberListedInTheSameFormat) {
  state.UnlimitedPoints = true;
  EXPECT_EQ(clicks(14), 14);
  EXPECT_TRUE(sink.notices.empty());
  ASSERT_EQ(sink.list.Count(), 14);
  // Click 11 is at x = 121, which the axes put at 21; lines past the eleventh keep the same Pn=( x
  // ; y ) form.
  EXPECT_EQ(sink.list.Line(11), "P11=( 21 ; 80 )");
  EXPECT_EQ(sink.list.Line(13), "P13=( 23 ; 80 )");
  EXPECT_EQ(sink.list.SelectedIndex(), 13);
  // The clicks' own lines are the ones a rebuild makes.
  MemoryCoordinateList rebuilt;
  // Rebuilding the list from the state must give exactly the lines that the clicks appended one by
  // one.
  ListPoints(state, rebuilt, false);
  EXPECT_EQ(rebuilt.Lines(), sink.list.Lines());
  EXPECT_EQ(ListedPoints(state).size(), 14u);
  // The first exported row is the click at x = 110, giving 10 tab 80, followed by the start of the
  // next row.
  EXPECT_EQ(PointsAsText(ListedPoints(state), false).substr(0, 7), "10\t80\n1");
}

TEST_F(PointLimit, TurnedOnAgainWithFourteenPointsTheyStayAndNoneIsAdded) {
  state.UnlimitedPoints = true;
  clicks(14);
  state.UnlimitedPoints = false;
  // Restoring the limit keeps all fourteen points but refuses a fifteenth and shows the notice.
  EXPECT_EQ(clicks(1), 0);
  EXPECT_EQ(sink.notices, std::vector<std::string>{kPointListFullNotice});
  EXPECT_EQ(state.PointCount, 14);
  // Deleting below eleven makes room again.
  for (int i = 0; i < 4; ++i)
    DeletePoint(state, 0);
  // Four deletions leave ten points, so of two clicks only one is taken before the limit of eleven
  // is reached again.
  EXPECT_EQ(clicks(2), 1);
}

TEST_F(PointLimit, ACurveMadeByNewCurveHasNoLimit) {
  clicks(11);
  // AddCurve makes the new curve current with an empty table, and the first curve's eleven points
  // are stored with that curve.
  AddCurve(state, NextCurveName(state), NextCurveColor(state));
  EXPECT_EQ(state.PointCount, 0);
  EXPECT_EQ(clicks(13), 13);
  EXPECT_TRUE(sink.notices.empty());
  // Back on the first curve its eleven points are there and the limit holds again.
  ChooseCurve(state, 0);
  EXPECT_EQ(state.PointCount, 11);
  // Curve 0 is full again at eleven, while curve 1 kept its thirteen.
  EXPECT_EQ(clicks(1), 0);
  EXPECT_EQ(CurvePoints(state, 1).size(), 13u);
}

TEST_F(PointLimit, TheLimitStaysWithTheFirstCurveWhereverItIs) {
  clicks(1);
  AddCurve(state, NextCurveName(state), NextCurveColor(state));
  EXPECT_EQ(clicks(13), 13);
  // Removing the first curve, with its single point, leaves the added curve at index 0 with
  // thirteen points.
  RemoveCurve(state, 0);
  // The curve left is the one New curve made, now first in the list: still without a limit.
  EXPECT_EQ(clicks(1), 1);
  EXPECT_TRUE(sink.notices.empty());
}

TEST(Curves, NewCurvesTakeAFreeNameAndAColourNoCurveHas) {
  Document document;
  document.PenColor = MakeColor(0xD5, 0x5E, 0x00);  // the palette's first, for the axes
  std::set<Color> colours{document.PenColor};
  // Six curves are added; each must get the next name and a colour not yet in the set, and must
  // become current.
  for (int i = 0; i < 6; ++i) {
    const std::string name = NextCurveName(document);
    EXPECT_EQ(name, "Curve " + std::to_string(i + 2));
    const Color colour = NextCurveColor(document);
    EXPECT_TRUE(colours.insert(colour).second) << "curve " << i + 2 << " repeats a colour";
    AddCurve(document, name, colour);
    EXPECT_EQ(document.CurrentCurve, i + 1);
  }
  // The first curve kept the pen colour its points had while it was alone.
  EXPECT_EQ(document.Curves[0].PenColor, document.PenColor);
  // A name in use is passed over.
  document.Curves[2].Name = "Curve 8";
  // With seven curves the next name would be "Curve 8"; since curve 2 now has that name, "Curve 9"
  // is given, and the freed "Curve 3" is not reused.
  EXPECT_EQ(NextCurveName(document), "Curve 9");
}

TEST(Curves, ChoosingAndRemovingKeepEveryOtherCurvesPoints) {
  Document document;
  // The first curve gets one point; AddCurve keeps it with that curve before the working table is
  // refilled for B.
  document.PointTable[0] = {1, 1};
  document.PointCount = 1;
  AddCurve(document, "B", 1);
  document.PointTable[0] = {2, 2};
  document.PointTable[1] = {3, 3};
  document.PointCount = 2;
  AddCurve(document, "C", 2);
  // Choosing B brings its two points back into the working table.
  ChooseCurve(document, 1);
  EXPECT_EQ(document.PointCount, 2);
  EXPECT_EQ(document.PointTable[1], (PicturePoint{3, 3}));
  // Slots past the chosen curve's count hold a default point, not whatever an earlier curve left
  // there.
  EXPECT_EQ(document.PointTable[2], PicturePoint{});
  EXPECT_EQ(CurvePoints(document, 0).size(), 1u);
  EXPECT_TRUE(CurvePoints(document, 2).empty());

  RemoveCurve(document, 1);  // the current one: the one before it takes its place
  ASSERT_EQ(document.Curves.size(), 2u);
  EXPECT_EQ(document.CurrentCurve, 0);
  EXPECT_EQ(document.Curves[1].Name, "C");
  // The first curve's single point is back in the working table.
  EXPECT_EQ(document.PointCount, 1);
  RemoveCurve(document, 0);
  RemoveCurve(document, 0);  // the last curve stays
  ASSERT_EQ(document.Curves.size(), 1u);
  EXPECT_EQ(document.Curves[0].Name, "C");
  // C never had points, so the working count drops to zero.
  EXPECT_EQ(document.PointCount, 0);
}

class LongCsv : public ::testing::Test {
 protected:
  // The two points at picture (150, 180) and (101, 279.5) are put by the example axes at (50, 100)
  // and (1, 0.5).
  LongCsv() {
    state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
    SetExampleAxes(state);
    state.PointTable[0] = {150, 180};
    state.PointTable[1] = {101, 279.5};
    state.PointCount = 2;
  }
  // The decimal separator is global state that some tests change, so each test restores the point.
  void TearDown() override { SetDecimalSeparator('.'); }
  DigitizerState state;
};

TEST_F(LongCsv, OneCurveIsTodaysTableByteForByte) {
  state.XUnit = "s";
  // With one curve the export has no curve column and equals the single-curve coordinate table.
  EXPECT_EQ(WorkCsv(state), CoordinateCsv(ListedPoints(state), "s", ""));
  EXPECT_EQ(WorkCsv(state), "x (s),y\r\n50,100\r\n1,0.5\r\n");
}

TEST_F(LongCsv, SeveralCurvesMakeOneLongTableInCurveAndListOrder) {
  // A unit holding a comma and quotes forces its header field into quotes, with each inner quote
  // doubled.
  state.XUnit = "m, \"true\"";
  state.YUnit = "V";
  AddCurve(state, "B, second", 1);
  state.PointTable[0] = {200, 80};
  state.PointCount = 1;
  // The curve named "empty" has no points and adds no rows; rows follow curve order, then list
  // order within a curve.
  AddCurve(state, "empty", 2);
  EXPECT_EQ(WorkCsv(state),
            "curve,\"x (m, \"\"true\"\")\",y (V)\r\n"
            "Curve 1,50,100\r\n"
            "Curve 1,1,0.5\r\n"
            "\"B, second\",100,200\r\n");
}

TEST_F(LongCsv, UnderADecimalCommaTheFieldsAreSeparatedBySemicolons) {
  // A comma decimal separator switches the field separator to a semicolon, so units and names
  // holding a semicolon are quoted and 0.5 prints as 0,5.
  SetDecimalSeparator(',');
  state.XUnit = "s;1";
  AddCurve(state, "Rate; 2", 1);
  state.PointTable[0] = {100.25, 280};
  state.PointCount = 1;
  EXPECT_EQ(WorkCsv(state),
            "curve;\"x (s;1)\";y\r\n"
            "Curve 1;50;100\r\n"
            "Curve 1;1;0,5\r\n"
            "\"Rate; 2\";0,25;0\r\n");
}

}  // namespace
}  // namespace zelm
