#include "picture/PixelJournal.h"

#include <algorithm>
#include <cstring>

#include "picture/Bitmap.h"

namespace zelm {

void PixelJournal::Keep(const Bitmap& bitmap, std::int32_t row, std::size_t first,
                        std::size_t last) {
  const std::uint8_t* bytes = bitmap.row(row);
  // A point's shapes touch a few dozen rows: the runs are searched from the latest.
  const auto run = std::find_if(m_runs.rbegin(), m_runs.rend(),
                                [row](const Run& kept) { return kept.row == row; });
  if (run == m_runs.rend()) {
    m_runs.push_back(Run{row, first, std::vector<std::uint8_t>(bytes + first, bytes + last + 1)});
    m_size += last + 1 - first;
    return;
  }
  // Bytes outside the run have not been written since it was kept, so they are still the old
  // ones: the run grows over them.
  const std::size_t end = run->first + run->bytes.size();
  if (first < run->first) {
    run->bytes.insert(run->bytes.begin(), bytes + first, bytes + run->first);
    m_size += run->first - first;
    run->first = first;
  }
  if (last + 1 > end) {
    run->bytes.insert(run->bytes.end(), bytes + end, bytes + last + 1);
    m_size += last + 1 - end;
  }
}

void PixelJournal::Restore(Bitmap& bitmap) const {
  // The latest first, though runs never overlap: each row has one.
  for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run)
    std::memcpy(bitmap.row(run->row) + run->first, run->bytes.data(), run->bytes.size());
}

}  // namespace zelm
