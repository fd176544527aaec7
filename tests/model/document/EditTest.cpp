/*
 * Runs every kind of edit in a table through History::Change on the worked example, then undoes
 * and redoes it. DocumentText renders the whole document as text, so a single string comparison
 * shows whether undo and redo restore it exactly. Further tests cover actions that change nothing,
 * a failing action that changed the document, and whether the picture counts as drawn. Each Change
 * gets the action and a callback, and an optional name; the tests check the name History gives the
 * edit.
 */
#include "model/document/Edit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ExampleAxes.h"
#include "../ListingSink.h"
#include "DocumentText.h"
#include "model/Gestures.h"
#include "model/document/History.h"
#include "model/points/Curves.h"

namespace zelm {
namespace {

// The worked example with both axes, one unit a pixel and three points on the first curve.
DigitizerState ExampleWork() {
  DigitizerState state;
  state.ScaleX = state.ScaleY = 1.0;
  state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
  // One unit a pixel on both axes, so a value equals its pixel distance from the crossing.
  SetExampleAxes(state);
  // Three points fill P0 to P2 and leave PointCount at 3, so the next click picks P3.
  for (const PicturePoint point : {PicturePoint{150, 180}, {200, 100}, {300, 250}})
    state.PointTable[static_cast<std::size_t>(state.PointCount++)] = point;
  return state;
}

// A sink that lists as the window does and otherwise ignores what it is asked.

void Drag(DigitizerState& state, MouseButton button, int x1, int y1, int x2, int y2) {
  // Each gesture gets a fresh sink. A left press and release at the same spot is a click that
  // picks a point, and a right drag draws an axis.
  ListingSink sink(state);
  Press(state, button, x1, y1);
  Release(state, button, x2, y2, sink);
}

// prepare runs before the snapshot taken as "before", and act runs inside History::Change.
// givenName is passed to Change and is empty when not set. expectedName is what UndoName must
// report afterwards.
struct EditCase {
  const char* name;
  std::function<void(DigitizerState&)> prepare;
  std::function<void(DigitizerState&)> act;
  std::string expectedName;
  std::string givenName = {};
};

// Lets gtest print a failing case by its name.
void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

void Nothing(DigitizerState&) {}

// The added Curve 2 becomes the current curve, and it is given two points of its own in the table.
void TwoCurves(DigitizerState& state) {
  AddCurve(state, "Curve 2", MakeColor(0, 0x72, 0xB2));
  state.PointTable[0] = {120, 200};
  state.PointTable[1] = {130, 210};
  state.PointCount = 2;
}

const EditCase kEditCases[] = {
    {"a Y axis drawn again", Nothing,
     [](DigitizerState& s) { Drag(s, MouseButton::Right, 90, 40, 90, 310); }, "Y axis"},
    {"an X axis drawn again", Nothing,
     [](DigitizerState& s) { Drag(s, MouseButton::Right, 40, 290, 510, 290); }, "X axis"},
    {"a point picked", Nothing,
     [](DigitizerState& s) { Drag(s, MouseButton::Left, 400, 120, 400, 120); }, "point P3"},
    {"the twelfth point of the first curve with the limit lifted",
     [](DigitizerState& s) {
       // With the limit lifted, the first curve is filled to eleven points (P0 to P10), so the
       // click that follows picks P11.
       s.UnlimitedPoints = true;
       while (s.PointCount < 11)
         s.PointTable[static_cast<std::size_t>(s.PointCount++)] = {110.0 + s.PointCount, 90};
     },
     [](DigitizerState& s) { Drag(s, MouseButton::Left, 420, 130, 420, 130); }, "point P11"},
    {"the middle point deleted", Nothing, [](DigitizerState& s) { DeletePoint(s, 1); },
     "delete P1"},
    {"the scale rows applied", Nothing,
     [](DigitizerState& s) {
       s.XDiv = 5;
       s.YPix = 20;
       s.XUnit = "s";
       // The scale rows as text, in the order they are shown.
       s.ScaleFields = {"1", "5", "s", "20", "1", ""};
     },
     "scale"},
    {"the pen colour with one curve", Nothing,
     [](DigitizerState& s) { s.PenColor = MakeColor(0, 0, 255); }, "colour"},
    {"the pen colour with two curves, the current one's too", TwoCurves,
     [](DigitizerState& s) {
       s.PenColor = MakeColor(0, 0, 255);
       s.Curves[1].PenColor = s.PenColor;
     },
     "colour"},
    {"the font colour", Nothing, [](DigitizerState& s) { s.FontColor = 0; }, "font"},
    {"the stretch switch", Nothing, [](DigitizerState& s) { s.Stretch = !s.Stretch; },
     "stretch image"},
    {"the round switch", Nothing, [](DigitizerState& s) { s.Round = true; }, "round coordinates"},
    {"a new curve", Nothing, [](DigitizerState& s) { AddCurve(s, "Curve 2", 1); },
     "new curve Curve 2", "new curve Curve 2"},
    {"the other curve chosen", TwoCurves, [](DigitizerState& s) { ChooseCurve(s, 0); },
     "curve Curve 1", "curve Curve 1"},
    {"a curve renamed", TwoCurves, [](DigitizerState& s) { s.Curves[0].Name = "Rates"; },
     "rename curve Rates", "rename curve Rates"},
    {"the current curve removed with its points", TwoCurves,
     [](DigitizerState& s) { RemoveCurve(s, 1); }, "remove curve Curve 2", "remove curve Curve 2"},
    {"a second X mark, which calibrates the axis",
     [](DigitizerState& s) {
       // One mark alone is no scale. The second mark, in act, is what makes X come from marks.
       s.Marks.Marks.push_back({{100, 280}, MarkKind::X, 1970, 0});
       SolveMarks(s);
     },
     [](DigitizerState& s) {
       s.Marks.Marks.push_back({{374, 280}, MarkKind::X, 2010, 0});
       SolveMarks(s);
     },
     "X value", "X value"},
    {"the marks forgotten and the Y axis no longer logarithmic",
     [](DigitizerState& s) {
       // Two Y marks on a logarithmic axis. Resetting AxisMarks in act clears both the marks and
       // the logarithmic switch.
       s.Marks.Marks = {{{50, 280}, MarkKind::Y, 0, 0.1}, {{50, 80}, MarkKind::Y, 0, 100}};
       s.Marks.YLogarithmic = true;
       SolveMarks(s);
     },
     [](DigitizerState& s) {
       s.Marks = AxisMarks{};
       SolveMarks(s);
     },
     "axis values"},
    {"the empty first curve removed",
     [](DigitizerState& s) {
       // Empties the first curve first, so its removal takes no points with it.
       s.PointCount = 0;
       s.PointTable.fill({});
       AddCurve(s, "Curve 2", 1);
     },
     [](DigitizerState& s) { RemoveCurve(s, 0); }, "remove curve Curve 1", "remove curve Curve 1"},
    {"the first curve removed while the second is current", TwoCurves,
     [](DigitizerState& s) { RemoveCurve(s, 0); }, "remove curve Curve 1", "remove curve Curve 1"},
};

class EveryEditKind : public ::testing::TestWithParam<EditCase> {};

// before and after must differ, so every act is a real edit and makes exactly one entry. After the
// undo nothing is left to undo, and after the redo nothing is left to redo.
TEST_P(EveryEditKind, IsNamedAndUndoneAndRedoneExactly) {
  const EditCase& c = GetParam();
  DigitizerState state = ExampleWork();
  c.prepare(state);
  const std::string before = DocumentText(state);
  History history;
  history.Change(
      state, [&] { c.act(state); }, [] { return true; }, c.givenName);
  const std::string after = DocumentText(state);
  ASSERT_NE(before, after);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history.UndoName(), c.expectedName);

