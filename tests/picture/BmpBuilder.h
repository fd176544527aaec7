#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture/Bitmap.h"

namespace zelm::test {

/// The fields of a BMP file to build by hand. The defaults give a valid 4 x 2 picture at 8 bits
/// per pixel with a 4-entry table, laid out exactly as the writer lays out its files.
struct BmpFields {
  std::string magic = "BM";
  std::uint32_t headerSize = 40;  // 12: OS/2 core header; 40 and more: Windows header
  std::int32_t width = 4;
  std::int32_t height = 2;  // negative: top-down rows
  std::uint16_t planes = 1;
  std::uint16_t bitsPerPixel = 8;
  std::uint32_t compression = 0;           // 0 none, 1 RLE8, 2 RLE4, 3 three colour masks
  std::optional<std::uint32_t> sizeImage;  // default: the bytes of `pixels`
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::optional<std::uint32_t> colorsUsed;  // default: the entries of `table`
  std::uint32_t colorsImportant = 0;
  // Written behind a header shorter than 52 bytes, else at bytes 40 to 51 of the header.
  std::optional<ColorMasks> masks;
  std::vector<std::uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0x00RRGGBB
  std::size_t gap = 0;                       // bytes between the colour table and the pixels
  std::optional<std::uint32_t> pixelOffset;  // default: where the pixels really start
  std::optional<std::uint32_t> fileSize;     // bfSize; default: the real size
  std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 3, 2, 1, 0};  // rows as stored in the file
};

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline std::vector<std::uint8_t> BuildBmp(const BmpFields& f) {
  const bool core = f.headerSize == 12;
  const bool masksInside = f.masks && f.headerSize >= 52;
  const std::size_t entrySize = core ? 3 : 4;
  const std::size_t pixelStart =
      14 + f.headerSize + (f.masks && !masksInside ? 12 : 0) + f.table.size() * entrySize + f.gap;
  const std::size_t total = pixelStart + f.pixels.size();

  std::vector<std::uint8_t> out;
  // File header: magic, file size, two reserved words, offset of the pixels.
  out.insert(out.end(), f.magic.begin(), f.magic.end());
  put32(out, f.fileSize.value_or(static_cast<std::uint32_t>(total)));
  put32(out, 0);
  put32(out, f.pixelOffset.value_or(static_cast<std::uint32_t>(pixelStart)));
  const std::size_t headerStart = out.size();
  put32(out, f.headerSize);
  if (core) {
    put16(out, static_cast<std::uint32_t>(f.width));   // bcWidth, unsigned 16 bits
    put16(out, static_cast<std::uint32_t>(f.height));  // bcHeight
    put16(out, f.planes);
    put16(out, f.bitsPerPixel);
  } else {
    put32(out, static_cast<std::uint32_t>(f.width));
    put32(out, static_cast<std::uint32_t>(f.height));
    put16(out, f.planes);
    put16(out, f.bitsPerPixel);
    put32(out, f.compression);
    put32(out, f.sizeImage.value_or(static_cast<std::uint32_t>(f.pixels.size())));
    put32(out, static_cast<std::uint32_t>(f.xPelsPerMeter));
    put32(out, static_cast<std::uint32_t>(f.yPelsPerMeter));
    put32(out, f.colorsUsed.value_or(static_cast<std::uint32_t>(f.table.size())));
    put32(out, f.colorsImportant);
    if (masksInside) {
      put32(out, f.masks->red);
      put32(out, f.masks->green);
      put32(out, f.masks->blue);
    }
    // The rest of a longer header (alpha mask, colour space, profile) stays zero; a header
    // size that lies about a huge header gets no more bytes.
    if (f.headerSize <= 4096) out.resize(std::max(out.size(), headerStart + f.headerSize));
    if (f.masks && !masksInside) {
      put32(out, f.masks->red);
      put32(out, f.masks->green);
      put32(out, f.masks->blue);
    }
  }
  for (const std::uint32_t e : f.table) {
    if (core) {
      out.push_back(static_cast<std::uint8_t>(e));  // blue, green, red
      out.push_back(static_cast<std::uint8_t>(e >> 8));
      out.push_back(static_cast<std::uint8_t>(e >> 16));
    } else {
      put32(out, e);  // blue, green, red, reserved
    }
  }
  out.insert(out.end(), f.gap, 0xEE);
  out.insert(out.end(), f.pixels.begin(), f.pixels.end());
  return out;
}

/// A colour table of n entries, a ramp of distinct colours, each with `reserved` in its fourth
/// byte.
inline std::vector<std::uint32_t> Ramp(std::uint32_t n, std::uint32_t reserved = 0) {
  std::vector<std::uint32_t> table;
  for (std::uint32_t i = 0; i < n; ++i)
    table.push_back(reserved << 24 | (i * 0x030507 & 0xFFFFFF));
  return table;
}

/// A picture of the given form whose rows, padding included, are a deterministic pattern.
inline BmpFields Pattern(std::uint32_t headerSize, std::uint16_t bits, std::int32_t width,
                         std::int32_t height, std::vector<std::uint32_t> table) {
  BmpFields f;
  f.headerSize = headerSize;
  f.bitsPerPixel = bits;
  f.width = width;
  f.height = height;
  f.table = std::move(table);
  if (headerSize == 12) f.colorsUsed.reset();
  const std::uint64_t size =
      Bitmap::strideFor(width, bits) * static_cast<std::uint64_t>(std::abs(height));
  f.pixels.clear();
  for (std::uint64_t i = 0; i < size; ++i)
    f.pixels.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  return f;
}

}  // namespace zelm::test
