// Feeds arbitrary bytes to the reader of every picture kind but BMP (which has its own target):
// the first byte chooses the kind from the table, the rest is the file. A file that reads must
// give a 24-bit bitmap within the pixel limit, or a picture to show of the size its bitmap would
// have; a file that is refused must raise zelm::Error, nothing else.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>

#include "picture/PictureKinds.h"
#include "picture/PictureReaders.h"
#include "runtime/Error.h"

namespace {

// Pages and drawings are asked small, so that an input runs in milliseconds: the limit itself
// is the unit tests' to check.
constexpr double kFuzzDotsPerInch = 18;

std::span<const zelm::PictureKind> fuzzedKinds() {
  const auto kinds = zelm::PictureKinds();
  return kinds.subspan(1);  // all but the Windows bitmap
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt's image readers and the SVG renderer want a GUI application; offscreen needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto kinds = fuzzedKinds();
  const zelm::PictureKind& kind = kinds[data[0] % kinds.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const zelm::PageChooser choosePage = [](const std::string&, const zelm::PagedDocument& document) {
    if (document.pageCount() < 1) std::abort();
    (void)document.pageSize(document.pageCount());
    return std::optional<zelm::PageChoice>(
        zelm::PageChoice{document.pageCount(), kFuzzDotsPerInch});
  };
  zelm::ReadOptions options{"fuzzed", &choosePage};
  try {
    const zelm::DecodedPicture decoded = kind.read(bytes, options);
    const zelm::Bitmap& b = decoded.bitmap;
    if (kind.content == zelm::PictureContent::Bitmap) {
      if (b.bitsPerPixel() != 24 || b.empty() || b.pixelBytes() > zelm::kMaxPixelBytes)
        std::abort();
      (void)b.rgbAt(b.width() - 1, b.height() - 1);
    } else if (!b.empty()) {
      std::abort();
    }
  } catch (const zelm::Error&) {
  }
  return 0;
}
