#pragma once

// Icon and metafile files built by hand, for the tests and for the fuzz targets' seeds.

#include <cstdint>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "BmpBuilder.h"
#include "picture/Bitmap.h"

namespace zelm::test {

/// An icon directory with one entry per image, each image's bytes behind the directory.
inline std::vector<std::uint8_t> BuildIco(
    const std::vector<std::pair<int, std::vector<std::uint8_t>>>& images, std::uint16_t type = 1) {
  std::vector<std::uint8_t> out;
  put16(out, 0);     // reserved
  put16(out, type);  // 1: icon
  put16(out, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& [side, data] : images) {
    out.push_back(static_cast<std::uint8_t>(side));  // width, 0 for 256
    out.push_back(static_cast<std::uint8_t>(side));  // height
    out.push_back(0);                                // colour count
    out.push_back(0);                                // reserved
    put16(out, 1);                                   // planes
    put16(out, 32);                                  // bits per pixel
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& image : images)
    out.insert(out.end(), image.second.begin(), image.second.end());
  return out;
}

/// A BMP-style 4-bit icon image of side x side: index 1 (red) everywhere, and the mask making
/// the left column transparent.
inline std::vector<std::uint8_t> FourBitDib(int side) {
  std::vector<std::uint8_t> out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(side));
  put32(out, static_cast<std::uint32_t>(2 * side));  // colour rows and mask rows
  put16(out, 1);
  put16(out, 4);
  for (int i = 0; i < 6; ++i)
    put32(out, 0);  // compression .. important colours
  for (int i = 0; i < 16; ++i)
    put32(out, i == 1 ? 0xFF0000 : 0);
  const auto colourStride = Bitmap::strideFor(side, 4);
  const auto maskStride = Bitmap::strideFor(side, 1);
  for (int y = 0; y < side; ++y)
    for (std::uint64_t i = 0; i < colourStride; ++i)
      out.push_back(0x11);
  for (int y = 0; y < side; ++y)
    for (std::uint64_t i = 0; i < maskStride; ++i)
      out.push_back(i == 0 ? 0x80 : 0);
  return out;
}

inline std::vector<std::uint8_t> PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

inline std::vector<std::uint8_t> PlaceableWmf(std::int16_t right, std::int16_t bottom,
                                              std::uint16_t inch, bool goodChecksum = true) {
  std::vector<std::uint8_t> out;
  put32(out, 0x9AC6CDD7);  // key
  put16(out, 0);           // handle
  put16(out, 0);           // bounding box: left, top, right, bottom
  put16(out, 0);
  put16(out, static_cast<std::uint16_t>(right));
  put16(out, static_cast<std::uint16_t>(bottom));
  put16(out, inch);  // units per inch
  put32(out, 0);     // reserved
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2)
    sum ^= static_cast<std::uint16_t>(out[i] | out[i + 1] << 8);
  put16(out, goodChecksum ? sum : sum ^ 1);
  // The standard header: type 1 (in memory), 9 words, version 0x300, then sizes.
  put16(out, 1);
  put16(out, 9);
  put16(out, 0x300);
  for (int i = 0; i < 6; ++i)
    put16(out, 0);
  return out;
}

inline std::vector<std::uint8_t> Emf(std::int32_t frameRight, std::int32_t frameBottom,
                                     std::uint32_t signature = 0x464D4520) {
  std::vector<std::uint8_t> out;
  put32(out, 1);   // record type: header
  put32(out, 88);  // record size
  for (int i = 0; i < 4; ++i)
    put32(out, 0);  // bounds
  put32(out, 0);    // frame: left, top, right, bottom
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(frameRight));
  put32(out, static_cast<std::uint32_t>(frameBottom));
  put32(out, signature);
  while (out.size() < 88)
    out.push_back(0);
  return out;
}

}  // namespace zelm::test
