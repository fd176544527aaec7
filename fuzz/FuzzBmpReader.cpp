// Feeds arbitrary bytes to ReadBmp. A file that reads must write back as one that reads to the
// same bitmap, and reading it into a bitmap that already holds a picture (the reload path, which
// reuses the pixel memory) must give the same bitmap too; a file that is refused must leave that
// bitmap as it was.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "runtime/Error.h"

namespace {

// Small enough that a few bytes declaring a giant picture, which the reader allocates and zeroes
// as it would for a short file, cost no time; every reading rule is the same at any limit.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{16} << 20;
// Larger pictures are only read: writing them back and keeping them for the reload check, which
// encodes the kept picture twice for every refused input, would leave little time for anything
// else. Every rule the checks look at shows in a few rows.
constexpr std::size_t kMaxCheckedPixelBytes = std::size_t{16} << 10;
// Every pixel's colour is looked up in pictures of up to this many pixels.
constexpr std::int64_t kMaxColourCheckedPixels = 4096;

bool same(const zelm::Bitmap& a, const zelm::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel() ||
      a.colorTable() != b.colorTable() || a.hasMasks() != b.hasMasks() ||
      !(a.masks() == b.masks()) || a.headerKind() != b.headerKind() ||
      a.rowOrder() != b.rowOrder() || a.details().xPelsPerMeter != b.details().xPelsPerMeter ||
      a.details().yPelsPerMeter != b.details().yPelsPerMeter ||
      a.details().colorsImportant != b.details().colorsImportant)
    return false;
  return a.pixelBytes() == b.pixelBytes() &&
         (a.pixelBytes() == 0 || std::memcmp(a.pixels(), b.pixels(), a.pixelBytes()) == 0);
}

zelm::Bitmap& kept() {
  static zelm::Bitmap bitmap;
  return bitmap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  zelm::Bitmap fresh;
  bool read = true;
  try {
    zelm::ReadBmp(bytes, fresh, kMaxPixelBytes);
  } catch (const zelm::Error&) {
    read = false;
  }

  zelm::Bitmap& reused = kept();
  if (reused.pixelBytes() > kMaxCheckedPixelBytes) zelm::Bitmap().swap(reused);
  if (!read) {
    const std::vector<std::uint8_t> before = zelm::EncodeBmp(reused);
    try {
      zelm::ReadBmp(bytes, reused, kMaxPixelBytes);
      std::abort();  // read once, refused once
    } catch (const zelm::Error&) {
    }
    if (zelm::EncodeBmp(reused) != before) std::abort();
    return 0;
  }
  if (fresh.pixelBytes() > kMaxCheckedPixelBytes) return 0;

  if (std::int64_t{fresh.width()} * fresh.height() <= kMaxColourCheckedPixels) {
    for (std::int32_t y = 0; y < fresh.height(); ++y)
      for (std::int32_t x = 0; x < fresh.width(); ++x)
        (void)fresh.rgbAt(x, y);
  }

  zelm::Bitmap again;
  zelm::ReadBmp(zelm::EncodeBmp(fresh), again, kMaxPixelBytes);
  if (!same(fresh, again)) std::abort();

  zelm::ReadBmp(bytes, reused, kMaxPixelBytes);
  if (!same(fresh, reused)) std::abort();
  return 0;
}
