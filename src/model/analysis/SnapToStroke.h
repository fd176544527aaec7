#pragma once

#include <optional>

#include "model/DrawingSurface.h"
#include "model/analysis/PixelSource.h"
#include "model/analysis/StrokeColor.h"
#include "model/points/PointList.h"

namespace zelm {

/// The largest radius SnapToStroke looks within, so that a snap reads a few thousand pixels at
/// most on any picture.
inline constexpr double kMostSnapRadius = 48.0;

/// The point of the centre line of the stroke nearest the click within the radius (at most
/// kMostSnapRadius), to a fraction of a pixel: the stroke's colour is the one StrokeColorNear
/// finds, its direction that of the stroke's pixels around the one nearest the click, its centre
/// the share-weighted centre of a strip two pixels wide across the stroke there, and the point
/// that centre slid along the stroke to the foot of the click. A dot or marker too round to have
/// a direction snaps to its centroid. Nothing when no stroke lies within the radius. Reads only
/// the pixels within the radius and 16 pixels more of the click.
std::optional<PicturePoint> SnapToStroke(const PixelSource& source, PicturePoint click,
                                         double radiusPixels, Color background,
                                         double tolerance = kDefaultColorTolerance);

}  // namespace zelm
