#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/Bitmap.h"

namespace zelm {

/// The BMP file of a bitmap in its own format: the 14-byte file header, the 40-byte Windows
/// header (or the 12-byte OS/2 header for a bitmap loaded in that form), the three masks when
/// the bitmap has them, the colour table at 8 bits per pixel or fewer, and the rows padded to 4
/// bytes in the bitmap's row order. An empty bitmap gives no bytes at all.
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap);

/// Writes EncodeBmp's bytes to the file through ReplaceFile (runtime/FileReplace.h), so a failed
/// save leaves the old file as it was. Throws zelm::Error("Cannot create file %s") or
/// ("Stream write error").
void WriteBmpFile(const Bitmap& bitmap, const std::string& fileName);

}  // namespace zelm
