#pragma once

// Icon and metafile files built by hand, for the tests and for the fuzz targets' seeds.

#include <cstdint>
#include <initializer_list>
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

/// A square drawn alone in its frame, in pixels at 96 per inch, the same drawing for both kinds
/// of metafile; the colour as 0x00RRGGBB.
struct SquareInFrame {
  int frameWidth = 96;
  int frameHeight = 48;
  int left = 56;
  int top = 8;
  int side = 16;
  std::uint32_t colour = 0x204080;
};

/// The square as a placeable Windows metafile of `unitsPerPixel` units a pixel whose bounding
/// box and window start at (originX, originY): the window set to the frame, a null pen, a solid
/// brush and one rectangle.
inline std::vector<std::uint8_t> SquareWmf(const SquareInFrame& d, int unitsPerPixel,
                                           int originX = 0, int originY = 0) {
  const auto x = [&](int pixels) {
    return static_cast<std::uint32_t>(originX + pixels * unitsPerPixel);
  };
  const auto y = [&](int pixels) {
    return static_cast<std::uint32_t>(originY + pixels * unitsPerPixel);
  };
  std::vector<std::uint8_t> records;
  const auto record = [&records](std::uint16_t function,
                                 std::initializer_list<std::uint32_t> words) {
    put32(records, static_cast<std::uint32_t>(3 + words.size()));  // size in 16-bit words
    put16(records, function);
    for (std::uint32_t word : words)
      put16(records, word & 0xFFFF);
  };
  const std::uint32_t red = d.colour >> 16 & 0xFF, green = d.colour >> 8 & 0xFF,
                      blue = d.colour & 0xFF;
  record(0x020B, {y(0), x(0)});                                       // SetWindowOrg(y, x)
  record(0x020C, {y(d.frameHeight) - y(0), x(d.frameWidth) - x(0)});  // SetWindowExt(y, x)
  record(0x02FA, {5, 0, 0, 0, 0});                 // CreatePenIndirect: null -> 0
  record(0x012D, {0});                             // SelectObject(0)
  record(0x02FC, {0, red | green << 8, blue, 0});  // CreateBrushIndirect: solid -> 1
  record(0x012D, {1});                             // SelectObject(1)
  record(0x041B, {y(d.top + d.side), x(d.left + d.side), y(d.top), x(d.left)});  // Rectangle
  record(0x0000, {});                                                            // EOF

  std::vector<std::uint8_t> out;
  put32(out, 0x9AC6CDD7);  // key
  put16(out, 0);           // handle
  for (std::uint32_t v : {x(0), y(0), x(d.frameWidth), y(d.frameHeight)})
    put16(out, v);  // bounding box: left, top, right, bottom
  put16(out, static_cast<std::uint32_t>(96 * unitsPerPixel));  // units per inch
  put32(out, 0);                                               // reserved
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2)
    sum ^= static_cast<std::uint16_t>(out[i] | out[i + 1] << 8);
  put16(out, sum);
  // The standard header: in memory, 9 words, version 0x300, the size in words, two objects, the
  // longest record (the pen's, 8 words), no parameters.
  put16(out, 1);
  put16(out, 9);
  put16(out, 0x300);
  put32(out, static_cast<std::uint32_t>(9 + records.size() / 2));
  put16(out, 2);
  put32(out, 8);
  put16(out, 0);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

/// The square as an enhanced metafile whose bounds and frame are the frame: a null pen, a solid
/// brush and one rectangle.
inline std::vector<std::uint8_t> SquareEmf(const SquareInFrame& d) {
  std::vector<std::uint8_t> records;
  std::uint32_t count = 0;
  const auto record = [&](std::uint32_t type, std::initializer_list<std::uint32_t> values) {
    put32(records, type);
    put32(records, static_cast<std::uint32_t>(8 + 4 * values.size()));
    for (std::uint32_t value : values)
      put32(records, value);
    ++count;
  };
  const std::uint32_t colourRef =
      (d.colour >> 16 & 0xFF) | (d.colour & 0xFF00) | (d.colour & 0xFF) << 16;
  const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  record(38, {1, 5, 0, 0, 0});       // CreatePen 1: null
  record(37, {1});                   // SelectObject 1
  record(39, {2, 0, colourRef, 0});  // CreateBrushIndirect 2: solid
  record(37, {2});                   // SelectObject 2
  record(43, {u(d.left), u(d.top), u(d.left + d.side), u(d.top + d.side)});  // Rectangle
  record(14, {0, 16, 20});                                                   // EOF

  std::vector<std::uint8_t> out;
  put32(out, 1);   // record type: header
  put32(out, 88);  // record size
  for (std::uint32_t v : {0u, 0u, u(d.frameWidth - 1), u(d.frameHeight - 1)})
    put32(out, v);  // bounds in device pixels, inclusive
  for (std::uint32_t v : {0u, 0u, u(d.frameWidth * 2540 / 96), u(d.frameHeight * 2540 / 96)})
    put32(out, v);         // frame in hundredths of a millimetre
  put32(out, 0x464D4520);  // " EMF"
  put32(out, 0x10000);     // version
  put32(out, static_cast<std::uint32_t>(88 + records.size()));
  put32(out, count + 1);  // records, the header's included
  put16(out, 3);          // handles
  put16(out, 0);          // reserved
  for (int i = 0; i < 3; ++i)
    put32(out, 0);   // description's length and offset, palette entries
  put32(out, 1920);  // the reference device in pixels, and in millimetres: 96 per inch
  put32(out, 1080);
  put32(out, 508);
  put32(out, 286);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

}  // namespace zelm::test
