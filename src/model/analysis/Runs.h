#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/analysis/PixelSource.h"
#include "model/analysis/StrokeColor.h"

namespace zelm {

/// A run of neighbouring pixels along one line of the picture (a column or a row) that all hold
/// some of the stroke colour.
struct Run {
  std::int32_t begin = 0, end = 0;  ///< the pixels begin .. end - 1 along the line
  double centre = 0.0;              ///< their mean position weighted by share
  double weight = 0.0;              ///< the sum of their shares: the stroke's area in the line
  /// Whether the run begins (ends) at a pixel of another colour (StrokeShare::kOtherColor) or at
  /// the picture's edge: the stroke may go on hidden under it or past the picture.
  bool hiddenBefore = false, hiddenAfter = false;
  friend bool operator==(const Run&, const Run&) = default;
};

/// The runs of pixels with a share above 0 among a line's shares (StrokeShare::shareOrOther), in
/// order along the line.
std::vector<Run> RunsOf(std::span<const float> shares);

/// The stroke shares of whole columns and rows of a picture (StrokeShare::shareOrOther), read as
/// they are asked for. Columns
/// are read a band of neighbours at a time (rows are what the source gives), so that a trace
/// from column to column reads each row piece once per band. The band holds at most a quarter
/// of the picture's columns (and at most 16), so that its shares take at most a byte per picture
/// pixel once the picture is four columns wide.
class LineShares {
 public:
  LineShares(const PixelSource& source, const StrokeShare& share);

  std::int32_t width() const { return m_width; }
  std::int32_t height() const { return m_height; }
  /// The shares of column x, top to bottom; valid until the next call.
  std::span<const float> column(std::int32_t x);
  /// The shares of row y, left to right; valid until the next call.
  std::span<const float> row(std::int32_t y);

 private:
  const PixelSource& m_source;
  StrokeShare m_share;
  std::int32_t m_width, m_height;
  std::int32_t m_bandWidth;
  std::int32_t m_bandLeft = -1;
  std::int32_t m_rowRead = -1;
  std::vector<float> m_band;  ///< the band's columns one after the other
  std::vector<float> m_row;
  std::vector<Color> m_colors;
};

}  // namespace zelm
