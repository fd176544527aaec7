// Random edit sequences under fixed seeds: undoing the last k edits leaves the document, the list
// and the CSV exactly as building the work again from the first n - k edits does.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../ListingSink.h"
#include "DocumentText.h"
#include "model/CoordinateExport.h"
#include "model/Gestures.h"
#include "model/document/History.h"
#include "model/points/Curves.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

// Lists as the window does: a click appends its line, everything else rebuilds the list.

// One user action, its random numbers drawn when the sequence is made; what it does may depend
// on the work as it then is (which point to delete, which curve to choose).
struct Action {
  int kind;
  int a, b, c, d;
};

struct Work {
  DigitizerState state;
  History history;
  ListingSink sink{state};

  Work() {
    state.ScaleX = state.ScaleY = 1.0;
    state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
    state.ScaleFields = {"1", "1", "", "1", "1", ""};
  }
  Work(const Work&) = delete;

  void change(const std::function<void()>& action, const std::string& name = {}) {
    history.Change(
        state, action, [] { return true; }, name);
  }

  void drag(MouseButton button, int x1, int y1, int x2, int y2) {
    change([&] {
      Press(state, button, x1, y1);
      Release(state, button, x2, y2, sink);
    });
  }

  void run(const Action& act) {
    switch (act.kind) {
      case 0:  // a Y axis, sometimes outside the X axis and refused
        drag(MouseButton::Right, 80 + act.a % 60, 40 + act.b % 20, 80 + act.a % 60,
             290 + act.c % 30);
        break;
      case 1:  // an X axis
        drag(MouseButton::Right, 40 + act.a % 30, 260 + act.b % 30, 480 + act.c % 60,
             260 + act.b % 30);
        break;
      case 2:
      case 3:
      case 4:  // a click, anywhere
        drag(MouseButton::Left, act.a % 600, act.b % 400, act.a % 600 + act.c % 3, act.b % 400);
        break;
      case 5:  // Delete on a line of the list
        if (state.PointCount > 0)
          change([&] {
            DeletePoint(state, act.a % state.PointCount);
            sink.Redraw();
          });
        break;
      case 6:  // SET with new scale rows
        change([&] {
          state.XDiv = 1 + act.a % 9;
          state.XPix = 1 + act.b % 50;
          state.YDiv = 1 + act.c % 9;
          state.YPix = 1 + act.d % 50;
          state.XUnit = act.a % 2 ? "s" : "m, \"a\"";
          state.ScaleFields[1] = std::to_string(act.a % 9);
          sink.Redraw();
        });
        break;
      case 7:  // COLOR
        change([&] {
          state.PenColor = static_cast<Color>(act.a);
          if (state.Curves.size() > 1)
            state.Curves[static_cast<std::size_t>(state.CurrentCurve)].PenColor = state.PenColor;
          sink.Redraw();
        });
        break;
      case 8: {  // New curve
        const std::string name = NextCurveName(state);
        change(
            [&] {
              AddCurve(state, name, NextCurveColor(state));
              sink.Redraw();
            },
            "new curve " + name);
        break;
      }
      case 9: {  // a curve chosen in Curves
        const int curve = act.a % static_cast<int>(state.Curves.size());
        change([&] {
          ChooseCurve(state, curve);
          sink.Redraw();
        });
        break;
      }
      case 10:  // Rename curve
        change([&] { state.Curves[static_cast<std::size_t>(state.CurrentCurve)].Name += "'"; });
        break;
      case 11:  // Remove curve
        if (state.Curves.size() > 1)
          change([&] {
            RemoveCurve(state, state.CurrentCurve);
            sink.Redraw();
          });
        break;
      case 12:  // Round coordinates
        change([&] {
          state.Round = !state.Round;
          sink.ListPoints();
        });
        break;
      case 13:  // Unlimited points: a preference, never an edit
        state.UnlimitedPoints = !state.UnlimitedPoints;
        break;
      case 14: {  // a mark with its value, on either axis
        AxisMark mark;
        mark.At = {static_cast<double>(act.b % 500), static_cast<double>(act.c % 400)};
        mark.Kind = act.a % 2 ? MarkKind::X : MarkKind::Y;
        mark.X = act.d % 50;
        mark.Y = act.d % 70;
        change([&] {
          state.Marks.Marks.push_back(mark);
          SolveMarks(state);
          sink.Redraw();
        });
        break;
      }
      case 15:  // Forget axis values
        if (!state.Marks.Marks.empty())
          change([&] {
            state.Marks = AxisMarks{};
            SolveMarks(state);
            sink.Redraw();
          });
        break;
    }
  }
};

