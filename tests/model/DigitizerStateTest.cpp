/*
 * Checks the digitizer model's point table and axis state. A default state is all zeros, and
 * ResetAxes and ClearPoints each clear one half of the state while keeping the other. DeletePoint
 * closes the gap it leaves, and WalkPoints and PointWalkLength visit only the counted entries plus
 * a point being added. SetScales divides the picture size by the view size. Small helpers fill the
 * table with a known pattern and compare entries as exact doubles.
 */
#include "model/DigitizerState.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "model/CoordinateList.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

// Collects the index of every entry WalkPoints visits, in visiting order, so tests compare the
// walk as a plain list.
std::vector<int> walkedIndexes(const DigitizerState& state) {
  std::vector<int> indexes;
  WalkPoints(state, [&](int index, PicturePoint) { indexes.push_back(index); });
  return indexes;
}

// Entry i gets (10(i+1), 5(i+1)), so entry 2 is (30, 15) and a shifted entry shows which original
// it came from; count must stay within the 11-entry table.
DigitizerState withPoints(int count) {
  DigitizerState state;
  for (int i = 0; i < count; ++i)
    state.PointTable[i] = {10.0 * (i + 1), 5.0 * (i + 1)};
  state.PointCount = count;
  return state;
}

void expectEntry(const DigitizerState& state, int index, double x, double y) {
  EXPECT_EQ(state.PointTable[index].x, x) << "entry " << index;
  EXPECT_EQ(state.PointTable[index].y, y) << "entry " << index;
}

// Every entry from first up to the table's end must read (0, 0).
void expectClearedFrom(const DigitizerState& state, int first) {
  for (int i = first; i < kPointTableSize; ++i)
    expectEntry(state, i, 0.0, 0.0);
}

TEST(DigitizerState, StartsZeroFilled) {
  const DigitizerState state;
  EXPECT_EQ(state.ScaleX, 0.0);
  EXPECT_EQ(state.ScaleY, 0.0);
  EXPECT_EQ(state.DownX, 0.0);
  EXPECT_EQ(state.UpX, 0.0);
  EXPECT_EQ(state.DownY, 0.0);
  EXPECT_EQ(state.UpY, 0.0);
  for (const auto& row : state.AxisTable) {
    for (double value : row)
      EXPECT_EQ(value, 0.0);
  }
  EXPECT_EQ(state.PointCount, 0);
  // PointCount must be exactly a 32-bit integer, checked at compile time.
  static_assert(std::is_same_v<decltype(DigitizerState::PointCount), std::int32_t>);
  EXPECT_EQ(state.XDiv, 0.0);
  EXPECT_EQ(state.YDiv, 0.0);
  EXPECT_EQ(state.XPix, 0.0);
  EXPECT_EQ(state.YPix, 0.0);
  EXPECT_FALSE(state.XAxisDrawn);
  EXPECT_FALSE(state.YAxisDrawn);
  EXPECT_TRUE(state.XUnit.empty());
  EXPECT_TRUE(state.YUnit.empty());
  EXPECT_EQ(state.PenColor, 0u);
  // The table has a fixed 11 entries, whatever the count.
  EXPECT_EQ(state.PointTable.size(), 11u);
  expectClearedFrom(state, 0);
  EXPECT_FALSE(state.PointBeingAdded);
  EXPECT_TRUE(walkedIndexes(state).empty());
}

TEST(ResetAxes, ClearsAxesAndFlagsButNotThePoints) {
  DigitizerState state = withPoints(2);
  for (auto& row : state.AxisTable)
    row[XAxis] = row[YAxis] = 7.0;
  state.XAxisDrawn = state.YAxisDrawn = true;
  ResetAxes(state);
  for (const auto& row : state.AxisTable) {
    EXPECT_EQ(row[XAxis], 0.0);
    EXPECT_EQ(row[YAxis], 0.0);
  }
  EXPECT_FALSE(state.XAxisDrawn);
  EXPECT_FALSE(state.YAxisDrawn);
  EXPECT_EQ(state.PointCount, 2);
  expectEntry(state, 0, 10.0, 5.0);
  expectEntry(state, 1, 20.0, 10.0);
}

