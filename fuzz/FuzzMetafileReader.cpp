// Feeds arbitrary bytes to ReadMetafile as a Windows metafile and as an enhanced metafile, the
// loader's "wmf" and "emf" files. A header that reads gives a blank white picture within the
// memory the reader was given (or no picture for an empty frame); everything else is refused
// with "Metafile is not valid".

#include <cstdint>
#include <cstdlib>

#include <QImage>

#include "picture/IconAndMetafileReaders.h"
#include "runtime/Error.h"

namespace {

// Small enough that a header declaring a giant frame costs no time: every blank picture is
// filled, and the size is all the header decides.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{256} << 10;

void check(std::span<const std::uint8_t> bytes, zelm::MetafileFormat format) {
  QImage image;
  try {
    image = zelm::ReadMetafile(bytes, format, kMaxPixelBytes);
  } catch (const zelm::Error& e) {
    if (e.message() != "Metafile is not valid") std::abort();
    return;
  }
  if (image.isNull()) return;
  const int w = image.width();
  const int h = image.height();
  if (std::uint64_t(w) * std::uint64_t(h) * 4 > kMaxPixelBytes) std::abort();
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    if (image.pixel(corner) != qRgb(255, 255, 255)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check({data, size}, zelm::MetafileFormat::Windows);
  check({data, size}, zelm::MetafileFormat::Enhanced);
  return 0;
}
