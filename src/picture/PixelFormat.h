#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zelm {

// How the pixels of a bitmap are laid out and what colour they stand for, written once for the
// bitmap, the window's image of it, the view's scaled image and the drawing surface. Everything
// here is inline: the view's loops call it per pixel.

/// The three colour masks of a 16- or 32-bit picture.
struct ColorMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  friend bool operator==(const ColorMasks&, const ColorMasks&) = default;
};

/// The masks of a 16-bit picture that gives none: 5 bits per channel, the top bit unused.
inline constexpr ColorMasks kMasks555{0x7C00, 0x03E0, 0x001F};
/// The common 16-bit masks with 6 bits of green.
inline constexpr ColorMasks kMasks565{0xF800, 0x07E0, 0x001F};
/// The masks of a 32-bit picture that gives none: bytes B, G, R and an unused fourth.
inline constexpr ColorMasks kMasks888{0x00FF0000, 0x0000FF00, 0x000000FF};

/// The masks that decode a picture of this depth without masks of its own: 5-5-5 at 16 bits,
/// 8-8-8 at 32 bits, none at the other depths.
constexpr ColorMasks DefaultMasks(int bitsPerPixel) {
  if (bitsPerPixel == 16) return kMasks555;
  if (bitsPerPixel == 32) return kMasks888;
  return {};
}

/// A channel's value of 0..maximum scaled to 0..255 as round(value * 255 / maximum).
constexpr std::uint32_t ScaledToByte(std::uint64_t value, std::uint64_t maximum) {
  return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
}

/// Where a mask's field lies in a pixel, and the largest value it holds; both 0 for an empty mask.
struct MaskField {
  int shift = 0;
  std::uint32_t maximum = 0;
};

constexpr MaskField FieldOf(std::uint32_t mask) {
  if (mask == 0) return {};
  const int shift = std::countr_zero(mask);
  return {shift, mask >> shift};
}

/// The bits of a pixel under a mask scaled to 0..255; 0 for an empty mask.
constexpr std::uint32_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const MaskField field = FieldOf(mask);
  return ScaledToByte((pixel & mask) >> field.shift, field.maximum);
}

/// The colour of a masked pixel as 0x00RRGGBB.
constexpr std::uint32_t MaskedRgb(std::uint32_t pixel, const ColorMasks& masks) {
  return MaskedChannel(pixel, masks.red) << 16 | MaskedChannel(pixel, masks.green) << 8 |
         MaskedChannel(pixel, masks.blue);
}

/// An 8-bit channel scaled to the range of a mask's field, rounded, and put in its place: the
/// value that MaskedChannel turns back into the nearest shade the field holds.
constexpr std::uint32_t ChannelUnderMask(std::uint32_t mask, std::uint8_t value) {
  if (mask == 0) return 0;
  const MaskField field = FieldOf(mask);
  const std::uint64_t scaled = (value * std::uint64_t{field.maximum} + 127) / 255;
  return static_cast<std::uint32_t>(scaled << field.shift) & mask;
}

/// The colour-table index of pixel x of a row of 1, 4 or 8 bits per pixel; the leftmost pixel
/// of a byte is in its most significant bits.
template <int Bits>
constexpr std::uint32_t IndexAt(const std::uint8_t* row, std::int64_t x) {
  static_assert(Bits == 1 || Bits == 4 || Bits == 8);
  if constexpr (Bits == 8) {
    return row[x];
  } else if constexpr (Bits == 4) {
    return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
  } else {
    return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  }
}

/// Pixel x of a row of 16 or 32 bits per pixel, a little-endian word.
template <int Bytes>
constexpr std::uint32_t PixelWordAt(const std::uint8_t* row, std::int64_t x) {
  static_assert(Bytes == 2 || Bytes == 4);
  const std::uint8_t* p = row + static_cast<std::size_t>(x) * Bytes;
  std::uint32_t pixel = p[0] | std::uint32_t{p[1]} << 8;
  if constexpr (Bytes == 4) pixel |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return pixel;
}

/// The colour of pixel x of a row whose pixels are bytes B, G, R (24 bits, Bytes = 3) or B, G, R
/// and an unused fourth (32 bits without masks, Bytes = 4), as 0x00RRGGBB.
template <int Bytes>
constexpr std::uint32_t BgrAt(const std::uint8_t* row, std::int64_t x) {
  static_assert(Bytes == 3 || Bytes == 4);
  const std::uint8_t* p = row + static_cast<std::size_t>(x) * Bytes;
  return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

/// The colour of a colour-table entry, 0x00RRGGBB with the file's reserved byte in the top byte,
/// as 0x00RRGGBB.
constexpr std::uint32_t EntryRgb(std::uint32_t entry) {
  return entry & 0x00FFFFFFu;
}

/// The colour of index `index` as 0x00RRGGBB: its table entry, or black for an index the table
/// does not have, as the system's own viewer shows it.
constexpr std::uint32_t TableRgb(std::span<const std::uint32_t> table, std::size_t index) {
  return index < table.size() ? EntryRgb(table[index]) : 0;
}

}  // namespace zelm