// Only the table and the list are emptied; PointCount and the axes are left for the caller to deal
// with.
TEST(ClearPoints, EmptiesTableAndListButLeavesCountAndAxes) {
  DigitizerState state = withPoints(3);
  state.AxisTable[X2][XAxis] = 500.0;
  state.XAxisDrawn = true;
  MemoryCoordinateList list;
  list.Append("P0=( 1 ; 2 )");
  list.SetSelectedIndex(0);
  ClearPoints(state, list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedIndex(), -1);
  expectClearedFrom(state, 0);
  EXPECT_EQ(state.PointCount, 3);  // the caller resets the count
  EXPECT_EQ(state.AxisTable[X2][XAxis], 500.0);
  EXPECT_TRUE(state.XAxisDrawn);
}

TEST(DeletePoint, FirstOfThreeMovesTheOthersDown) {
  DigitizerState state = withPoints(3);
  DeletePoint(state, 0);
  EXPECT_EQ(state.PointCount, 2);
  expectEntry(state, 0, 20.0, 10.0);
  expectEntry(state, 1, 30.0, 15.0);
  expectClearedFrom(state, 2);
  EXPECT_EQ(walkedIndexes(state), (std::vector<int>{0, 1}));
}

TEST(DeletePoint, LastPointLeavesACleanEntry) {
  DigitizerState state = withPoints(3);
  DeletePoint(state, 2);
  EXPECT_EQ(state.PointCount, 2);
  expectEntry(state, 1, 20.0, 10.0);
  expectClearedFrom(state, 2);
}

