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

/// The runs among the pixels from .. to - 1 of a line's shares, placed along the whole line as
/// RunsOf places them; `cut` tells whether one of them reaches `from` (above 0) or `to` (below
/// the line's end), so that it may go on past them.
struct WindowRuns {
  std::vector<Run> runs;
  std::vector<bool> cut;
};
WindowRuns RunsIn(std::span<const float> shares, std::int32_t from, std::int32_t to);

/// The stroke shares of columns and rows of a picture (StrokeShare::shareOrOther), whole or the
/// window of them asked for, read as they are asked for and each pixel once while its line (its
/// band of columns) is held. Columns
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
  /// Column x's shares as column(x) gives them, of which only rows from .. to - 1 are sure to
  /// be read: the rest may be left out.
  std::span<const float> column(std::int32_t x, std::int32_t from, std::int32_t to);
  /// Row y's shares as row(y) gives them, of which only columns from .. to - 1 are sure to be
  /// read.
  std::span<const float> row(std::int32_t y, std::int32_t from, std::int32_t to);

 private:
  const PixelSource& m_source;
  StrokeShare m_share;
  std::int32_t m_width, m_height;
  std::int32_t m_bandWidth;
  std::int32_t m_bandLeft = -1;
  std::int32_t m_bandFrom = 0, m_bandTo = 0;  ///< the rows of the band read so far
  std::int32_t m_rowRead = -1;
  std::int32_t m_rowFrom = 0, m_rowTo = 0;  ///< the columns of the row read so far
  std::vector<float> m_band;                ///< the band's columns one after the other
  std::vector<float> m_row;
  std::vector<Color> m_colors;
};

}  // namespace zelm