  ASSERT_NE(history.Undo(state), nullptr);
  EXPECT_EQ(DocumentText(state), before);
  EXPECT_EQ(history.RedoName(), c.expectedName);
  EXPECT_FALSE(history.CanUndo());
  ASSERT_NE(history.Redo(state), nullptr);
  EXPECT_EQ(DocumentText(state), after);
  EXPECT_FALSE(history.CanRedo());
}

// Parameter names may hold only letters, digits and underscores. For example, "a point picked"
// becomes "a_point_picked".
INSTANTIATE_TEST_SUITE_P(Table, EveryEditKind, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Each action here leaves the document as it was, and the callback returns false, so History
// records nothing and Undo and Redo return null.
TEST(History, AnActionThatChangesNothingIsNoEdit) {
  DigitizerState state = ExampleWork();
  History history;
  ListingSink sink(state);
  // A drag too long for a click, an axis refused with its message and a preference: no edit.
  history.Change(
      state, [&] { Drag(state, MouseButton::Left, 100, 100, 150, 150); }, [] { return false; });
  history.Change(
      state, [&] { Drag(state, MouseButton::Right, 600, 10, 600, 40); }, [] { return false; });
  history.Change(
      state, [&] { state.UnlimitedPoints = true; }, [] { return false; });
  EXPECT_EQ(history.size(), 0u);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(history.UndoName(), "");
  EXPECT_EQ(history.Undo(state), nullptr);
  EXPECT_EQ(history.Redo(state), nullptr);
}

// The two deletes leave one point, and undoing the second leaves it available to redo. The failing
// action had already set XDiv, so it is still recorded as a "scale" edit, and it drops the edit
// that could be redone. Undoing it brings back XDiv 1 and the two points.
TEST(History, AnEditDropsTheEditsUndoneAndAnActionThatFailsKeepsWhatItChanged) {
  DigitizerState state = ExampleWork();
  History history;
  history.Change(
      state, [&] { DeletePoint(state, 0); }, [] { return true; });
  history.Change(
      state, [&] { DeletePoint(state, 0); }, [] { return true; });
  history.Undo(state);
  ASSERT_TRUE(history.CanRedo());
  EXPECT_THROW(history.Change(
                   state,
                   [&] {
                     state.XDiv = 7;
                     throw std::runtime_error("the rest of the action failed");
                   },
                   [] { return false; }),
               std::runtime_error);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.size(), 2u);
  EXPECT_EQ(history.UndoName(), "scale");
  history.Undo(state);
  EXPECT_EQ(state.XDiv, 1.0);
  EXPECT_EQ(state.PointCount, 2);
}

// Round set with the callback false leaves PictureDrawn false. The XDiv edit, whose callback
// returns true, makes it true until that edit is undone. Redo brings it back, and Clear resets it
// along with the history.
TEST(History, ThePictureIsDrawnOnWhileAnEditThatDrewIsInForce) {
  DigitizerState state = ExampleWork();
  History history;
  EXPECT_FALSE(history.PictureDrawn());
  history.Change(
      state, [&] { state.Round = true; }, [] { return false; });
  EXPECT_FALSE(history.PictureDrawn());
  history.Change(
      state, [&] { state.XDiv = 3; }, [] { return true; });
  history.Change(
      state, [&] { state.Round = false; }, [] { return false; });
  EXPECT_TRUE(history.PictureDrawn());
  history.Undo(state);
  history.Undo(state);
  EXPECT_FALSE(history.PictureDrawn());
  history.Redo(state);
  EXPECT_TRUE(history.PictureDrawn());
  history.Clear();
  EXPECT_FALSE(history.PictureDrawn());
  EXPECT_FALSE(history.CanUndo());
}

}  // namespace
}  // namespace zelm
