#pragma once

#include <vector>

#include "model/DrawingSurface.h"
#include "model/analysis/PixelSource.h"
#include "model/points/Curves.h"
#include "model/points/PointList.h"

namespace zelm {

/// The curve (or the markers) a recorded search found, found again on another picture of the
/// same layout: traced with the search's tolerance and step (or found with its tolerance) in the
/// recorded stroke colour against the given background, starting where the search started. When
/// no pixel within the search's reach of the start holds that colour (at least half of it
/// against the background, as StrokeShare measures with the search's tolerance), the data differ
/// but the layout is the same: the curve crosses the picture's column through the start
/// elsewhere, and the search starts at the pixel of the colour in that column nearest the start.
/// Empty when neither finds anything.
std::vector<PicturePoint> RepeatSearch(const PixelSource& source, const CurveSearch& search,
                                       Color background);

}  // namespace zelm
