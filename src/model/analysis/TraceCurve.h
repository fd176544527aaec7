#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/DrawingSurface.h"
#include "model/analysis/PixelSource.h"
#include "model/analysis/StrokeColor.h"
#include "model/points/PointList.h"

namespace zelm {

struct TraceSettings {
  /// How far a pixel's colour may lie from the mixes of stroke and background (StrokeShare).
  double tolerance = kDefaultColorTolerance;
  /// The distance between the points given, in picture pixels along the curve.
  double step = 10.0;
  /// The longest gap bridged (between dashes, under a curve of another colour or a legend box),
  /// as a fraction of the picture's width.
  double maxGapFraction = 0.05;
};

/// The curve drawn in the stroke colour through the start, as points every `step` pixels along
/// it in its order, from its left end (or, for a closed curve, from the start round to it
/// again): at least the two ends. Empty when no pixel within 5 pixels of the start holds the
/// stroke colour, or the stroke there is a single spot.
std::vector<PicturePoint> TraceCurve(const PixelSource& source, PicturePoint start, Color stroke,
                                     Color background, const TraceSettings& settings = {});

// The steps TraceCurve is made of.

/// The stroke's centre line from the stroke pixel nearest the start (within 5 pixels) to both of
/// its ends, in order from its left end: one point a column, each the share-weighted centre of
/// the column's run nearest the line's course, and one point a row where the stroke runs steeper
/// than a pixel a column or turns back. Gaps of up to `maxGap` lines are bridged along the
/// course; where another stroke of the colour crosses, the one that keeps the slope is followed.
/// Empty when no pixel near the start holds any share.
std::vector<PicturePoint> FollowStroke(const PixelSource& source, PicturePoint start,
                                       const StrokeShare& share, std::int32_t maxGap);

/// Points every `step` along the polyline, from its first point to its last, both included.
/// A step that is not above 0 keeps the polyline as it is.
std::vector<PicturePoint> ResampleAlong(std::span<const PicturePoint> line, double step);

}  // namespace zelm
