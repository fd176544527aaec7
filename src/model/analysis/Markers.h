#pragma once

#include <vector>

#include "model/DrawingSurface.h"
#include "model/analysis/PixelSource.h"
#include "model/analysis/StrokeColor.h"
#include "model/points/PointList.h"

namespace zelm {

struct MarkerSettings {
  /// How far a pixel's colour may lie from the mixes of stroke and background (StrokeShare).
  double tolerance = kDefaultColorTolerance;
  /// How far from the point the first marker may lie, in picture pixels.
  double searchRadius = 10.0;
  /// The smallest and largest area of another marker, as a multiple of the first's.
  double smallestArea = 0.5;
  double largestArea = 2.0;
  /// The most markers one blob of touching markers is split into.
  int mostTouching = 8;
};

/// The scatter symbols drawn in the stroke colour like the one nearest the point: each blob of
/// the colour whose area lies within the settings' factors of that marker's and whose size fits
/// one marker, at its share-weighted centroid (to a fraction of a pixel); and a blob of k
/// touching markers (its area about k times the marker's, its size within k markers'), split
/// into k by its pixels. Ordered from left to right. Empty when no pixel of the colour lies
/// within the search radius, or the blob there is larger than a marker can be (129 pixels).
std::vector<PicturePoint> FindMarkers(const PixelSource& source, PicturePoint near, Color stroke,
                                      Color background, const MarkerSettings& settings = {});

}  // namespace zelm
