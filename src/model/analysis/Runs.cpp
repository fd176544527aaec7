/*
 * Splits a line's stroke shares into runs of positive shares, each with a share-weighted centre,
 * and caches the shares of picture lines so a trace can ask for them again cheaply. RunsIn scans a
 * clamped window and marks runs that touch a window edge lying inside the line; RunsOf scans the
 * whole line. LineShares holds one band of neighbouring columns and one row. Each grows to cover
 * from the least to the greatest position asked for, reading only the missing pixels, and is
 * dropped when another band or row is asked for.
 */
#include "model/analysis/Runs.h"

#include <algorithm>
#include <cstddef>

namespace zelm {

WindowRuns RunsIn(std::span<const float> shares, std::int32_t from, std::int32_t to) {
  WindowRuns found;
  const auto size = static_cast<std::int32_t>(shares.size());
  from = std::clamp(from, 0, size);
  to = std::clamp(to, from, size);
  for (std::int32_t i = from; i < to;) {
    if (shares[static_cast<std::size_t>(i)] <= 0.0f) {
      ++i;
      continue;
    }
    Run run;
    run.begin = i;
    double moment = 0.0;
    for (; i < to && shares[static_cast<std::size_t>(i)] > 0.0f; ++i) {
      const double share = shares[static_cast<std::size_t>(i)];
      run.weight += share;
      moment += share * i;
    }
    run.end = i;
    // Every run holds at least one share above 0, so its weight is positive and the division is
    // defined.
    run.centre = moment / run.weight;
    // A cut run's neighbours beyond the window may be unread, so its hidden flags stay false. For
    // example, with from = 5, a run beginning at 5 is cut.
    const bool cut = (run.begin == from && from > 0) || (run.end == to && to < size);
    if (!cut) {
      run.hiddenBefore = run.begin == 0 || shares[static_cast<std::size_t>(run.begin - 1)] < 0.0f;
      run.hiddenAfter = run.end == size || shares[static_cast<std::size_t>(run.end)] < 0.0f;
    }
    found.runs.push_back(run);
    found.cut.push_back(cut);
  }
  return found;
}

std::vector<Run> RunsOf(std::span<const float> shares) {
  return RunsIn(shares, 0, static_cast<std::int32_t>(shares.size())).runs;
}

LineShares::LineShares(const PixelSource& source, const StrokeShare& share)
    : m_source(source),
      m_share(share),
      m_width(std::max(source.width(), 0)),
      m_height(std::max(source.height(), 0)),
      m_bandWidth(std::clamp(m_width / 4, 1, 16)) {}

std::span<const float> LineShares::column(std::int32_t x) {
  return column(x, 0, m_height);
}

std::span<const float> LineShares::column(std::int32_t x, std::int32_t from, std::int32_t to) {
  // Rounds x down to its band, e.g. band width 16 and x = 37 give left 32. For a picture 40 wide,
  // that last band has only 8 columns.
  const std::int32_t left = x / m_bandWidth * m_bandWidth;
  const auto height = static_cast<std::size_t>(m_height);
  const std::int32_t columns = std::min(m_bandWidth, m_width - left);
  if (left != m_bandLeft) {
    // The buffer is sized for a full band even when the last band is narrower, and the new band's
    // held rows start empty.
    m_band.resize(static_cast<std::size_t>(m_bandWidth) * height);
    m_bandLeft = left;
    m_bandFrom = m_bandTo = 0;
  }
  from = std::clamp(from, 0, m_height);
  to = std::clamp(to, from, m_height);
  if (from < to) {
    m_colors.resize(static_cast<std::size_t>(columns));
    const auto readRows = [&](std::int32_t first, std::int32_t last) {
      for (std::int32_t y = first; y < last; ++y) {
        m_source.readRow(y, left, m_colors);
        for (std::int32_t i = 0; i < columns; ++i)
          m_band[static_cast<std::size_t>(i) * height + static_cast<std::size_t>(y)] =
              m_share.shareOrOther(m_colors[static_cast<std::size_t>(i)]);
      }
    };
    if (m_bandFrom >= m_bandTo) {
      readRows(from, to);
      m_bandFrom = from;
      m_bandTo = to;
    } else {
      // Only the rows missing on either side are read, and the held range then spans both. For
      // example, holding 10..20 and asked 30..40, rows 20..40 are read.
      if (from < m_bandFrom) readRows(from, m_bandFrom);
      if (to > m_bandTo) readRows(m_bandTo, to);
      m_bandFrom = std::min(m_bandFrom, from);
      m_bandTo = std::max(m_bandTo, to);
    }
  }
  return std::span<const float>(m_band).subspan(static_cast<std::size_t>(x - left) * height,
                                                height);
}

std::span<const float> LineShares::row(std::int32_t y) {
  return row(y, 0, m_width);
}

std::span<const float> LineShares::row(std::int32_t y, std::int32_t from, std::int32_t to) {
  // Moving to another row drops the columns read for the previous one.
  if (y != m_rowRead) {
    m_row.resize(static_cast<std::size_t>(m_width));
    m_rowRead = y;
    m_rowFrom = m_rowTo = 0;
  }
  from = std::clamp(from, 0, m_width);
  to = std::clamp(to, from, m_width);
  if (from < to) {
    const auto readColumns = [&](std::int32_t first, std::int32_t last) {
      if (first >= last) return;
      m_colors.resize(static_cast<std::size_t>(last - first));
      m_source.readRow(y, first, m_colors);
      for (std::int32_t x = first; x < last; ++x)
        m_row[static_cast<std::size_t>(x)] =
            m_share.shareOrOther(m_colors[static_cast<std::size_t>(x - first)]);
    };
    if (m_rowFrom >= m_rowTo) {
      readColumns(from, to);
      m_rowFrom = from;
      m_rowTo = to;
    } else {
      if (from < m_rowFrom) readColumns(from, m_rowFrom);
      if (to > m_rowTo) readColumns(m_rowTo, to);
      m_rowFrom = std::min(m_rowFrom, from);
      m_rowTo = std::max(m_rowTo, to);
    }
  }
  return m_row;
}

}  // namespace zelm
