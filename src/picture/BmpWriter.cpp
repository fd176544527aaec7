/*
 * Turns a bitmap into BMP bytes. headers() builds everything in front of the rows as one vector,
 * choosing the OS/2 core or Windows header through fitsCoreHeader. EncodeBmp appends the rows in
 * file order through fileRow. WriteBmpFile instead passes the header vector and a pointer to each
 * bitmap row as buffers to ReplaceFile's output, so the rows are never copied.
 */
#include "picture/BmpWriter.h"

#include <sys/uio.h>

#include <cstring>
#include <limits>

#include "picture/ByteIo.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitfields = 3;

[[noreturn]] void writeError() {
  throw Error(kStreamWriteError);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

/// The OS/2 core header holds 16-bit sizes and neither masks nor a top-down order; a bitmap
/// that has come to need one of them is written with the Windows header instead.
bool fitsCoreHeader(const Bitmap& b) {
  return b.headerKind() == BmpHeaderKind::Os2Core && b.width() <= 0xFFFF && b.height() <= 0xFFFF &&
         b.rowOrder() == RowOrder::BottomUp && !(b.hasMasks() && b.bitsPerPixel() > 8);
}

/// Everything before the pixel rows: file header, information header, masks, colour table.
std::vector<std::uint8_t> headers(const Bitmap& b) {
  const bool core = fitsCoreHeader(b);
  // Masks are written only at 16 or 32 bits per pixel; at any other depth they are dropped and the
  // compression field stays 0.
  const bool masks = b.hasMasks() && (b.bitsPerPixel() == 16 || b.bitsPerPixel() == 32);
  const std::size_t entries = b.bitsPerPixel() <= 8 ? b.colorTable().size() : 0;
  const std::uint32_t entrySize = core ? 3 : 4;
  // For example, an 8-bit Windows bitmap with 256 entries gives 14 + 40 + 0 + 256 * 4 = 1078.
  const std::uint64_t pixelOffset = kFileHeaderSize + (core ? kCoreHeaderSize : kInfoHeaderSize) +
                                    (masks ? 12 : 0) + entries * entrySize;
  const std::uint64_t fileSize = pixelOffset + b.pixelBytes();
  // The file header stores the size in 32 bits, so a larger picture throws before any byte is
  // produced.
  if (fileSize > std::numeric_limits<std::uint32_t>::max()) writeError();

  std::vector<std::uint8_t> out;
  // Reserving exactly pixelOffset fits every byte this function pushes.
  out.reserve(static_cast<std::size_t>(pixelOffset));
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<std::uint32_t>(fileSize));
  put32(out, 0);  // two reserved words
  put32(out, static_cast<std::uint32_t>(pixelOffset));
  if (core) {
    put32(out, kCoreHeaderSize);
    put16(out, static_cast<std::uint32_t>(b.width()));
    put16(out, static_cast<std::uint32_t>(b.height()));
    put16(out, 1);  // planes
    put16(out, static_cast<std::uint32_t>(b.bitsPerPixel()));
  } else {
    // A negative height marks top-down rows; only the Windows header can say so, since
    // fitsCoreHeader refuses top-down bitmaps.
    const std::int32_t height = b.rowOrder() == RowOrder::TopDown ? -b.height() : b.height();
    put32(out, kInfoHeaderSize);
    put32(out, static_cast<std::uint32_t>(b.width()));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);  // planes
    put16(out, static_cast<std::uint32_t>(b.bitsPerPixel()));
    // Either bit fields or uncompressed rows: run-length data is never written, as the rows go out
    // raw.
    put32(out, masks ? kBitfields : 0);
    put32(out, static_cast<std::uint32_t>(b.pixelBytes()));
    put32(out, static_cast<std::uint32_t>(b.details().xPelsPerMeter));
    put32(out, static_cast<std::uint32_t>(b.details().yPelsPerMeter));
    // The colour count equals the entries written, so a reader finds exactly this table.
    put32(out, static_cast<std::uint32_t>(entries));
    put32(out, b.details().colorsImportant);
  }
  if (masks) {
    put32(out, b.masks().red);
    put32(out, b.masks().green);
    put32(out, b.masks().blue);
  }
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t e = b.colorTable()[i];
    // Core entries are three bytes (blue, green, red), the low three bytes of the stored entry.
    if (core) {
      out.push_back(static_cast<std::uint8_t>(e));
      out.push_back(static_cast<std::uint8_t>(e >> 8));
      out.push_back(static_cast<std::uint8_t>(e >> 16));
    } else {
      put32(out, e);
    }
  }
  return out;
}

/// Row k of the file: the bottom row first in a bottom-up file.
const std::uint8_t* fileRow(const Bitmap& b, std::int32_t k) {
  // For example, with height 3 bottom-up, file row 0 is bitmap row 2.
  return b.row(b.rowOrder() == RowOrder::TopDown ? k : b.height() - 1 - k);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap) {
  if (bitmap.empty()) return {};
  std::vector<std::uint8_t> out = headers(bitmap);
  const std::size_t start = out.size();
  // Each row is copied with its full stride, padding included.
  out.resize(start + bitmap.pixelBytes());
  for (std::int32_t k = 0; k < bitmap.height(); ++k)
    std::memcpy(out.data() + start + static_cast<std::size_t>(k) * bitmap.stride(),
                fileRow(bitmap, k), bitmap.stride());
  return out;
}

void WriteBmpFile(const Bitmap& bitmap, const std::string& fileName) {
  ReplaceFile(fileName, [&bitmap](FileOutput& output) {
    // Nothing is written for an empty bitmap, as EncodeBmp gives no bytes.
    if (bitmap.empty()) return;
    const std::vector<std::uint8_t> head = headers(bitmap);
    // The headers and then the rows, each straight from the bitmap, a batch of buffers per call.
    std::vector<iovec> parts;
    // One buffer for the headers plus one per row.
    parts.reserve(static_cast<std::size_t>(bitmap.height()) + 1);
    parts.push_back({const_cast<std::uint8_t*>(head.data()), head.size()});
    for (std::int32_t k = 0; k < bitmap.height(); ++k)
      parts.push_back({const_cast<std::uint8_t*>(fileRow(bitmap, k)), bitmap.stride()});
    // head, local to the lambda, stays alive until this call returns.
    output.WriteVectored(parts);
  });
}

}  // namespace zelm
