#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/Bitmap.h"
#include "picture/ByteIo.h"

namespace zelm {

/// The most pixel memory a picture may take, padding included, unless a reader is given less.
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;

/// Reads a BMP file into the bitmap, keeping its depth, colour table, masks, header kind and row
/// order. A file of 0 bytes gives an empty 0 x 0 bitmap. Throws zelm::Error ("Cannot open file
/// %s", "Bitmap image is not valid", "Stream read error", "Bitmap image is too large" for a
/// picture of more than `maxPixelBytes`); `into` is left as it was when the file is refused. A
/// bitmap reloaded at the same size keeps its pixel memory.
void ReadBmpFile(const std::string& fileName, Bitmap& into,
                 std::uint64_t maxPixelBytes = kMaxPixelBytes);

/// The same rules on the bytes of a BMP file held in memory.
void ReadBmp(std::span<const std::uint8_t> bytes, Bitmap& into,
             std::uint64_t maxPixelBytes = kMaxPixelBytes);

/// The fields of a BMP information header: an OS/2 core header (12 bytes), or a Windows header
/// of 40 bytes or more, of which the 40 that every version starts with are read.
struct BmpInfoHeader {
  std::uint32_t size = 0;
  BmpHeaderKind kind = BmpHeaderKind::Windows;
  std::int32_t width = 0;
  std::int64_t height = 0;  // as stored: negative for top-down rows
  unsigned planes = 0;
  unsigned bitsPerPixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  BmpDetails details;
};

/// Reads the information header at the reader's position, leaving the reader behind the fields
/// it read (12 or 40 bytes on). Throws zelm::Error("Bitmap image is not valid") for a header size
/// of neither kind, ("Stream read error") when the bytes end before those fields.
BmpInfoHeader ReadBmpInfoHeader(ByteReader& reader);

/// Where the rows of a device-independent bitmap start when they follow its information header,
/// masks and colour table directly, as in an icon: counted from the start of the header.
std::uint64_t DibPixelOffset(const BmpInfoHeader& header);

/// Reads a device-independent bitmap held in memory without a file header, as an icon holds its
/// images: `header` is the information header read from the start of `dib` (its fields may be
/// corrected, as an icon's height is), then come the masks, the colour table and, right behind
/// them, the rows. The rules and errors of ReadBmp.
void ReadDib(std::span<const std::uint8_t> dib, const BmpInfoHeader& header, Bitmap& into,
             std::uint64_t maxPixelBytes = kMaxPixelBytes);

}  // namespace zelm