std::vector<Action> Sequence(unsigned seed, int length) {
  std::mt19937 random(seed);
  std::vector<Action> actions;
  // Both axes first, so that most clicks pick a point.
  actions.push_back({0, 20, 10, 10, 0});
  actions.push_back({1, 10, 20, 20, 0});
  for (int i = 0; i < length; ++i) {
    const int kind = static_cast<int>(random() % 16);
    actions.push_back({kind, static_cast<int>(random() % 100000),
                       static_cast<int>(random() % 100000), static_cast<int>(random() % 100000),
                       static_cast<int>(random() % 100000)});
  }
  return actions;
}

struct Snapshot {
  std::string document, list, csv;
};

std::string ListText(const CoordinateList& list) {
  std::string text;
  for (const std::string& line : list.Lines())
    text += line + '\n';
  return text + "selected " + std::to_string(list.SelectedIndex());
}

std::string CsvOf(const DigitizerState& state) {
  try {
    return WorkCsv(state);
  } catch (const Error& error) {
    return "error " + error.message();
  }
}

// The work after an undo or a redo, listed again as the window lists it then.
Snapshot Shown(const Work& work) {
  MemoryCoordinateList list;
  try {
    ListPoints(work.state, list, work.state.Round);
  } catch (const Error&) {
  }
  return {DocumentText(work.state), ListText(list), CsvOf(work.state)};
}

// The work as its actions built it.
Snapshot Built(const Work& work) {
  return {DocumentText(work.state), ListText(work.sink.list), CsvOf(work.state)};
}

class UndoIsReplay : public ::testing::TestWithParam<unsigned> {};

TEST_P(UndoIsReplay, UndoingKEditsGivesWhatTheFirstNMinusKBuild) {
  const std::vector<Action> actions = Sequence(GetParam(), 60);
  Work full;
  // How many edits the history held after each action.
  std::vector<std::size_t> editsAfter;
  for (const Action& action : actions) {
    full.run(action);
    editsAfter.push_back(full.history.size());
  }
  const std::size_t n = full.history.size();
  ASSERT_GT(n, 20u) << "the sequence makes too few edits to show anything";
  const Snapshot end = Built(full);
  EXPECT_EQ(Shown(full).list, end.list) << "the clicks' own listing differs from a rebuild";

  for (std::size_t k = 1; k <= n; ++k) {
    ASSERT_NE(full.history.Undo(full.state), nullptr);
    Work replay;
    for (std::size_t i = 0; i < actions.size() && editsAfter[i] <= n - k; ++i)
      replay.run(actions[i]);
    ASSERT_EQ(replay.history.size(), n - k);
    const Snapshot undone = Shown(full);
    const Snapshot rebuilt = Built(replay);
    ASSERT_EQ(undone.document, rebuilt.document) << "after undoing " << k << " of " << n;
    ASSERT_EQ(undone.list, rebuilt.list) << "after undoing " << k << " of " << n;
    ASSERT_EQ(undone.csv, rebuilt.csv) << "after undoing " << k << " of " << n;
  }
  // And every edit redone gives the end again.
  while (full.history.Redo(full.state) != nullptr) {
  }
  EXPECT_EQ(Shown(full).document, end.document);
  EXPECT_EQ(Shown(full).csv, end.csv);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoIsReplay, ::testing::Values(1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u));

}  // namespace
}  // namespace zelm
