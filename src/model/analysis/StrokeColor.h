#pragma once

#include <optional>

#include "model/DrawingSurface.h"
#include "model/analysis/PixelSource.h"
#include "model/points/PointList.h"

namespace zelm {

/// How far, in RGB units (0..255 a channel), a pixel may lie from the colours between the
/// background and a stroke and still count as a mix of the two: enough for the noise of a
/// compressed picture, too little for a neighbouring curve of another hue.
inline constexpr double kDefaultColorTolerance = 64.0;

/// How much of the stroke colour a pixel holds against the background, from 0 to 1: the pixel
/// projected onto the line from the background to the stroke in RGB, clamped. An anti-aliased
/// edge pixel, a mix of the two, gets its share of coverage. A pixel farther from that line than
/// the tolerance (another curve's colour, or a mix with one) gets 0, and so does one within a
/// quarter of the tolerance of the background along the line (the background's own noise).
/// When stroke and background are one colour, every pixel gets 0.
class StrokeShare {
 public:
  StrokeShare(Color stroke, Color background, double tolerance = kDefaultColorTolerance);

  float operator()(Color pixel) const;
  /// The share, or kOtherColor for a pixel that holds none of the stroke and is not background
  /// either: another curve, a legend or text drawn over the stroke.
  float shareOrOther(Color pixel) const;
  static constexpr float kOtherColor = -1.0f;

  Color stroke() const { return m_stroke; }
  Color background() const { return m_background; }

 private:
  Color m_stroke, m_background;
  double m_dr = 0.0, m_dg = 0.0, m_db = 0.0;
  double m_lengthSquared = 0.0;
  double m_toleranceSquared = 0.0;
  double m_floor = 0.0;  ///< the smallest projection (share x length) that counts
};

/// The share of the stroke colour in a pixel, as StrokeShare gives it.
inline double ColorShare(Color pixel, Color stroke, Color background,
                         double tolerance = kDefaultColorTolerance) {
  return StrokeShare(stroke, background, tolerance)(pixel);
}

/// The picture's most common colour: counted over every pixel of a small picture, over an even,
/// fixed sample of at most 65536 pixels of a large one. White for an empty picture.
Color BackgroundColor(const PixelSource& source);

/// The colour of the stroke nearest the point within the radius (in picture pixels): the pixel
/// nearest the point that clearly differs from the background, then, among the pixels around it
/// that mix the same colour with the background, the mean of those nearest the most saturated one
/// (the stroke's core rather than an anti-aliased edge). Nothing when every pixel within the
/// radius is background.
std::optional<Color> StrokeColorNear(const PixelSource& source, PicturePoint at,
                                     double radiusPixels, Color background);

}  // namespace zelm
