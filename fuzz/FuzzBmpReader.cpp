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

// Larger pictures are only read: copying them again and again would leave little time for
// anything else (and could exceed the fuzzer's memory limit).
constexpr std::size_t kMaxCheckedPixelBytes = std::size_t{16} << 20;
// Every pixel's colour is looked up in pictures up to this size.
constexpr std::size_t kMaxColourCheckedBytes = std::size_t{1} << 20;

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
    zelm::ReadBmp(bytes, fresh);
  } catch (const zelm::Error&) {
    read = false;
  }

  zelm::Bitmap& reused = kept();
  if (reused.pixelBytes() > kMaxCheckedPixelBytes) zelm::Bitmap().swap(reused);
  if (!read) {
    const std::vector<std::uint8_t> before = zelm::EncodeBmp(reused);
    try {
      zelm::ReadBmp(bytes, reused);
      std::abort();  // read once, refused once
    } catch (const zelm::Error&) {
    }
    if (zelm::EncodeBmp(reused) != before) std::abort();
    return 0;
  }
  if (fresh.pixelBytes() > kMaxCheckedPixelBytes) return 0;

  for (std::int32_t y = 0; y < fresh.height(); ++y)
    for (std::int32_t x = 0; x < fresh.width(); ++x)
      (void)fresh.rgbAt(x, y);

  zelm::Bitmap again;
  zelm::ReadBmp(zelm::EncodeBmp(fresh), again);
  if (!same(fresh, again)) std::abort();

  zelm::ReadBmp(bytes, reused);
  if (!same(fresh, reused)) std::abort();
  return 0;
}
