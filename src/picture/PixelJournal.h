#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelm {

class Bitmap;

/// The bytes a drawing is about to change, kept row by row before they change, so that the
/// drawing can be taken back exactly: Restore puts every kept byte back. Each row keeps one run
/// of bytes, widened as later writes reach past it; bytes the drawing never changed are kept as
/// they are, so putting them back changes nothing.
class PixelJournal {
 public:
  /// Keeps the bytes first..last of the row unless they are kept already.
  void Keep(const Bitmap& bitmap, std::int32_t row, std::size_t first, std::size_t last);
  /// Writes the kept bytes back into the bitmap, which must be the one they were kept from.
  void Restore(Bitmap& bitmap) const;
  /// The bytes kept.
  std::size_t size() const { return m_size; }
  bool empty() const { return m_runs.empty(); }

 private:
  struct Run {
    std::int32_t row;
    std::size_t first;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Run> m_runs;
  std::size_t m_size = 0;
};

}  // namespace zelm
