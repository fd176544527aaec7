#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "picture/Bitmap.h"
#include "picture/PixelJournal.h"

// What the drawing surface's sources (lines, ellipses, labels) share: the wide integers that
// hold any position, and the pixel writer they all draw through. Kept inline, since the
// rasterisers write most pixels one span of one pixel at a time.

namespace zelm::raster {

// Positions arrive as 64-bit integers that may lie anywhere; differences and sums of two of
// them need 65 bits, products of two differences 128.
using Wide = __int128;
using UWide = unsigned __int128;
using Real = long double;  // 64-bit mantissa: every 64-bit position converts exactly

inline Wide absWide(Wide v) {
  return v < 0 ? -v : v;
}

// Clamps a real to a range that converts safely to an integer.
inline Wide toWide(Real v, std::int64_t low, std::int64_t high) {
  if (!(v >= low)) return low;  // also catches NaN
  if (v > high) return high;
  return static_cast<std::int64_t>(v);
}

// Writes pixel values into the rows of a bitmap in its own layout. Every span is clipped here,
// so the rasterisers may hand over any position. With a journal, the bytes of every span are
// kept in it before they are written.
class PixelTarget {
 public:
  explicit PixelTarget(Bitmap& bitmap, PixelJournal* journal = nullptr)
      : m_bitmap(bitmap), m_journal(journal) {
    switch (bitmap.bitsPerPixel()) {
      case 1:
      case 4:
      case 8:
      case 16:
      case 24:
      case 32:
        m_drawable = !bitmap.empty() && bitmap.pixels() != nullptr;
        break;
      default:
        m_drawable = false;
    }
  }

  bool drawable() const { return m_drawable; }
  bool touched() const { return m_touched; }
  std::int64_t width() const { return m_bitmap.width(); }
  std::int64_t height() const { return m_bitmap.height(); }

  /// Sets the pixels x0..x1 of row y, as far as they lie in the picture.
  void fillSpan(Wide y, Wide x0, Wide x1, std::uint32_t value) {
    if (y < 0 || y >= height()) return;
    x0 = std::max<Wide>(x0, 0);
    x1 = std::min<Wide>(x1, width() - 1);
    if (x0 > x1) return;
    m_touched = true;
    if (m_journal) {
      const auto bits = static_cast<std::size_t>(m_bitmap.bitsPerPixel());
      m_journal->Keep(m_bitmap, static_cast<std::int32_t>(y),
                      static_cast<std::size_t>(x0) * bits / 8,
                      (static_cast<std::size_t>(x1 + 1) * bits - 1) / 8);
    }
    fillRow(m_bitmap.row(static_cast<std::int32_t>(y)), static_cast<std::size_t>(x0),
            static_cast<std::size_t>(x1), value);
  }

 private:
  void fillRow(std::uint8_t* row, std::size_t x0, std::size_t x1, std::uint32_t value) {
    switch (m_bitmap.bitsPerPixel()) {
      case 1: {
        // Most significant bit first.
        std::size_t x = x0;
        for (; x <= x1 && x % 8 != 0; ++x)
          setBit(row, x, value);
        if (x + 7 <= x1) {
          const std::size_t bytes = (x1 + 1 - x) / 8;
          std::memset(row + x / 8, value ? 0xFF : 0x00, bytes);
          x += bytes * 8;
        }
        for (; x <= x1; ++x)
          setBit(row, x, value);
        break;
      }
      case 4: {
        // High nibble first.
        std::size_t x = x0;
        if (x % 2 != 0 && x <= x1) setNibble(row, x++, value);
        if (x + 1 <= x1) {
          const std::size_t bytes = (x1 + 1 - x) / 2;
          std::memset(row + x / 2, static_cast<int>((value << 4) | value), bytes);
          x += bytes * 2;
        }
        if (x <= x1) setNibble(row, x, value);
        break;
      }
      case 8:
        std::memset(row + x0, static_cast<int>(value), x1 - x0 + 1);
        break;
      case 16:
        for (std::size_t x = x0; x <= x1; ++x) {
          row[2 * x] = static_cast<std::uint8_t>(value);
          row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        break;
      case 24:
        for (std::size_t x = x0; x <= x1; ++x) {
          row[3 * x] = static_cast<std::uint8_t>(value);
          row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
        }
        break;
      case 32:
        for (std::size_t x = x0; x <= x1; ++x) {
          row[4 * x] = static_cast<std::uint8_t>(value);
          row[4 * x + 1] = static_cast<std::uint8_t>(value >> 8);
          row[4 * x + 2] = static_cast<std::uint8_t>(value >> 16);
          row[4 * x + 3] = static_cast<std::uint8_t>(value >> 24);
        }
        break;
    }
  }

  static void setBit(std::uint8_t* row, std::size_t x, std::uint32_t value) {
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    row[x / 8] = value ? row[x / 8] | bit : row[x / 8] & ~bit;
  }
  static void setNibble(std::uint8_t* row, std::size_t x, std::uint32_t value) {
    std::uint8_t& byte = row[x / 2];
    byte = x % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (value << 4))
                      : static_cast<std::uint8_t>((byte & 0xF0) | value);
  }

  Bitmap& m_bitmap;
  PixelJournal* m_journal;
  bool m_drawable = false;
  bool m_touched = false;
};

}  // namespace zelm::raster
