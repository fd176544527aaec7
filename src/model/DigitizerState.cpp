/*
 * Small operations on the document and the digitizer state: resetting the axes, clearing and
 * deleting points, setting the view scales, solving the marks again and bounding the point walk.
 * DeletePoint and PointWalkLength both cap their counts at the point table's size, so a PointCount
 * beyond it never indexes past the table.
 */
#include "model/DigitizerState.h"

#include <algorithm>

#include "runtime/FloatOps.h"

namespace zelm {

void ResetAxes(Document& state) {
  state.XAxisDrawn = false;
  state.YAxisDrawn = false;
  for (auto& row : state.AxisTable) {
    for (double& value : row)
      value = 0.0;
  }
}

void ClearPoints(Document& state, CoordinateList& list) {
  list.Clear();
  state.PointTable.fill(PicturePoint{});
}

void DeletePoint(Document& state, int index) {
  const int count =
      static_cast<int>(std::min<std::int64_t>(state.PointCount, state.PointTable.size()));
  if (index < 0 || index >= count) return;
  auto& table = state.PointTable;
  // For example, with count 3 and index 0, entries 1 and 2 move to 0 and 1, entry 2 is cleared,
  // and PointCount becomes 2.
  std::copy(table.begin() + index + 1, table.begin() + count, table.begin() + index);
  table[static_cast<std::size_t>(count - 1)] = PicturePoint{};
  state.PointCount = count - 1;
}

void SetScales(DigitizerState& state, int pictureWidth, int pictureHeight, int viewWidth,
               int viewHeight) {
  state.ScaleX = CheckedDiv(pictureWidth, viewWidth);
  state.ScaleY = CheckedDiv(pictureHeight, viewHeight);
}

void SolveMarks(Document& document) {
  const auto& axis = document.AxisTable;
  DrawnAxisDirections drawn;
  if (document.XAxisDrawn)
    drawn.X = PicturePoint{axis[X2][XAxis] - axis[X1][XAxis], axis[Y2][XAxis] - axis[Y1][XAxis]};
  if (document.YAxisDrawn)
    drawn.Y = PicturePoint{axis[X2][YAxis] - axis[X1][YAxis], axis[Y2][YAxis] - axis[Y1][YAxis]};
  document.Solved = Calibration::Solve(document.Marks, drawn);
}

bool CanPickPoints(const Document& document) {
  return (document.XAxisDrawn && document.YAxisDrawn) ||
         (document.Solved.XFromMarks() && document.Solved.YFromMarks());
}

int PointWalkLength(const DigitizerState& state) {
  // PointCount is widened to 64 bits so that INT32_MAX plus the point being added cannot overflow
  // before the clamp.
  const std::int64_t count = std::int64_t{state.PointCount} + (state.PointBeingAdded ? 1 : 0);
  return static_cast<int>(
      std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(state.PointTable.size())));
}

}  // namespace zelm
