#include "picture/Canvas.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace zelm {
namespace {

std::uint32_t nearestTableEntry(const Bitmap& bitmap, Color color) {
  const auto& table = bitmap.colorTable();
  const std::size_t usable =
      std::min<std::size_t>(table.size(), std::size_t{1} << bitmap.bitsPerPixel());
  std::uint32_t best = 0;
  std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < usable; ++i) {
    const int dr = int((table[i] >> 16) & 0xFF) - RedOf(color);
    const int dg = int((table[i] >> 8) & 0xFF) - GreenOf(color);
    const int db = int(table[i] & 0xFF) - BlueOf(color);
    const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint32_t>(i);
    }
  }
  return best;
}

// An 8-bit channel scaled to the range of the mask's field and put in its place.
std::uint32_t quantise(std::uint32_t mask, std::uint8_t value) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t range = mask >> shift;
  const std::uint64_t field = (value * range + 127) / 255;
  return static_cast<std::uint32_t>(field << shift) & mask;
}

}  // namespace

std::uint32_t PixelValueFor(const Bitmap& bitmap, Color color) {
  switch (bitmap.bitsPerPixel()) {
    case 1:
    case 4:
    case 8:
      return nearestTableEntry(bitmap, color);
    case 16: {
      const ColorMasks masks = bitmap.effectiveMasks();
      return (quantise(masks.red, RedOf(color)) | quantise(masks.green, GreenOf(color)) |
              quantise(masks.blue, BlueOf(color))) &
             0xFFFF;
    }
    case 32:
      if (bitmap.hasMasks()) {
        const ColorMasks& masks = bitmap.masks();
        return quantise(masks.red, RedOf(color)) | quantise(masks.green, GreenOf(color)) |
               quantise(masks.blue, BlueOf(color));
      }
      [[fallthrough]];
    default:
      return std::uint32_t{RedOf(color)} << 16 | std::uint32_t{GreenOf(color)} << 8 | BlueOf(color);
  }
}

}  // namespace zelm
