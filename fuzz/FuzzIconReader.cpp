// Feeds arbitrary bytes to ReadIcon, the icon reader behind the loader's "ico" files. A file that
// reads gives a 32-bit ARGB picture no larger than an icon may be and within the memory the
// reader was given; everything else is refused with the reader's own error.

#include <cstdint>
#include <cstdlib>

#include <QImage>

#include "picture/IconAndMetafileReaders.h"
#include "runtime/Error.h"

namespace {

// The biggest image an icon directory can name, 256 x 256 pixels at 32 bits: every pixel of an
// image is converted, so a larger limit would spend the time on a few large images.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{256} << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QImage image;
  try {
    image = zelm::ReadIcon({data, size}, kMaxPixelBytes);
  } catch (const zelm::Error& e) {
    if (e.message() != "Icon image is not valid" && e.message() != "Stream read error")
      std::abort();
    return 0;
  }
  if (image.isNull() || image.format() != QImage::Format_ARGB32) std::abort();
  if (image.width() > 4096 || image.height() > 4096 ||
      std::uint64_t(image.width()) * std::uint64_t(image.height()) * 4 > kMaxPixelBytes)
    std::abort();
  return 0;
}
