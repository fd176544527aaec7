#include "picture/IconAndMetafileReaders.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <QBuffer>
#include <QImageReader>

#include "picture/Bitmap.h"
#include "picture/BmpReader.h"
#include "picture/ByteIo.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

// No icon image is wider or taller: the directory itself counts up to 256 pixels, and a bigger
// embedded image would only be a way to ask for a giant picture.
constexpr std::int64_t kMaxIconSide = 4096;
constexpr double kPixelsPerInch = 96.0;

[[noreturn]] void invalidIcon() {
  throw Error(kIconNotValid);
}
[[noreturn]] void invalidMetafile() {
  throw Error(kMetafileNotValid);
}
[[noreturn]] void readError() {
  throw Error(kStreamReadError);
}

struct IconEntry {
  std::int64_t area = 0;
  unsigned bits = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

/// The directory entry of the biggest image, the one with the most colours among equals.
IconEntry chooseEntry(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes);
  const std::uint16_t reserved = r.readU16();
  const std::uint16_t type = r.readU16();
  const std::uint16_t count = r.readU16();
  if (reserved != 0 || type != 1 || count == 0) invalidIcon();
  IconEntry best;
  for (std::uint16_t i = 0; i < count; ++i) {
    // A width or height byte of 0 stands for 256 pixels.
    const unsigned width = r.readU8();
    const unsigned height = r.readU8();
    r.skip(4);  // the colour count, a reserved byte and the planes
    const unsigned bits = r.readU16();
    const std::uint32_t size = r.readU32();
    const std::uint32_t offset = r.readU32();
    IconEntry entry{(width ? width : 256) * std::int64_t{height ? height : 256}, bits, offset,
                    size};
    if (i == 0 || entry.area > best.area || (entry.area == best.area && entry.bits > best.bits))
      best = entry;
  }
  if (best.offset + best.size > bytes.size()) readError();
  return best;
}

/// Whether an ARGB picture of this size may be made: no side beyond an icon's, and no more
/// memory than the reader was given.
bool iconFits(std::int64_t width, std::int64_t height, std::uint64_t maxPixelBytes) {
  return width > 0 && height > 0 && width <= kMaxIconSide && height <= kMaxIconSide &&
         static_cast<std::uint64_t>(width * height) * 4 <= maxPixelBytes;
}

QImage decodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixelBytes) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The size comes from the PNG header, before a single pixel is decoded.
  QImageReader reader(&buffer, "PNG");
  const QSize size = reader.size();
  if (!iconFits(size.width(), size.height(), maxPixelBytes)) invalidIcon();
  QImage image;
  if (!reader.read(&image) || image.size() != size) invalidIcon();
  return image.convertToFormat(QImage::Format_ARGB32);
}

/// A BMP-style icon image: an information header whose height counts both the colour image and
/// the 1-bit transparency mask behind it, the colour table, the colour rows, the mask rows.
QImage decodeDib(std::span<const std::uint8_t> data, std::uint64_t maxPixelBytes) {
  // A read of the BMP reader's that runs out of bytes stays a read error, and a picture too
  // large stays too large; any other refusal is the icon's.
  const auto asIconImage = [](auto&& step) {
    try {
      return step();
    } catch (const Error& e) {
      if (e.message() == kStreamReadError || e.message() == kBitmapTooLarge) throw;
      invalidIcon();
    }
  };
  ByteReader r(data);
  if (!r.has(16)) readError();
  BmpInfoHeader header = asIconImage([&r] { return ReadBmpInfoHeader(r); });
  const std::int64_t width = header.width;
  const std::int64_t height = header.height / 2;
  const unsigned bits = header.bitsPerPixel;
  const std::uint32_t compression = header.compression;
  if (!iconFits(width, height, maxPixelBytes)) invalidIcon();

  // The colour image read as a BMP picture of its own, the height halved.
  const std::uint64_t colourStart = DibPixelOffset(header);
  if (colourStart > data.size()) readError();
  header.height = height;
  Bitmap colours;
  asIconImage([&] { ReadDib(data, header, colours, maxPixelBytes); });

  // The mask follows uncompressed colour rows; a set bit is a transparent pixel. Without it (or
  // with an alpha channel in 32-bit images) the alpha decides.
  const std::uint64_t maskStride = Bitmap::strideFor(width, 1);
  const std::uint64_t maskStart = colourStart + colours.pixelBytes();
  const bool hasMask = (compression == 0 || compression == 3) &&
                       maskStart + maskStride * static_cast<std::uint64_t>(height) <= data.size();
  bool hasAlpha = false;
  if (bits == 32 && !colours.hasMasks()) {
    for (std::int32_t y = 0; y < colours.height() && !hasAlpha; ++y)
      for (std::int32_t x = 0; x < colours.width() && !hasAlpha; ++x)
        hasAlpha = colours.row(y)[x * 4 + 3] != 0;
  }
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  // Its size fits: only memory can be missing.
  if (image.isNull()) throw std::bad_alloc();
  for (std::int32_t y = 0; y < colours.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint8_t* mask =
        hasMask ? data.data() + maskStart +
                      maskStride * static_cast<std::uint64_t>(colours.height() - 1 - y)
                : nullptr;
    for (std::int32_t x = 0; x < colours.width(); ++x) {
      unsigned alpha = 255;
      if (hasAlpha)
        alpha = colours.row(y)[x * 4 + 3];
      else if (hasMask && IndexAt<1>(mask, x) != 0)
        alpha = 0;
      out[x] = alpha << 24 | colours.rgbAt(x, y);
    }
  }
  return image;
}

