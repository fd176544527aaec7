#include "picture/BitmapImage.h"

#include <bit>
#include <cstring>

#include <QList>
#include <QRgb>

namespace zelm {
namespace {

constexpr ColorMasks k555{0x7C00, 0x03E0, 0x001F};
constexpr ColorMasks k565{0xF800, 0x07E0, 0x001F};
constexpr ColorMasks kBgrx{0x00FF0000, 0x0000FF00, 0x000000FF};

// Qt's 16- and 32-bit formats are native-endian words, the file's are little-endian.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Qt reads an entry for every index a pixel can hold; indices past the file's table show black,
// as they do in the system's own viewer.
QList<QRgb> colorTableFor(const Bitmap& bitmap, int entries) {
  QList<QRgb> table(entries, qRgb(0, 0, 0));
  const auto& source = bitmap.colorTable();
  for (int i = 0; i < entries && i < static_cast<int>(source.size()); ++i) {
    table[i] = 0xFF000000u | (source[static_cast<std::size_t>(i)] & 0x00FFFFFFu);
  }
  return table;
}

QImage::Format sharedFormat(const Bitmap& bitmap) {
  switch (bitmap.bitsPerPixel()) {
    case 1:
      return QImage::Format_Mono;
    case 8:
      return QImage::Format_Indexed8;
    case 16:
      if (!kLittleEndian) break;
      if (bitmap.effectiveMasks() == k555) return QImage::Format_RGB555;
      if (bitmap.effectiveMasks() == k565) return QImage::Format_RGB16;
      break;
    case 24:
      return QImage::Format_BGR888;
    case 32:
      if (!kLittleEndian) break;
      if (bitmap.effectiveMasks() == kBgrx) return QImage::Format_RGB32;
      break;
  }
  return QImage::Format_Invalid;
}

// One channel of a masked pixel scaled to 8 bits.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint64_t range = mask >> shift;
  return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + range / 2) / range);
}

QImage convertMasked(const Bitmap& bitmap) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB32);
  if (image.isNull()) return image;
  const ColorMasks masks = bitmap.effectiveMasks();
  const int bytes = bitmap.bitsPerPixel() / 8;
  for (std::int32_t y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* source = bitmap.row(y);
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < bitmap.width(); ++x) {
      std::uint32_t pixel = 0;
      for (int b = 0; b < bytes; ++b)
        pixel |= std::uint32_t{source[x * bytes + b]} << (8 * b);
      target[x] = qRgb(static_cast<int>(channel(pixel, masks.red)),
                       static_cast<int>(channel(pixel, masks.green)),
                       static_cast<int>(channel(pixel, masks.blue)));
    }
  }
  return image;
}

QImage convertFourBit(const Bitmap& bitmap) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_Indexed8);
  if (image.isNull()) return image;
  image.setColorTable(colorTableFor(bitmap, 16));
  for (std::int32_t y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* source = bitmap.row(y);
    uchar* target = image.scanLine(y);
    for (std::int32_t x = 0; x < bitmap.width(); ++x) {
      const std::uint8_t byte = source[x / 2];
      target[x] = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }
  }
  return image;
}

}  // namespace

bool BitmapImageSharesPixels(const Bitmap& bitmap) {
  return !bitmap.empty() && sharedFormat(bitmap) != QImage::Format_Invalid;
}

QImage BitmapImage(Bitmap& bitmap) {
  if (bitmap.empty() || bitmap.pixels() == nullptr) return QImage();
  const QImage::Format format = sharedFormat(bitmap);
  if (format != QImage::Format_Invalid) {
    // The non-const constructor: Qt then treats the memory as writable and shared, and never
    // copies it when the colour table is set.
    QImage view(bitmap.pixels(), bitmap.width(), bitmap.height(),
                static_cast<qsizetype>(bitmap.stride()), format);
    if (format == QImage::Format_Mono) view.setColorTable(colorTableFor(bitmap, 2));
    if (format == QImage::Format_Indexed8) view.setColorTable(colorTableFor(bitmap, 256));
    return view;
  }
  if (bitmap.bitsPerPixel() == 4) return convertFourBit(bitmap);
  if (bitmap.bitsPerPixel() == 16 || bitmap.bitsPerPixel() == 32) return convertMasked(bitmap);
  return QImage();
}

}  // namespace zelm
