#pragma once

// What the two picture-kind targets share: the first byte of an input chooses the kind from the
// target's list, the rest is the file. A file that reads must give a 24-bit bitmap within the
// pixel limit, or a picture to show of the size its bitmap would have; a file that is refused
// must raise zelm::Error, nothing else.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImageReader>

#include "picture/PictureKinds.h"
#include "picture/PictureReaders.h"
#include "runtime/Error.h"

namespace zelm::fuzz {

// The kinds drawn from vectors or pages and the metafiles, drawn in a process of their own: an
// input of these takes milliseconds to tens of milliseconds, a hundred times what a raster file
// of the same size takes, so they are fuzzed by a target of their own and leave the raster
// readers theirs. In the table's order.
constexpr std::array<std::string_view, 4> kDocumentKinds{"svg", "pdf", "wmf", "emf"};

inline bool IsDocumentKind(const PictureKind& kind) {
  const std::string_view usual = kind.extensions.substr(0, kind.extensions.find(' '));
  return std::find(kDocumentKinds.begin(), kDocumentKinds.end(), usual) != kDocumentKinds.end();
}

/// Which of the two targets reads a kind.
enum class Speed { Fast, Slow };

/// The kinds of the table but the Windows bitmap (which has its own target) that read at the
/// speed, in the table's order: the document kinds are the slow ones.
inline std::vector<const PictureKind*> KindsThatRead(Speed speed) {
  std::vector<const PictureKind*> kinds;
  // A project file is no picture: its reader has a target of its own.
  for (const PictureKind& kind : PictureKinds().subspan(1))
    if (kind.read && IsDocumentKind(kind) == (speed == Speed::Slow)) kinds.push_back(&kind);
  // A document kind renamed in the table would otherwise go unfuzzed.
  if (kinds.empty() || (speed == Speed::Slow && kinds.size() != kDocumentKinds.size()))
    std::abort();
  return kinds;
}

// Pages and drawings are asked small, so that an input runs in milliseconds: the limit itself
// is the unit tests' to check.
constexpr double kFuzzDotsPerInch = 18;

/// Whether the header declares a picture that is within the pixel limit but large: a file of a
/// few hundred bytes may ask for a picture of hundreds of megabytes, which is read and filled as
/// it should be, in seconds and with more memory than the fuzzer allows an input. Such sizes are
/// the unit tests' to check; a size beyond the limit is still fuzzed, as it is refused at once.
inline bool DeclaresALargeLegalPicture(std::span<const std::uint8_t> bytes,
                                       std::string_view extension) {
  constexpr std::int64_t kFuzzedPixels = std::int64_t{4096} * 4096;
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer,
                      QByteArray(extension.data(), static_cast<qsizetype>(extension.size())));
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid()) return false;
  const std::int64_t pixels = std::int64_t{size.width()} * size.height();
  return pixels > kFuzzedPixels && static_cast<std::uint64_t>(pixels) * 3 <= kMaxPixelBytes;
}

/// Qt's image readers and the SVG renderer want a GUI application; offscreen needs no display.
inline void StartGui(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
}

/// Reads the input as the kind its first byte chooses from `kinds`, and checks what comes out.
inline void ReadAsChosenKind(std::span<const PictureKind* const> kinds, const std::uint8_t* data,
                             std::size_t size) {
  if (size < 1) return;
  const PictureKind& kind = *kinds[data[0] % kinds.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const std::string_view usual = kind.extensions.substr(0, kind.extensions.find(' '));
  if (DeclaresALargeLegalPicture(bytes, usual)) return;
  const PageChooser choosePage = [](const std::string&, const PagedDocument& document) {
    if (document.pageCount() < 1) std::abort();
    (void)document.pageSize(document.pageCount());
    return std::optional<PageChoice>(PageChoice{document.pageCount(), kFuzzDotsPerInch});
  };
  ReadOptions options{"fuzzed", &choosePage};
  try {
    const DecodedPicture decoded = kind.read(bytes, options);
    const Bitmap& b = decoded.bitmap;
    if (kind.content == PictureContent::Bitmap) {
      if (b.bitsPerPixel() != 24 || b.empty() || b.pixelBytes() > kMaxPixelBytes) std::abort();
      (void)b.rgbAt(b.width() - 1, b.height() - 1);
    } else if (!b.empty()) {
      std::abort();
    }
  } catch (const Error&) {
  }
}

}  // namespace zelm::fuzz
