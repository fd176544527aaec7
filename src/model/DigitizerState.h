#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/CoordinateList.h"
#include "model/DrawingSurface.h"
#include "model/calibration/Calibration.h"
#include "model/document/Axes.h"
#include "model/points/Curves.h"
#include "model/points/PointList.h"

namespace zelm {

/// The texts of the six scale fields as SET last applied them: XPix, XDiv, XUnit, then YPix,
/// YDiv, YUnit.
using ScaleFieldTexts = std::array<std::string, 6>;

/// The work on one picture, all positions in picture pixels: where the picture came from, the
/// axes, the scale rows as applied, the curves with their points, the colours and the two
/// switches. Every change the user makes is an edit of this value (see document/Edit.h).
/// Entries of PointTable from PointCount on are (0.0, 0.0) between user actions.
struct Document {
  std::string PictureFileName;  ///< the file every full redraw reloads; "" for a paste
  bool PicturePasted = false;
  double AxisTable[4][2] = {};  ///< [AxisRow][AxisColumn]
  bool XAxisDrawn = false;
  bool YAxisDrawn = false;
  double XDiv = 0.0;  ///< unit count of the X scale
  double YDiv = 0.0;
  double XPix = 0.0;  ///< pixel count of the X scale
  double YPix = 0.0;
  std::string XUnit;
  std::string YUnit;
  ScaleFieldTexts ScaleFields;
  Color PenColor = 0;                      ///< the axes' colour, and the points' with one curve
  Color FontColor = MakeColor(255, 0, 0);  ///< the labels' colour
  bool Stretch = false;                    ///< "Stretch image"
  bool Round = false;                      ///< "Round coordinates"
  /// The current curve's points.
  PointList PointTable;
  std::int32_t PointCount = 0;
  /// Every curve in order, at least one; the current one's points are PointTable's.
  std::vector<Curve> Curves{Curve{kFirstCurveName, 0, {}, true, {}}};
  int CurrentCurve = 0;
  /// The places whose values the user typed, and which axes are logarithmic.
  AxisMarks Marks;
  /// What the marks give, solved by SolveMarks from Marks and the drawn axes: not an edit of
  /// its own, it follows them.
  Calibration Solved;
};

/// Solves the marks again, with the drawn axes' directions for an axis whose marks do not give
/// its own: after every change of the marks or the axes.
void SolveMarks(Document& document);

/// Whether points may be picked: both axes drawn, or both taking their values from marks.
bool CanPickPoints(const Document& document);

/// Everything the digitizer knows between two user actions: the document and what the gestures
/// and the view add to it.
struct DigitizerState : Document {
  double ScaleX = 0.0;  ///< picture pixels per view pixel, horizontally
  double ScaleY = 0.0;  ///< picture pixels per view pixel, vertically
  double DownX = 0.0;   ///< the last press
  double UpX = 0.0;     ///< the last release
  double DownY = 0.0;
  double UpY = 0.0;
  /// "Unlimited points": the first curve takes more than 11 points. A preference of the user's,
  /// kept between runs, not part of the work.
  bool UnlimitedPoints = false;
  /// Where the next left click puts its point instead of its release, when the window snaps
  /// it onto a curve; the 10-pixel rule still reads the press and the release.
  std::optional<PicturePoint> SnappedPick;
  /// Set by Release only while it lists and draws the point it is adding at index PointCount,
  /// so that the point walk includes that index.
  bool PointBeingAdded = false;
};

/// Clears both axis flags and all eight axis values.
void ResetAxes(Document& state);

/// Empties the coordinate list and clears every entry of the point table; PointCount is the
/// caller's to reset.
void ClearPoints(Document& state, CoordinateList& list);

/// Removes the point at index (0 <= index < PointCount): the points behind it move down one
/// place and the entry that held the last point is cleared. Any other index changes nothing.
void DeletePoint(Document& state, int index);

/// ScaleX := pictureWidth / viewWidth, then ScaleY := pictureHeight / viewHeight. A failing
/// division throws zelm::Error and leaves that scale (and any after it) unchanged.
void SetScales(DigitizerState& state, int pictureWidth, int pictureHeight, int viewWidth,
               int viewHeight);

/// The number of table entries the point walk visits: indexes 0 to PointCount - 1, and
/// PointCount as well while a point is being added, never beyond the table. A coordinate of
/// 0.0 is an ordinary point.
int PointWalkLength(const DigitizerState& state);

/// The point walk shared by the coordinate list and the drawing: calls visit(index, point) for
/// each walked entry in index order, from the first given on.
template <typename Visit>
void WalkPoints(const DigitizerState& state, Visit&& visit, int first = 0) {
  const int length = PointWalkLength(state);
  for (int index = first < 0 ? 0 : first; index < length; ++index) {
    visit(index, state.PointTable[static_cast<std::size_t>(index)]);
  }
}

}  // namespace zelm
