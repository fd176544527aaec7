#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/DrawingSurface.h"
#include "model/points/PointList.h"

namespace zelm {

struct Document;

/// How a curve was found by its colour, kept with it so that the same search can run again on
/// another picture of the same layout: what was asked for, where, in picture pixels.
struct CurveSearch {
  enum class Kind : std::uint8_t { Curve, Markers };
  Kind What = Kind::Curve;
  /// Where the search started: where the view's menu opened.
  PicturePoint Start;
  /// How far from the start the stroke was looked for, in picture pixels.
  double Reach = 0.0;
  /// The stroke's colour, and the picture's background it was told from.
  Color Stroke = 0;
  Color Background = 0;
  /// The colour tolerance and, for a curve, the distance between its points.
  double Tolerance = 0.0;
  double Step = 0.0;
  friend bool operator==(const CurveSearch&, const CurveSearch&) = default;
};

/// One curve of the work: its name, the colour its points are drawn in once there is more than
/// one curve, whether it is the first curve's list of at most 11 points, and its points. While a
/// curve is the current one its points are the document's PointTable and PointCount, and Points
/// here is empty.
struct Curve {
  std::string Name;
  Color PenColor = 0;
  std::vector<PicturePoint> Points;
  bool Limited = false;
  /// Set for a curve found by its colour.
  std::optional<CurveSearch> FoundBy;
  friend bool operator==(const Curve&, const Curve&) = default;
};

/// The first curve's name, the one every picture starts with.
inline constexpr const char* kFirstCurveName = "Curve 1";

/// The points of a curve, the current one's read from the point table.
std::span<const PicturePoint> CurvePoints(const Document& document, int curve);

/// The colour a curve's points are drawn in: with one curve the pen colour, as the axes; with
/// more, the curve's own.
Color CurveDrawColor(const Document& document, int curve);

/// Whether the current curve takes no further point: the first curve holds at most 11 points
/// unless the limit is lifted (also once it is no longer the first in the list), and no curve
/// grows past what a list can hold.
bool PointListIsFull(const Document& document, bool unlimitedPoints);

/// The name New curve offers: "Curve <n>", n one more than the curves there are, or the first
/// after it that no curve has.
std::string NextCurveName(const Document& document);

/// A colour of the colour-blind-safe palette that no curve (and not the axes) has yet; once all
/// are taken, the one the fewest curves have.
Color NextCurveColor(const Document& document);

/// The palette's colour nearest the wanted one that no curve has yet (NextCurveColor once every
/// one is taken): a curve found by its colour looks like it where the palette allows.
Color NextCurveColorLike(const Document& document, Color wanted);

/// Adds a curve behind the others and makes it the current one.
void AddCurve(Document& document, const std::string& name, Color color);

/// Makes the curve the current one; an index out of range changes nothing.
void ChooseCurve(Document& document, int curve);

/// Moves the current curve's points from its Curve into the point table, which held nothing of
/// worth: what making a curve current ends with.
void TakeCurrentPoints(Document& document);

/// Removes the curve with its points; the one before it (or the new first) becomes current. The
/// last curve is never removed.
void RemoveCurve(Document& document, int curve);

}  // namespace zelm
