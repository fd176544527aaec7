#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/CoordinateList.h"
#include "model/DrawingSurface.h"

namespace zelm {

/// A position in picture pixels.
struct PicturePoint {
  double x = 0.0, y = 0.0;
};

/// The rows of AxisTable: start x, end x, start y, end y.
enum AxisRow { X1 = 0, X2 = 1, Y1 = 2, Y2 = 3 };
/// The columns of AxisTable: the X axis's values, then the Y axis's.
enum AxisColumn { XAxis = 0, YAxis = 1 };

/// The point table holds at most 11 points.
constexpr int kPointTableSize = 11;

/// Everything the digitizer knows between two user actions, all positions in picture pixels.
/// Entries of PointTable from PointCount on are (0.0, 0.0) between user actions; only while
/// Release adds a point is the new one at index PointCount, with PointBeingAdded set.
struct DigitizerState {
  double ScaleX = 0.0;  ///< picture pixels per view pixel, horizontally
  double ScaleY = 0.0;  ///< picture pixels per view pixel, vertically
  double DownX = 0.0;   ///< the last press
  double UpX = 0.0;     ///< the last release
  double DownY = 0.0;
  double UpY = 0.0;
  double AxisTable[4][2] = {};  ///< [AxisRow][AxisColumn]
  std::int32_t PointCount = 0;
  double XDiv = 0.0;  ///< unit count of the X scale
  double YDiv = 0.0;
  double XPix = 0.0;  ///< pixel count of the X scale
  double YPix = 0.0;
  bool XAxisDrawn = false;
  bool YAxisDrawn = false;
  std::string XUnit;
  std::string YUnit;
  Color PenColor = 0;
  std::array<PicturePoint, kPointTableSize> PointTable{};
  /// Set by Release only while it lists and draws the point it is adding at index PointCount,
  /// so that the point walk includes that index.
  bool PointBeingAdded = false;
};

/// Clears both axis flags and all eight axis values.
void ResetAxes(DigitizerState& state);

/// Empties the coordinate list and clears every entry of the point table; PointCount is the
/// caller's to reset.
void ClearPoints(DigitizerState& state, CoordinateList& list);

/// Removes the point at index (0 <= index < PointCount): the points behind it move down one
/// place and the entry that held the last point is cleared. Any other index changes nothing.
void DeletePoint(DigitizerState& state, int index);

/// ScaleX := pictureWidth / viewWidth, then ScaleY := pictureHeight / viewHeight. A failing
/// division throws zelm::Error and leaves that scale (and any after it) unchanged.
void SetScales(DigitizerState& state, int pictureWidth, int pictureHeight, int viewWidth,
               int viewHeight);

/// The number of table entries the point walk visits: indexes 0 to PointCount - 1, and
/// PointCount as well while a point is being added, never beyond the table. A coordinate of
/// 0.0 is an ordinary point.
int PointWalkLength(const DigitizerState& state);

/// The point walk shared by the coordinate list and the drawing: calls visit(index, point) for
/// each walked entry in index order.
template <typename Visit>
void WalkPoints(const DigitizerState& state, Visit&& visit) {
  const int length = PointWalkLength(state);
  for (int index = 0; index < length; ++index) {
    visit(index, state.PointTable[static_cast<std::size_t>(index)]);
  }
}

}  // namespace zelm
