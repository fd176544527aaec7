#include "picture/BitmapImage.h"

#include <bit>

#include <QList>
#include <QRgb>

namespace zelm {
namespace {

// Qt's 16- and 32-bit formats are native-endian words, the file's are little-endian.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Qt reads an entry for every index a pixel can hold; indices past the file's table show black,
// as they do in the system's own viewer.
QList<QRgb> colorTableFor(const Bitmap& bitmap, int entries) {
  QList<QRgb> table(entries);
  for (int i = 0; i < entries; ++i)
    table[i] = 0xFF000000u | TableRgb(bitmap.colorTable(), static_cast<std::size_t>(i));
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
      if (bitmap.effectiveMasks() == kMasks555) return QImage::Format_RGB555;
      if (bitmap.effectiveMasks() == kMasks565) return QImage::Format_RGB16;
      break;
    case 24:
      return QImage::Format_BGR888;
    case 32:
      if (!kLittleEndian) break;
      if (bitmap.effectiveMasks() == kMasks888) return QImage::Format_RGB32;
      break;
  }
  return QImage::Format_Invalid;
}

template <int Bytes>
QImage convertMasked(const Bitmap& bitmap) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB32);
  if (image.isNull()) return image;
  const ColorMasks masks = bitmap.effectiveMasks();
  for (std::int32_t y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* source = bitmap.row(y);
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < bitmap.width(); ++x) {
      target[x] = 0xFF000000u | MaskedRgb(PixelWordAt<Bytes>(source, x), masks);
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
      target[x] = static_cast<uchar>(IndexAt<4>(source, x));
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
  if (bitmap.bitsPerPixel() == 16) return convertMasked<2>(bitmap);
  if (bitmap.bitsPerPixel() == 32) return convertMasked<4>(bitmap);
  return QImage();
}

}  // namespace zelm
