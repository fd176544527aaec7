#include "model/Gestures.h"

#include <cmath>
#include <exception>

#include "runtime/FloatOps.h"

namespace zelm {
namespace {

void releaseRight(DigitizerState& state, double dx, double dy, GestureSink& sink) {
  auto& axis = state.AxisTable;
  const bool bothAxes = state.XAxisDrawn && state.YAxisDrawn;
  if (dy > dx) {
    // A Y axis, once both exist, runs downwards from above the X axis to below it, within the
    // X axis's extent.
    const bool accepted =
        !bothAxes || (state.DownX >= axis[X1][XAxis] && state.UpX <= axis[X2][XAxis] &&
                      state.DownY <= axis[Y1][XAxis] && state.UpY >= axis[Y2][XAxis]);
    if (!accepted) {
      sink.ShowNotice(kBadAxisNotice);
      return;
    }
    axis[X1][YAxis] = state.DownX;
    axis[Y1][YAxis] = state.DownY;
    axis[X2][YAxis] = state.DownX;
    axis[Y2][YAxis] = state.UpY;
    sink.Redraw();
    state.YAxisDrawn = true;
  } else if (dx > dy) {
    // An X axis, once both exist, runs rightwards from the left of the Y axis to its right,
    // within the Y axis's extent.
    const bool accepted =
        !bothAxes || (state.DownX <= axis[X1][YAxis] && state.UpX >= axis[X2][YAxis] &&
                      state.DownY >= axis[Y1][YAxis] && state.UpY <= axis[Y2][YAxis]);
    if (!accepted) {
      sink.ShowNotice(kBadAxisNotice);
      return;
    }
    axis[X1][XAxis] = state.DownX;
    axis[Y1][XAxis] = state.DownY;
    axis[X2][XAxis] = state.UpX;
    axis[Y2][XAxis] = state.DownY;
    sink.Redraw();
    state.XAxisDrawn = true;
  }
}

// Takes the point being added back out: its entry is cleared again and the walk no longer
// includes it, so the table is as it was before the click.
void unAddPoint(DigitizerState& state, std::size_t index) {
  state.PointTable[index] = PicturePoint{};
  state.PointBeingAdded = false;
}

void releaseLeft(DigitizerState& state, double dx, double dy, GestureSink& sink) {
  if (dx >= 10.0 || dy >= 10.0) return;
  if (!CanPickPoints(state)) {
    sink.ShowNotice(kAxesFirstNotice);
    return;
  }
  if (PointListIsFull(state, state.UnlimitedPoints)) {
    sink.ShowNotice(kPointListFullNotice);
    return;
  }

  const auto index = static_cast<std::size_t>(state.PointCount);
  state.PointTable[index] = state.SnappedPick.value_or(PicturePoint{state.UpX, state.UpY});
  state.PointBeingAdded = true;
  try {
    sink.ListAddedPoint();
  } catch (...) {
    unAddPoint(state, index);
    throw;
  }
  try {
    sink.DrawAddedPoint();
  } catch (...) {
    // The list already shows the point: rebuild it from the restored table. Should that fail
    // too, the table is consistent already and the drawing's error is the one reported.
    const std::exception_ptr drawError = std::current_exception();
    unAddPoint(state, index);
    try {
      sink.ListPoints();
    } catch (...) {
    }
    std::rethrow_exception(drawError);
  }
  state.PointBeingAdded = false;
  ++state.PointCount;
}

}  // namespace

void Press(DigitizerState& state, MouseButton /*button*/, int x, int y) {
  state.DownX = CheckedMul(x, state.ScaleX);
  state.DownY = CheckedMul(y, state.ScaleY);
}

void Release(DigitizerState& state, MouseButton button, int x, int y, GestureSink& sink) {
  state.UpX = CheckedMul(x, state.ScaleX);
  state.UpY = CheckedMul(y, state.ScaleY);
  const double dx = std::fabs(CheckedSub(state.DownX, state.UpX));
  const double dy = std::fabs(CheckedSub(state.DownY, state.UpY));
  switch (button) {
    case MouseButton::Right:
      releaseRight(state, dx, dy, sink);
      break;
    case MouseButton::Left:
      releaseLeft(state, dx, dy, sink);
      break;
    case MouseButton::Middle:
      break;
  }
}

}  // namespace zelm
