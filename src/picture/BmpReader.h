#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "picture/Bitmap.h"

namespace zelm {

/// Reads a BMP file into the bitmap, keeping its depth, colour table, masks, header kind and row
/// order. A file of 0 bytes gives an empty 0 x 0 bitmap. Throws zelm::Error ("Cannot open file
/// %s", "Bitmap image is not valid", "Stream read error", "Bitmap image is too large"); `into`
/// is left as it was when the file is refused. A bitmap reloaded at the same size keeps its pixel
/// memory.
void ReadBmpFile(const std::string& fileName, Bitmap& into);

/// The same rules on the bytes of a BMP file held in memory.
void ReadBmp(std::span<const std::uint8_t> bytes, Bitmap& into);

}  // namespace zelm