// Deleting entry 3 of 11 moves entries 4..10 down one place, so entry 3 becomes (50, 25), the old
// entry 4, and the vacated entry 10 is zeroed.
TEST(DeletePoint, FromAFullTableClearsEntryTen) {
  DigitizerState state = withPoints(11);
  DeletePoint(state, 3);
  EXPECT_EQ(state.PointCount, 10);
  for (int i = 0; i < 3; ++i)
    expectEntry(state, i, 10.0 * (i + 1), 5.0 * (i + 1));
  for (int i = 3; i < 10; ++i)
    expectEntry(state, i, 10.0 * (i + 2), 5.0 * (i + 2));
  expectClearedFrom(state, 10);
  EXPECT_EQ(walkedIndexes(state), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(DeletePoint, TheOnlyPointEmptiesTheTable) {
  DigitizerState state = withPoints(1);
  DeletePoint(state, 0);
  EXPECT_EQ(state.PointCount, 0);
  expectClearedFrom(state, 0);
}

TEST(DeletePoint, AnIndexOutsideThePointsChangesNothing) {
  // Index 2 equals the count and so lies just past the last point, while -1 and 1000 probe both
  // sides; each index starts from a fresh two-point state.
  for (int index : {-1, 2, 3, 10, 11, 1000}) {
    DigitizerState state = withPoints(2);
    DeletePoint(state, index);
    EXPECT_EQ(state.PointCount, 2) << index;
    expectEntry(state, 0, 10.0, 5.0);
    expectEntry(state, 1, 20.0, 10.0);
    expectClearedFrom(state, 2);
  }
  DigitizerState empty;
  DeletePoint(empty, 0);
  EXPECT_EQ(empty.PointCount, 0);
}

TEST(PointWalk, VisitsExactlyThePoints) {
  EXPECT_EQ(walkedIndexes(withPoints(0)), std::vector<int>{});
  EXPECT_EQ(walkedIndexes(withPoints(3)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(walkedIndexes(withPoints(11)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The walk goes by the count, not by a non-zero test, so (0, 40), (25, 0) and even (0, 0) are
// visited.
TEST(PointWalk, AZeroCoordinateIsAnOrdinaryPoint) {
  DigitizerState state = withPoints(3);
  state.PointTable[1] = {0.0, 40.0};
  state.PointTable[2] = {25.0, 0.0};
  std::vector<PicturePoint> walked;
  WalkPoints(state, [&](int, PicturePoint p) { walked.push_back(p); });
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[1].x, 0.0);
  EXPECT_EQ(walked[1].y, 40.0);
  EXPECT_EQ(walked[2].x, 25.0);
  EXPECT_EQ(walked[2].y, 0.0);

  DigitizerState origin = withPoints(1);
  origin.PointTable[0] = {0.0, 0.0};
  EXPECT_EQ(walkedIndexes(origin), std::vector<int>{0});
}

TEST(PointWalk, IncludesThePointBeingAddedButNeverLeavesTheTable) {
  DigitizerState state = withPoints(2);
  state.PointTable[2] = {0.0, 0.0};  // a new point picked on the top-left pixel
  state.PointBeingAdded = true;
  // With PointBeingAdded the walk runs one entry past the count, here to index 2.
  EXPECT_EQ(walkedIndexes(state), (std::vector<int>{0, 1, 2}));

  // A full table has no room for a point being added, so the length stays 11.
  DigitizerState full = withPoints(11);
  full.PointBeingAdded = true;
  EXPECT_EQ(PointWalkLength(full), 11);

  // An out-of-range count is clamped to 0..11: -5 gives 0 and 1000 gives 11.
  DigitizerState broken;
  broken.PointCount = -5;
  EXPECT_EQ(PointWalkLength(broken), 0);
  broken.PointCount = 1000;
  EXPECT_EQ(PointWalkLength(broken), 11);
}

// 1260/630 and 970/485 are exactly 2; the second call shows each axis is divided by its own view
// size.
TEST(SetScales, DividesPictureByViewSize) {
  DigitizerState state;
  SetScales(state, 1260, 970, 630, 485);
  EXPECT_EQ(state.ScaleX, 2.0);
  EXPECT_EQ(state.ScaleY, 2.0);
  SetScales(state, 100, 300, 630, 485);
  EXPECT_EQ(state.ScaleX, 100.0 / 630.0);
  EXPECT_EQ(state.ScaleY, 300.0 / 485.0);
}

// One failing SetScales call, the Error message it must raise and the scales it must leave behind.
struct ScaleFailure {
  const char* name;
  int pictureWidth, pictureHeight, viewWidth, viewHeight;
  const char* message;
  double scaleX, scaleY;  // after the failure; the old scales are 3.0 and 4.0
};

// Test names and failure messages show the case by its name.
void PrintTo(const ScaleFailure& c, std::ostream* os) {
  *os << c.name;
}

class SetScalesFailure : public ::testing::TestWithParam<ScaleFailure> {};

// Checking the scales after the throw shows which assignment happened before the failure.
TEST_P(SetScalesFailure, KeepsTheScaleWhoseDivisionFailed) {
  const ScaleFailure& c = GetParam();
  DigitizerState state;
  state.ScaleX = 3.0;
  state.ScaleY = 4.0;
  try {
    SetScales(state, c.pictureWidth, c.pictureHeight, c.viewWidth, c.viewHeight);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_EQ(state.ScaleX, c.scaleX);
  EXPECT_EQ(state.ScaleY, c.scaleY);
}

// 0/0 raises the invalid-operation error and 640/0 the division-by-zero one. In the last case
// 1260/630 = 2 is stored for X before the height's 480/0 fails, so ScaleY keeps 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetScalesFailure,
    ::testing::Values(ScaleFailure{"empty_picture_in_empty_view", 0, 0, 0, 0,
                                   "Invalid floating point operation", 3.0, 4.0},
                      ScaleFailure{"picture_in_zero_width_view", 640, 480, 0, 485,
                                   "Floating point division by zero", 3.0, 4.0},
                      ScaleFailure{"only_the_height_fails", 1260, 480, 630, 0,
                                   "Floating point division by zero", 2.0, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelm
