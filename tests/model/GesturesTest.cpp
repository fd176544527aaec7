/*
 * Drives the gesture handlers Press and Release against a recording sink that does what the window
 * would do. Press stores the button-down position in picture pixels. Release then either sets or
 * refuses an axis on a right drag, or adds a point on a left click, and calls back through the
 * sink to redraw, relist and draw, or to show a notice. The sink's call log, its rebuilt list and
 * the walks it drew show what each gesture did and in what order. Failures injected at chosen
 * callbacks check which state is kept or rolled back when a callback throws.
 */
#include "model/Gestures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

// Does what the window does for each call (the list is rebuilt from the state, the drawing is
// recorded as the walk it sees) and logs the calls. It can be told to throw at the n-th call of
// one kind, before or after doing that call's work.
class RecordingSink : public GestureSink {
 public:
  // Chooses whether an injected failure throws before the call's work or after it, so a test
  // decides whether the work's effects are seen.
  enum class FailWhen { Before, After };

  explicit RecordingSink(const DigitizerState& state) : m_state(state) {}

  // Arms one failure: the occurrence-th call with this name throws. Notice calls are named with
  // their text, so a single notice can be targeted.
  void failAt(std::string call, int occurrence = 1, FailWhen when = FailWhen::Before) {
    m_failCall = std::move(call);
    m_failOccurrence = occurrence;
    m_failWhen = when;
  }

  void Redraw() override {
    call("Redraw", [&] {
      // Copies the Y axis ends as the redraw sees them, which shows whether the state was written
      // before Redraw was called.
      redrawnYAxis = {m_state.AxisTable[X1][YAxis], m_state.AxisTable[Y1][YAxis],
                      m_state.AxisTable[X2][YAxis], m_state.AxisTable[Y2][YAxis]};
      // A redraw also rebuilds the list, unrounded.
      zelm::ListPoints(m_state, list, false);
    });
  }
  void ListPoints() override {
    call("ListPoints", [&] { zelm::ListPoints(m_state, list, false); });
  }
  void DrawPoints() override {
    call("DrawPoints", [&] {
      std::vector<PicturePoint> walk;
      // Keeps the walk visible at drawing time, so tests can see whether the point being added was
      // drawn.
      WalkPoints(m_state, [&](int, PicturePoint p) { walk.push_back(p); });
      drawnWalks.push_back(walk);
    });
  }
  void ShowNotice(const std::string& text) override {
    // The text is part of the logged name, so tests compare notices by their full text.
    call("ShowNotice " + text, [] {});
  }

  // Every callback name in call order, including those that threw.
  std::vector<std::string> calls;
  MemoryCoordinateList list;
  std::vector<std::vector<PicturePoint>> drawnWalks;
  std::vector<double> redrawnYAxis;

 private:
  template <typename Work>
  void call(const std::string& name, Work work) {
    calls.push_back(name);
    // The counter only counts down on a matching name, and after reaching zero it goes negative,
    // so an armed failure fires once: failAt("ListPoints", 2) lets the first ListPoints pass and
    // fails the second.
    const bool fails = name == m_failCall && --m_failOccurrence == 0;
    if (fails && m_failWhen == FailWhen::Before) throw Error(name + " failed");
    work();
    // With After, the work has already run and its effects stay in place when the throw happens.
    if (fails) throw Error(name + " failed");
  }

  const DigitizerState& m_state;
  std::string m_failCall;
  int m_failOccurrence = 0;
  FailWhen m_failWhen = FailWhen::Before;
};

// These are logged call names: "ShowNotice " followed by the notice text.
const std::string kBadAxis = "ShowNotice You better draw correct axis human!";
const std::string kAxesFirst = "ShowNotice You must first draw both axies!";
const std::string kFull = "ShowNotice The point list is full: delete a point first!";

class Gestures : public ::testing::Test {
 protected:
  // Scales and divisions of 1 make view pixels, picture pixels and listed units equal, so listed
  // coordinates follow directly from click positions.
  Gestures() {
    state.ScaleX = state.ScaleY = 1.0;
    state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
  }

  // Press then Release with the same button makes one complete gesture; what is picked depends on
  // the release position.
  void drag(MouseButton button, int x1, int y1, int x2, int y2) {
    Press(state, button, x1, y1);
    Release(state, button, x2, y2, sink);
  }
  // The axes of the worked example: Y (100, 50)-(100, 300), X (50, 280)-(500, 280).
  void drawBothAxes() {
    drag(MouseButton::Right, 100, 50, 100, 300);
    // The release y of 283 is dropped, so the X axis runs level at the press's y of 280. Clearing
    // the log leaves each test with only its own calls.
    drag(MouseButton::Right, 50, 280, 500, 283);
    sink.calls.clear();
  }
  // A click is a drag that does not move.
  void click(int x, int y) { drag(MouseButton::Left, x, y, x, y); }

  std::vector<double> yAxis() const {
    return {state.AxisTable[X1][YAxis], state.AxisTable[Y1][YAxis], state.AxisTable[X2][YAxis],
            state.AxisTable[Y2][YAxis]};
  }
  std::vector<double> xAxis() const {
    return {state.AxisTable[X1][XAxis], state.AxisTable[Y1][XAxis], state.AxisTable[X2][XAxis],
            state.AxisTable[Y2][XAxis]};
  }

  // state must be declared before sink, because sink is built with a reference to it and members
  // are initialized in declaration order.
  DigitizerState state;
  RecordingSink sink{state};
};

// The press gives 30 x 2 = 60 and 40 x 0.5 = 20, and the release gives 31 x 2 = 62 and 41 x 0.5 =
// 20.5; the middle button triggers no callback.
TEST_F(Gestures, PressRecordsPicturePixelsForAnyButton) {
  state.ScaleX = 2.0;
  state.ScaleY = 0.5;
  Press(state, MouseButton::Middle, 30, 40);
  EXPECT_EQ(state.DownX, 60.0);
  EXPECT_EQ(state.DownY, 20.0);
  Release(state, MouseButton::Middle, 31, 41, sink);
  EXPECT_EQ(state.UpX, 62.0);
  EXPECT_EQ(state.UpY, 20.5);
  EXPECT_TRUE(sink.calls.empty());
}

// With no axes yet, a vertical right drag is taken unchecked, and Redraw is its only callback.
TEST_F(Gestures, TheFirstVerticalDragSetsTheYAxis) {
  drag(MouseButton::Right, 100, 50, 100, 300);
  EXPECT_EQ(yAxis(), (std::vector<double>{100, 50, 100, 300}));
  EXPECT_EQ(sink.calls, std::vector<std::string>{"Redraw"});
  EXPECT_TRUE(state.YAxisDrawn);
  EXPECT_FALSE(state.XAxisDrawn);
  // The redraw already sees the new ends, and the flag is set only after it.
  EXPECT_EQ(sink.redrawnYAxis, (std::vector<double>{100, 50, 100, 300}));
}

TEST_F(Gestures, TheXAxisRunsThroughThePressAndDropsTheReleaseY) {
  drag(MouseButton::Right, 100, 50, 100, 300);
  drag(MouseButton::Right, 50, 280, 500, 283);
  EXPECT_EQ(xAxis(), (std::vector<double>{50, 280, 500, 280}));
  EXPECT_TRUE(state.XAxisDrawn);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"Redraw", "Redraw"}));
}

TEST_F(Gestures, TheYAxisRunsThroughThePressAndDropsTheReleaseX) {
  drag(MouseButton::Right, 120, 40, 135, 400);
  EXPECT_EQ(yAxis(), (std::vector<double>{120, 40, 120, 400}));
}

struct AxisDragCase {
  const char* name;
  int x1, y1, x2, y2;
  bool accepted;
};

// Test names and failure messages show the case by its name.
void PrintTo(const AxisDragCase& c, std::ostream* os) {
  *os << c.name;
}

class AxisDragWithBothAxes : public Gestures, public ::testing::WithParamInterface<AxisDragCase> {};

// A drag is vertical when |dy| > |dx|. An accepted vertical drag keeps x1 for both ends, and a
// horizontal one keeps y1. A refused drag only shows kBadAxis, and the axes and both flags stay as
// they were.
TEST_P(AxisDragWithBothAxes, MustCrossTheOtherAxisProperly) {
  drawBothAxes();
  const std::vector<double> oldX = xAxis(), oldY = yAxis();
  const AxisDragCase& c = GetParam();
  drag(MouseButton::Right, c.x1, c.y1, c.x2, c.y2);
  const bool vertical = std::abs(c.y2 - c.y1) > std::abs(c.x2 - c.x1);
  if (c.accepted) {
    EXPECT_EQ(sink.calls, std::vector<std::string>{"Redraw"});
    if (vertical) {
      EXPECT_EQ(yAxis(),
                (std::vector<double>{double(c.x1), double(c.y1), double(c.x1), double(c.y2)}));
    } else {
      EXPECT_EQ(xAxis(),
                (std::vector<double>{double(c.x1), double(c.y1), double(c.x2), double(c.y1)}));
    }
  } else {
    EXPECT_EQ(sink.calls, std::vector<std::string>{kBadAxis});
    EXPECT_EQ(yAxis(), oldY);
    EXPECT_EQ(xAxis(), oldX);
  }
  EXPECT_TRUE(state.XAxisDrawn && state.YAxisDrawn);
}

// The X axis lies at y 280 from x 50 to 500, and the Y axis at x 100 from y 50 to 300. A Y drag
// ending at 279 is refused, and so is a release x of 505, even though that x is dropped from the
// axis. A release y of 301 refuses an X drag the same way. The two limit cases, 50,280 to 500,800
// and 100,50 to 800,300, are accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisDragWithBothAxes,
    ::testing::Values(AxisDragCase{"y_starting_below_the_x_axis", 120, 300, 120, 350, false},
                      AxisDragCase{"y_crossing_the_x_axis", 120, 100, 140, 350, true},
                      AxisDragCase{"y_dragged_upwards", 120, 350, 120, 100, false},
                      AxisDragCase{"y_left_of_the_x_axis_start", 40, 100, 40, 350, false},
                      AxisDragCase{"y_release_right_of_the_x_axis_end", 495, 100, 505, 350, false},
                      AxisDragCase{"y_ending_above_the_x_axis", 120, 100, 120, 279, false},
                      AxisDragCase{"y_touching_every_limit", 50, 280, 500, 800, true},
                      AxisDragCase{"x_crossing_the_y_axis", 60, 250, 400, 240, true},
                      AxisDragCase{"x_dragged_leftwards", 400, 250, 60, 250, false},
                      AxisDragCase{"x_starting_right_of_the_y_axis", 101, 250, 400, 250, false},
                      AxisDragCase{"x_above_the_y_axis_top", 60, 40, 400, 45, false},
                      AxisDragCase{"x_release_below_the_y_axis_bottom", 60, 250, 400, 301, false},
                      AxisDragCase{"x_touching_every_limit", 100, 50, 800, 300, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A 30 by 30 move in either direction is neither vertical nor horizontal, and a still drag has no
// direction; none of them gives a callback or a notice.
TEST_F(Gestures, ADiagonalOrStillRightDragDoesNothing) {
  drag(MouseButton::Right, 100, 100, 130, 130);
  drag(MouseButton::Right, 100, 100, 70, 130);
  drag(MouseButton::Right, 100, 100, 100, 100);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_FALSE(state.XAxisDrawn || state.YAxisDrawn);
}

// Without an X axis nothing is checked, so an upward drag replaces the Y axis with its ends in
// drag order.
TEST_F(Gestures, WithOnlyAYAxisAnotherVerticalDragReplacesItUntested) {
  drag(MouseButton::Right, 100, 50, 100, 300);
  drag(MouseButton::Right, 400, 500, 400, 20);
  EXPECT_EQ(yAxis(), (std::vector<double>{400, 500, 400, 20}));
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"Redraw", "Redraw"}));
}

TEST_F(Gestures, TheMiddleButtonDoesNothing) {
  drawBothAxes();
  drag(MouseButton::Middle, 100, 50, 100, 300);
  drag(MouseButton::Middle, 200, 200, 200, 200);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(state.PointCount, 0);
}

// The pick is taken at the release: 209 - 100 (the Y axis x) = 109 and 280 (the X axis y) - 200 =
// 80. The new line is selected, and a 9-pixel move still counts as a click.
TEST_F(Gestures, ALeftClickPicksTheReleasePosition) {
  drawBothAxes();
  drag(MouseButton::Left, 200, 200, 209, 200);
  EXPECT_EQ(state.PointCount, 1);
  EXPECT_EQ(state.PointTable[0].x, 209.0);
  EXPECT_EQ(state.PointTable[0].y, 200.0);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"ListPoints", "DrawPoints"}));
  // The rebuild and the drawing already include the new point.
  EXPECT_EQ(sink.list.Lines(), std::vector<std::string>{"P0=( 109 ; 80 )"});
  EXPECT_EQ(sink.list.SelectedIndex(), 0);
  ASSERT_EQ(sink.drawnWalks.size(), 1u);
  EXPECT_EQ(sink.drawnWalks[0].size(), 1u);
  EXPECT_FALSE(state.PointBeingAdded);
}

// A move of 10 picture pixels in x or y cancels the pick without a notice; with ScaleX 2, a
// 5-pixel move in the view already counts as 10.
TEST_F(Gestures, AClickThatMovedTenPicturePixelsPicksNothing) {
  drawBothAxes();
  drag(MouseButton::Left, 200, 200, 210, 200);
  drag(MouseButton::Left, 200, 200, 200, 190);
  state.ScaleX = 2.0;
  drag(MouseButton::Left, 100, 200, 105, 200);  // 5 view pixels are 10 picture pixels
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(state.PointCount, 0);
}

// The first click, made with no axes, is cleared from the log; with only a Y axis, the click shows
// the notice and leaves entry 0 untouched.
TEST_F(Gestures, AClickBeforeBothAxesExistIsRefused) {
  click(200, 200);
  drag(MouseButton::Right, 100, 50, 100, 300);
  sink.calls.clear();
  click(200, 200);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{kAxesFirst}));
  EXPECT_EQ(state.PointCount, 0);
  EXPECT_EQ(state.PointTable[0].x, 0.0);
  EXPECT_EQ(state.PointTable[0].y, 0.0);
}

// Column 0 gives (0 - 100, 280 - 200) = (-100, 80), and row 0 gives (50, 280); such points are
// listed and drawn like any other.
TEST_F(Gestures, APointOnTheFirstColumnOrRowIsListedLikeAnyOther) {
  drawBothAxes();
  click(0, 200);
  click(150, 0);
  click(150, 180);
  EXPECT_EQ(state.PointCount, 3);
  EXPECT_EQ(sink.list.Lines(),
            (std::vector<std::string>{"P0=( -100 ; 80 )", "P1=( 50 ; 280 )", "P2=( 50 ; 100 )"}));
  EXPECT_EQ(sink.drawnWalks.back().size(), 3u);
}

// Eleven clicks at x 110..120 fill the table; the twelfth only shows kFull and writes no entry,
// flag or list line.
TEST_F(Gestures, TheTwelfthPointIsRefusedAndNothingIsWritten) {
  drawBothAxes();
  for (int i = 0; i < kPointTableSize; ++i)
    click(110 + i, 200);
  ASSERT_EQ(state.PointCount, 11);
  const DigitizerState before = state;
  sink.calls.clear();
  click(300, 150);
  EXPECT_EQ(sink.calls, std::vector<std::string>{kFull});
  EXPECT_EQ(state.PointCount, 11);
  for (int i = 0; i < kPointTableSize; ++i) {
    EXPECT_EQ(state.PointTable[i].x, before.PointTable[i].x);
    EXPECT_EQ(state.PointTable[i].y, before.PointTable[i].y);
  }
  EXPECT_FALSE(state.PointBeingAdded);
  EXPECT_EQ(sink.list.Count(), 11);
}

// The axis ends are written before Redraw is called, and the drawn flag is set only after it
// returns, so a throwing Redraw leaves the new ends in place but unflagged; the second half checks
// the same for the X axis.
TEST_F(Gestures, AFailedRedrawKeepsTheAxisButNotItsFlag) {
  sink.failAt("Redraw");
  EXPECT_THROW(drag(MouseButton::Right, 100, 50, 100, 300), Error);
  EXPECT_EQ(yAxis(), (std::vector<double>{100, 50, 100, 300}));
  EXPECT_FALSE(state.YAxisDrawn);

  drag(MouseButton::Right, 100, 50, 100, 300);
  sink.failAt("Redraw");
  EXPECT_THROW(drag(MouseButton::Right, 50, 280, 500, 283), Error);
  EXPECT_EQ(xAxis(), (std::vector<double>{50, 280, 500, 280}));
  EXPECT_FALSE(state.XAxisDrawn);
}

// A throwing notice propagates, and nothing was changed before it: the refused Y drag keeps the
// old axis, and a click with no axes leaves the table empty.
TEST_F(Gestures, AFailedNoticeLeavesEverythingAsItWas) {
  drawBothAxes();
  const std::vector<double> oldY = yAxis();
  sink.failAt(kBadAxis);
  EXPECT_THROW(drag(MouseButton::Right, 120, 300, 120, 350), Error);
  EXPECT_EQ(yAxis(), oldY);

  DigitizerState fresh;
  fresh.ScaleX = fresh.ScaleY = 1.0;
  RecordingSink freshSink(fresh);
  freshSink.failAt(kAxesFirst);
  Press(fresh, MouseButton::Left, 5, 5);
  EXPECT_THROW(Release(fresh, MouseButton::Left, 5, 5, freshSink), Error);
  EXPECT_EQ(fresh.PointCount, 0);
  EXPECT_EQ(fresh.PointTable[0].x, 0.0);
}

// A point whose refresh fails is not added: its entry is cleared again, the count stays, and
// the list is rebuilt without it when it had already been rebuilt with it.
class FailedPointRefresh : public Gestures {
 protected:
  // Two points, listed as (50, 100) and (60, 110); the log and the drawn walks are cleared so each
  // test sees only its failing click.
  void SetUp() override {
    drawBothAxes();
    click(150, 180);
    click(160, 170);
    sink.calls.clear();
    sink.drawnWalks.clear();
  }
  // The rollback leaves the count at 2, entry 2 zeroed, the flag off and a walk of two entries.
  void expectNotAdded() {
    EXPECT_EQ(state.PointCount, 2);
    EXPECT_EQ(state.PointTable[2].x, 0.0);
    EXPECT_EQ(state.PointTable[2].y, 0.0);
    EXPECT_FALSE(state.PointBeingAdded);
    EXPECT_EQ(PointWalkLength(state), 2);
  }
  // Presses and releases at one spot and returns the Error message, or "no error" if nothing was
  // thrown.
  std::string releaseError(int x, int y) {
    Press(state, MouseButton::Left, x, y);
    try {
      Release(state, MouseButton::Left, x, y, sink);
    } catch (const Error& e) {
      return e.message();
    }
    return "no error";
  }
  const std::vector<std::string> kTwoPoints{"P0=( 50 ; 100 )", "P1=( 60 ; 110 )"};
};

// The rebuild throws before doing any work, so neither a drawing nor a repairing rebuild follows.
TEST_F(FailedPointRefresh, TheListRebuildFails) {
  sink.failAt("ListPoints");
  EXPECT_EQ(releaseError(0, 0), "ListPoints failed");
  expectNotAdded();
  EXPECT_EQ(sink.calls, std::vector<std::string>{"ListPoints"});
}

// XDiv 0 makes the conversion inside the rebuild divide by zero; the list is left empty with no
// selection, and no second rebuild runs. With XDiv back at 1, 170 - 100 = 70 and 280 - 160 = 120
// give P2.
TEST_F(FailedPointRefresh, AZeroScaleSettingFailsTheConversion) {
  state.XDiv = 0.0;
  EXPECT_EQ(releaseError(170, 160), "Floating point division by zero");
  expectNotAdded();
  EXPECT_EQ(sink.calls, std::vector<std::string>{"ListPoints"});
  EXPECT_EQ(sink.list.Count(), 0);
  EXPECT_EQ(sink.list.SelectedIndex(), -1);
  // Mended settings let the next click take the same place.
  state.XDiv = 1.0;
  click(170, 160);
  EXPECT_EQ(state.PointCount, 3);
  EXPECT_EQ(sink.list.Lines().back(), "P2=( 70 ; 120 )");
}

// The drawing runs and then throws; the list is rebuilt again from the rolled-back state, so P1 is
// the last line and is selected.
TEST_F(FailedPointRefresh, TheDrawingFailsAndTheListIsRebuiltWithoutThePoint) {
  sink.failAt("DrawPoints", 1, RecordingSink::FailWhen::After);
  EXPECT_EQ(releaseError(170, 160), "DrawPoints failed");
  expectNotAdded();
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"ListPoints", "DrawPoints", "ListPoints"}));
  // The drawing saw the new point, the final list does not show it.
  ASSERT_EQ(sink.drawnWalks.size(), 1u);
  EXPECT_EQ(sink.drawnWalks[0].size(), 3u);
  EXPECT_EQ(sink.list.Lines(), kTwoPoints);
  EXPECT_EQ(sink.list.SelectedIndex(), 1);
}

// The anonymous sink forwards every call to the recorder but throws from its second ListPoints,
// the repairing rebuild. Release still rethrows the drawing's error, and the rollback still takes
// place.
TEST_F(FailedPointRefresh, TheDrawingAndTheRepairingRebuildBothFail) {
  sink.failAt("DrawPoints");
  // The second rebuild is the one that fails.
  struct : public GestureSink {
    RecordingSink* inner;
    int lists = 0;
    void Redraw() override { inner->Redraw(); }
    void ListPoints() override {
      if (++lists == 2) throw Error("second rebuild failed");
      inner->ListPoints();
    }
    void DrawPoints() override { inner->DrawPoints(); }
    void ShowNotice(const std::string& t) override { inner->ShowNotice(t); }
  } failingTwice;
  failingTwice.inner = &sink;
  Press(state, MouseButton::Left, 170, 160);
  try {
    Release(state, MouseButton::Left, 170, 160, failingTwice);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "DrawPoints failed");  // the cause, not the follow-up
  }
  expectNotAdded();
  EXPECT_EQ(failingTwice.lists, 2);
}

}  // namespace
}  // namespace zelm
