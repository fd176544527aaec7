/*
 * Turns a colour into the raw value a bitmap stores. Palette depths take the index of the nearest
 * table entry. 16-bit and masked 32-bit formats pack the channels under the colour masks, and the
 * other depths pack 0x00RRGGBB.
 */
#include "picture/Canvas.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "picture/PixelFormat.h"

namespace zelm {
namespace {

std::uint32_t nearestTableEntry(const Bitmap& bitmap, Color color) {
  const auto& table = bitmap.colorTable();
  // Only entries the depth can address count; at 4 bits, only the first 16 entries of a 256-entry
  // table are searched.
  const std::size_t usable =
      std::min<std::size_t>(table.size(), std::size_t{1} << bitmap.bitsPerPixel());
  std::uint32_t best = 0;
  std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i < usable; ++i) {
    const int dr = int((table[i] >> 16) & 0xFF) - RedOf(color);
    const int dg = int((table[i] >> 8) & 0xFF) - GreenOf(color);
    const int db = int(table[i] & 0xFF) - BlueOf(color);
    const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
    // The strict comparison keeps the first of equally near entries, and an empty table leaves 0.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint32_t>(i);
    }
  }
  return best;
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
      // The mask to 16 bits keeps the value within the pixel's two bytes.
      return (ChannelUnderMask(masks.red, RedOf(color)) |
              ChannelUnderMask(masks.green, GreenOf(color)) |
              ChannelUnderMask(masks.blue, BlueOf(color))) &
             0xFFFF;
    }
    case 32:
      if (bitmap.hasMasks()) {
        const ColorMasks& masks = bitmap.masks();
        return ChannelUnderMask(masks.red, RedOf(color)) |
               ChannelUnderMask(masks.green, GreenOf(color)) |
               ChannelUnderMask(masks.blue, BlueOf(color));
      }
      // At 32 bits without masks, the channels are packed as at 24 bits.
      [[fallthrough]];
    default:
      return std::uint32_t{RedOf(color)} << 16 | std::uint32_t{GreenOf(color)} << 8 | BlueOf(color);
  }
}

}  // namespace zelm
