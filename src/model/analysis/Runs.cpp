#include "model/analysis/Runs.h"

#include <algorithm>
#include <cstddef>

namespace zelm {

std::vector<Run> RunsOf(std::span<const float> shares) {
  std::vector<Run> runs;
  const auto size = static_cast<std::int32_t>(shares.size());
  for (std::int32_t i = 0; i < size;) {
    if (shares[static_cast<std::size_t>(i)] <= 0.0f) {
      ++i;
      continue;
    }
    Run run;
    run.begin = i;
    double moment = 0.0;
    for (; i < size && shares[static_cast<std::size_t>(i)] > 0.0f; ++i) {
      const double share = shares[static_cast<std::size_t>(i)];
      run.weight += share;
      moment += share * i;
    }
    run.end = i;
    run.centre = moment / run.weight;
    run.hiddenBefore = run.begin == 0 || shares[static_cast<std::size_t>(run.begin - 1)] < 0.0f;
    run.hiddenAfter = run.end == size || shares[static_cast<std::size_t>(run.end)] < 0.0f;
    runs.push_back(run);
  }
  return runs;
}

LineShares::LineShares(const PixelSource& source, const StrokeShare& share)
    : m_source(source),
      m_share(share),
      m_width(std::max(source.width(), 0)),
      m_height(std::max(source.height(), 0)),
      m_bandWidth(std::clamp(m_width / 4, 1, 16)) {}

std::span<const float> LineShares::column(std::int32_t x) {
  const std::int32_t left = x / m_bandWidth * m_bandWidth;
  const auto height = static_cast<std::size_t>(m_height);
  if (left != m_bandLeft) {
    const std::int32_t columns = std::min(m_bandWidth, m_width - left);
    m_band.resize(static_cast<std::size_t>(m_bandWidth) * height);
    m_colors.resize(static_cast<std::size_t>(columns));
    for (std::int32_t y = 0; y < m_height; ++y) {
      m_source.readRow(y, left, m_colors);
      for (std::int32_t i = 0; i < columns; ++i)
        m_band[static_cast<std::size_t>(i) * height + static_cast<std::size_t>(y)] =
            m_share.shareOrOther(m_colors[static_cast<std::size_t>(i)]);
    }
    m_bandLeft = left;
  }
  return std::span<const float>(m_band).subspan(static_cast<std::size_t>(x - left) * height,
                                                height);
}

std::span<const float> LineShares::row(std::int32_t y) {
  if (y != m_rowRead) {
    m_colors.resize(static_cast<std::size_t>(m_width));
    m_row.resize(static_cast<std::size_t>(m_width));
    m_source.readRow(y, 0, m_colors);
    for (std::size_t i = 0; i < m_row.size(); ++i)
      m_row[i] = m_share.shareOrOther(m_colors[i]);
    m_rowRead = y;
  }
  return m_row;
}

}  // namespace zelm