/// A blank metafile picture may take as much memory as the largest bitmap.
QImage blank(double width, double height, std::uint64_t maxPixelBytes) {
  const auto w = static_cast<std::int64_t>(std::llround(std::abs(width)));
  const auto h = static_cast<std::int64_t>(std::llround(std::abs(height)));
  if (w == 0 || h == 0) return {};
  if (static_cast<std::uint64_t>(w) > maxPixelBytes / 4 / static_cast<std::uint64_t>(h))
    invalidMetafile();
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  // Its size fits: only memory can be missing.
  if (image.isNull()) throw std::bad_alloc();
  image.fill(Qt::white);
  return image;
}

}  // namespace

QImage ReadIcon(std::span<const std::uint8_t> bytes, std::uint64_t maxPixelBytes) {
  const IconEntry entry = chooseEntry(bytes);
  const auto data = bytes.subspan(entry.offset, entry.size);
  static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0)
    return decodePng(data, maxPixelBytes);
  return decodeDib(data, maxPixelBytes);
}

QImage ReadMetafile(std::span<const std::uint8_t> bytes, MetafileFormat format,
                    std::uint64_t maxPixelBytes) {
  const std::uint8_t* p = bytes.data();
  if (format == MetafileFormat::Windows) {
    // The placeable header: key, handle, bounding box, units per inch, reserved, checksum; the
    // checksum is the exclusive or of the ten 16-bit words before it. The standard header
    // (type 1 or 2, 9 words) follows it.
    if (bytes.size() < 22 + 18 || le32(p) != 0x9AC6CDD7) invalidMetafile();
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
      sum ^= le16(p + 2 * i);
    if (sum != le16(p + 20)) invalidMetafile();
    const unsigned type = le16(p + 22);
    if ((type != 1 && type != 2) || le16(p + 24) != 9) invalidMetafile();
    const double inch = le16(p + 14);
    if (inch == 0) invalidMetafile();
    const double width = static_cast<double>(le16s(p + 10)) - le16s(p + 6);
    const double height = static_cast<double>(le16s(p + 12)) - le16s(p + 8);
    return blank(width * kPixelsPerInch / inch, height * kPixelsPerInch / inch, maxPixelBytes);
  }
  // The enhanced header record: type 1, its size, the bounds in device pixels, the frame in
  // hundredths of a millimetre, and the signature " EMF".
  if (bytes.size() < 88 || le32(p) != 1 || le32(p + 40) != 0x464D4520) invalidMetafile();
  const std::uint32_t size = le32(p + 4);
  if (size < 88 || size > bytes.size()) invalidMetafile();
  const double width = static_cast<double>(le32s(p + 32)) - le32s(p + 24);
  const double height = static_cast<double>(le32s(p + 36)) - le32s(p + 28);
  return blank(width * kPixelsPerInch / 2540.0, height * kPixelsPerInch / 2540.0, maxPixelBytes);
}

}  // namespace zelm
