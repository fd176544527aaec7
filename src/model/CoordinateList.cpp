#include "model/CoordinateList.h"

#include <cmath>

#include "model/DigitizerState.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"
#include "runtime/FloatOps.h"
#include "runtime/IntText.h"
#include "runtime/Messages.h"
#include "runtime/NumberText.h"

namespace zelm {

namespace {

// One axis: the picture-pixel distance from the origin times the unit count, divided by the
// pixel count, so that a point `pixels` away from the origin lists as `units`. A scale whose
// product is 0 fails as a division of the distance by that product.
double ToUnits(double distance, double units, double pixels) {
  const double product = CheckedMul(units, pixels);
  if (product == 0.0) return CheckedDiv(distance, product);
  return CheckedDiv(CheckedMul(distance, units), pixels);
}

// A value a calibration gave: a point where its map has no finite value fails as the scale
// rows' arithmetic fails.
double Checked(double value) {
  if (std::isnan(value)) throw Error(kInvalidOperationMessage);
  if (std::isinf(value)) throw Error(kOverflowMessage);
  return value;
}

}  // namespace

AxisUnits ConvertPoint(const DigitizerState& state, PicturePoint point) {
  const Calibration& marks = state.Solved;
  const AxisUnits marked =
      marks.XFromMarks() || marks.YFromMarks() ? marks.Values(point) : AxisUnits{0.0, 0.0};
  const auto& axis = state.AxisTable;
  const double originX = axis[X1][YAxis];
  const double originY = axis[Y1][XAxis];
  const double u = marks.XFromMarks()
                       ? Checked(marked.u)
                       : ToUnits(CheckedSub(point.x, originX), state.XDiv, state.XPix);
  const double v = marks.YFromMarks()
                       ? Checked(marked.v)
                       : ToUnits(CheckedSub(originY, point.y), state.YDiv, state.YPix);
  return {u, v};
}

std::string FormatCoordinate(double value, bool rounded) {
  return rounded ? FormatTwoDecimals(value) : FormatGeneral(value);
}

std::string PointLine(const DigitizerState& state, int index, PicturePoint point, bool rounded) {
  const AxisUnits units = ConvertPoint(state, point);
  return "P" + IntToStr(index) + "=( " + FormatCoordinate(units.u, rounded) + " ; " +
         FormatCoordinate(units.v, rounded) + " )";
}

void ListAddedPoint(const DigitizerState& state, CoordinateList& list, bool rounded) {
  const int count = state.PointCount;
  const bool walked = state.PointBeingAdded && PointWalkLength(state) == count + 1;
  if (!walked || list.Count() != count) {
    ListPoints(state, list, rounded);
    return;
  }
  std::string line;
  try {
    // The lines already shown must be the ones a rebuild would make: the first and the last are
    // made again to tell, which a change of scale, rounding or decimal separator would alter.
    const auto listedAlike = [&](int index) {
      return list.Line(index) ==
             PointLine(state, index, state.PointTable[static_cast<std::size_t>(index)], rounded);
    };
    if (count > 0) {
      if (!listedAlike(0) || !listedAlike(count - 1)) {
        ListPoints(state, list, rounded);
        return;
      }
    }
    line = PointLine(state, count, state.PointTable[static_cast<std::size_t>(count)], rounded);
  } catch (...) {
    // A point that cannot be converted leaves the list empty, as the rebuild would.
    ListPoints(state, list, rounded);
    return;
  }
  list.Append(line);
  list.SetSelectedIndex(count);
}

void ListPoints(const DigitizerState& state, CoordinateList& list, bool rounded) {
  list.Clear();
  // Every line is made before the first is shown, so a point that cannot be converted leaves
  // the list empty rather than cut short.
  std::vector<std::string> lines;
  WalkPoints(state, [&](int index, PicturePoint point) {
    lines.push_back(PointLine(state, index, point, rounded));
  });
  for (std::size_t index = 0; index < lines.size(); ++index) {
    list.Append(lines[index]);
    list.SetSelectedIndex(static_cast<int>(index));
  }
}

void WriteCoordinateFile(const CoordinateList& list, const std::string& fileName) {
  std::string bytes;
  for (const std::string& line : list.Lines()) {
    bytes += line;
    bytes += "\r\n";
  }
  ReplaceFile(fileName, std::string_view(bytes));
}

}  // namespace zelm
