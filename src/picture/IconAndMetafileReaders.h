#pragma once

#include <cstdint>
#include <span>

#include <QImage>

#include "picture/BmpReader.h"

namespace zelm {

/// The biggest image of an ICO file (a BMP-style or a PNG image), with its transparency, as a
/// 32-bit ARGB picture. Throws zelm::Error("Icon image is not valid"), also for an image whose
/// picture would take more than `maxPixelBytes`, or ("Stream read error").
QImage ReadIcon(std::span<const std::uint8_t> bytes, std::uint64_t maxPixelBytes = kMaxPixelBytes);

/// The kinds of metafile the loader knows.
enum class MetafileFormat { Windows, Enhanced };

/// A blank white picture of a metafile's size, which its header gives: the placeable header of
/// a Windows metafile (the bounding box in its own units per inch) or the frame of an enhanced
/// metafile (in hundredths of a millimetre), both at 96 pixels per inch. The records are not
/// drawn. Throws zelm::Error("Metafile is not valid"), also for a picture that would take more
/// than `maxPixelBytes`.
QImage ReadMetafile(std::span<const std::uint8_t> bytes, MetafileFormat format,
                    std::uint64_t maxPixelBytes = kMaxPixelBytes);

}  // namespace zelm
