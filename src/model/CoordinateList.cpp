#include "model/CoordinateList.h"

#include "model/DigitizerState.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"
#include "runtime/FloatOps.h"
#include "runtime/IntText.h"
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

}  // namespace

AxisUnits ConvertPoint(const DigitizerState& state, PicturePoint point) {
  const auto& axis = state.AxisTable;
  const double originX = axis[X1][YAxis];
  const double originY = axis[Y1][XAxis];
  const double u = ToUnits(CheckedSub(point.x, originX), state.XDiv, state.XPix);
  const double v = ToUnits(CheckedSub(originY, point.y), state.YDiv, state.YPix);
  return {u, v};
}

std::string FormatCoordinate(double value, bool rounded) {
  return rounded ? FormatTwoDecimals(value) : FormatGeneral(value);
}

void ListPoints(const DigitizerState& state, CoordinateList& list, bool rounded) {
  list.Clear();
  // Every line is made before the first is shown, so a point that cannot be converted leaves
  // the list empty rather than cut short.
  std::vector<std::string> lines;
  WalkPoints(state, [&](int index, PicturePoint point) {
    const AxisUnits units = ConvertPoint(state, point);
    lines.push_back("P" + IntToStr(index) + "=( " + FormatCoordinate(units.u, rounded) + " ; " +
                    FormatCoordinate(units.v, rounded) + " )");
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
