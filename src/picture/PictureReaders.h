#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "picture/Bitmap.h"
#include "picture/BmpReader.h"
#include "picture/PictureKinds.h"

namespace zelm {

/// Throws zelm::Error("Bitmap image is too large") when a 24-bit picture of this size would take
/// more than kMaxPixelBytes; a side of 0 or less is not a picture and throws `notValid`.
void CheckPixelLimit(std::int64_t width, std::int64_t height, const char* notValid);

/// The image as a 24-bit bitmap, transparent pixels laid on white: a channel c of a pixel with
/// alpha a becomes (c * a + 255 * (255 - a) + 127) / 255. Throws "Bitmap image is too large".
void LayOnWhite(const QImage& image, Bitmap& into);

/// The raster kinds, each decoded into a 24-bit bitmap after its header has been checked
/// against the limit. Each throws zelm::Error("<kind> image is not valid") for a damaged file.
DecodedPicture ReadPng(std::span<const std::uint8_t> bytes, const ReadOptions& options);
DecodedPicture ReadJpeg(std::span<const std::uint8_t> bytes, const ReadOptions& options);
/// A kind Qt's image readers know ("gif", "tiff", "webp", "pbm", "pgm", "ppm"): the first frame
/// or page. A GIF whose first image's data ends before the image does is not valid.
DecodedPicture ReadWithQt(std::span<const std::uint8_t> bytes, const char* format,
                          const char* notValid);

/// The vector kinds, drawn once on white into a 24-bit bitmap.
/// An SVG drawing (or gzip-compressed SVGZ) at its own size, physical units at 96 per inch.
DecodedPicture ReadSvg(std::span<const std::uint8_t> bytes, const ReadOptions& options);
/// A page of a PDF document, chosen with options.choosePage.
DecodedPicture ReadPdf(std::span<const std::uint8_t> bytes, const ReadOptions& options);

/// A lossless PNG file of the bitmap (or of the image, when the bitmap is empty); no bytes when
/// both are empty.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap, const QImage& image);

}  // namespace zelm
