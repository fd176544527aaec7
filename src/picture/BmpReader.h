#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/Bitmap.h"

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

}  // namespace zelm
