#include "picture/BmpReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "picture/ByteIo.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// From this size on the three colour masks are part of the information header (bytes 40 to 51).
constexpr std::uint32_t kMasksInsideHeaderSize = 52;
constexpr std::uint64_t kMaskBytes = 12;
// The first bytes of a file hold every header field that is read: the file header, the 40 fixed
// bytes of the information header and masks behind an information header of up to 51 bytes.
constexpr std::size_t kPrefixSize = kFileHeaderSize + 51 + kMaskBytes;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

[[noreturn]] void notValid() {
  throw Error(kBitmapNotValid);
}
[[noreturn]] void readError() {
  throw Error(kStreamReadError);
}
[[noreturn]] void tooLarge() {
  throw Error(kBitmapTooLarge);
}

/// Everything the headers say about where the pixels are and how to read them.
struct Layout {
  BmpHeaderKind kind = BmpHeaderKind::Windows;
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows, always positive
  RowOrder order = RowOrder::BottomUp;
  int bitsPerPixel = 0;
  std::uint32_t compression = kRgb;
  bool hasMasks = false;
  ColorMasks masks;
  BmpDetails details;
  std::uint64_t tableOffset = 0;
  std::uint64_t tableEntries = 0;  // entries kept: those a pixel can name
  std::uint64_t entrySize = 4;
  std::uint64_t pixelOffset = 0;
};

bool knownDepth(unsigned bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/// The colour-table entries a pixel of this depth can name: none above 8 bits per pixel.
std::uint64_t referableEntries(unsigned bits) {
  return bits >= 1 && bits <= 8 ? std::uint64_t{1} << bits : 0;
}

/// The bytes of colour masks behind the information header: the masks of a bit-field picture
/// whose header is too short to hold them.
std::uint64_t masksBehind(const BmpInfoHeader& h) {
  return h.kind == BmpHeaderKind::Windows && h.compression == kBitfields &&
                 h.size < kMasksInsideHeaderSize
             ? kMaskBytes
             : 0;
}

/// The colour-table entries the header declares: its colour count, or without one (and always
/// in an OS/2 core header, which has no count) an entry for every value a pixel can hold.
std::uint64_t declaredEntries(const BmpInfoHeader& h) {
  return h.kind == BmpHeaderKind::Windows && h.colorsUsed != 0 ? h.colorsUsed
                                                               : referableEntries(h.bitsPerPixel);
}

/// Colour-table entries are blue, green, red and, behind a Windows header, a reserved byte.
std::uint64_t entrySizeOf(const BmpInfoHeader& h) {
  return h.kind == BmpHeaderKind::Os2Core ? 3 : 4;
}

/// Reads the file header and returns the offset of the pixels it gives.
std::uint32_t readFileHeader(ByteReader& r) {
  if (!r.has(kFileHeaderSize)) readError();
  if (r.readU8() != 'B' || r.readU8() != 'M') notValid();
  r.skip(8);  // the file's size and two reserved words, neither of them needed
  return r.readU32();
}

/// Checks the fields of the information header against each other and against the pixel memory
/// a picture may take.
Layout checkedLayout(const BmpInfoHeader& h, std::uint64_t maxPixelBytes) {
  Layout l;
  l.kind = h.kind;
  l.width = h.width;
  l.compression = h.compression;
  l.details = h.details;
  const unsigned bits = h.bitsPerPixel;
  if (h.planes != 1) notValid();
  if (!knownDepth(bits)) notValid();
  l.bitsPerPixel = static_cast<int>(bits);
  switch (l.compression) {
    case kRgb:
      break;
    case kRle8:
      if (bits != 8) notValid();
      break;
    case kRle4:
      if (bits != 4) notValid();
      break;
    case kBitfields:
      if (bits != 16 && bits != 32) notValid();
      break;
    default:  // JPEG, PNG, and the codes of other systems
      notValid();
  }
  if (l.width <= 0) notValid();
  std::int64_t height = h.height;
  if (height == 0 || height == std::numeric_limits<std::int32_t>::min()) notValid();
  if (height < 0) {
    // Run-length data is always stored bottom-up.
    if (l.compression == kRle8 || l.compression == kRle4) notValid();
    l.order = RowOrder::TopDown;
    height = -height;
  }
  l.height = static_cast<std::int32_t>(height);
  const std::uint64_t stride = Bitmap::strideFor(l.width, l.bitsPerPixel);
  if (stride > maxPixelBytes / static_cast<std::uint64_t>(l.height)) tooLarge();
  return l;
}

/// Reads the three colour masks of a bit-field picture, which follow the header's fixed fields
/// where the reader stands: inside a header of 52 bytes or more, otherwise right behind the
/// header, in front of the colour table.
void readMasks(ByteReader& r, const BmpInfoHeader& h, Layout& l) {
  if (l.compression != kBitfields) return;
  if (masksBehind(h) != 0) {
    r.skip(h.size - kInfoHeaderSize);
    l.tableOffset += kMaskBytes;
  }
  l.hasMasks = true;
  l.masks.red = r.readU32();
  l.masks.green = r.readU32();
  l.masks.blue = r.readU32();
}

/// Places the colour table, which starts at the layout's table offset, and the rows behind it.
/// `pixelOffset` is the file header's; 0 for a bitmap without one, whose rows follow the table.
void placeColorTable(const BmpInfoHeader& h, std::uint64_t pixelOffset, std::uint64_t size,
                     Layout& l) {
  const std::uint64_t referable = referableEntries(h.bitsPerPixel);
  l.entrySize = entrySizeOf(h);
  std::uint64_t declared = declaredEntries(h);
  // OS/2 core headers carry no colour count: the table, of 3-byte entries, fills the room
  // before the pixel offset, up to one entry per possible pixel value.
  if (l.kind == BmpHeaderKind::Os2Core && pixelOffset >= l.tableOffset && pixelOffset < size)
    declared = std::min(declared, (pixelOffset - l.tableOffset) / 3);
  const std::uint64_t tableEnd = l.tableOffset + declared * l.entrySize;
  if (tableEnd > size) readError();
  // Entries beyond those a pixel can name are skipped, as is the table of a picture of more
  // than 8 bits per pixel.
  l.tableEntries = std::min(declared, referable);

  // The rows start at the pixel offset when it is sound, otherwise right behind the table.
  l.pixelOffset = pixelOffset >= tableEnd && pixelOffset < size ? pixelOffset : tableEnd;
}

/// Everything behind the information header, which starts at `headerStart` of `size` bytes and
/// whose fixed fields the reader has just read: the checks, the masks and the colour table.
Layout layoutBehind(const BmpInfoHeader& h, ByteReader& r, std::uint64_t headerStart,
                    std::uint64_t pixelOffset, std::uint64_t size, std::uint64_t maxPixelBytes) {
  Layout l = checkedLayout(h, maxPixelBytes);
  l.tableOffset = headerStart + h.size;
  readMasks(r, h, l);
  placeColorTable(h, pixelOffset, size, l);
  return l;
}

/// Reads the headers of a file of `fileSize` bytes from its first bytes.
Layout parseHeaders(std::span<const std::uint8_t> prefix, std::uint64_t fileSize,
                    std::uint64_t maxPixelBytes) {
  ByteReader r(prefix);
  const std::uint32_t pixelOffset = readFileHeader(r);
  const BmpInfoHeader header = ReadBmpInfoHeader(r);
  if (kFileHeaderSize + header.size > fileSize) readError();
  return layoutBehind(header, r, kFileHeaderSize, pixelOffset, fileSize, maxPixelBytes);
}

void putIndex(std::int64_t x, std::uint8_t* row, unsigned index, bool fourBits) {
  if (!fourBits) {
    row[x] = static_cast<std::uint8_t>(index);
    return;
  }
  std::uint8_t& byte = row[x >> 1];
  byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F))
                 : static_cast<std::uint8_t>((byte & 0x0F) | (index & 0x0F) << 4);
}

/// Decodes RLE8 or RLE4 data into a zeroed bitmap. Runs past the end of a row are cut off,
/// and a delta or end-of-line that leaves the picture, truncated data and a missing
/// end-of-bitmap all simply end the decoding: pixels never reached keep index 0.
void decodeRle(std::span<const std::uint8_t> data, Bitmap& b, bool fourBits) {
  const std::int64_t width = b.width();
  const std::int64_t height = b.height();
  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row, as the data is stored
  std::size_t i = 0;
  const std::size_t size = data.size();
  while (y < height && i + 1 < size) {
    const unsigned count = data[i];
    const unsigned value = data[i + 1];
    i += 2;
    std::uint8_t* row = b.row(static_cast<std::int32_t>(height - 1 - y));
    if (count > 0) {
      // An encoded run: count pixels of one index, or alternating two indices for RLE4.
      for (unsigned n = 0; n < count && x < width; ++n, ++x) {
        const unsigned index = fourBits ? ((n & 1) ? value & 0x0F : value >> 4) : value;
        putIndex(x, row, index, fourBits);
      }
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= size) break;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {
      // An absolute run of `value` indices, its bytes padded to a multiple of two.
      const std::size_t bytes = fourBits ? (value + 1) / 2 : value;
      for (unsigned n = 0; n < value && x < width; ++n, ++x) {
        const std::size_t at = i + (fourBits ? n / 2 : n);
        if (at >= size) break;
        const unsigned index = fourBits ? ((n & 1) ? data[at] & 0x0F : data[at] >> 4) : data[at];
        putIndex(x, row, index, fourBits);
      }
      i += (bytes + 1) & ~std::size_t{1};
    }
  }
}

/// The largest run-length stream a picture of this size can need: two bytes per pixel, an
/// end-of-line per row and the end-of-bitmap. Bytes beyond it are never looked at.
std::uint64_t rleBound(const Layout& l) {
  return (static_cast<std::uint64_t>(l.width) * 2 + 2) * static_cast<std::uint64_t>(l.height) + 2;
}

/// Zeroes what the file's rows did not reach, given the bytes of rows that were read. File row k
/// is picture row k in a top-down file and picture row height - 1 - k in a bottom-up file.
void zeroMissing(Bitmap& b, RowOrder order, std::uint64_t present, bool zeroed) {
  if (zeroed) return;
  const std::uint64_t stride = b.stride();
  const std::int32_t height = b.height();
  const std::uint64_t total = stride * static_cast<std::uint64_t>(height);
  if (present >= total) return;
  if (order == RowOrder::TopDown) {
    std::memset(b.pixels() + present, 0, total - present);
    return;
  }
  for (std::uint64_t k = present / stride; k < static_cast<std::uint64_t>(height); ++k) {
    const std::uint64_t from = k == present / stride ? present % stride : 0;
    std::memset(b.row(static_cast<std::int32_t>(height - 1 - k)) + from, 0, stride - from);
  }
}

/// Backs the fresh pages the rows of a file are about to be read into in one call, rather than
/// by a fault per 4 KiB page as they are first written (which huge pages avoid, but not the
/// small pages of the tail or of a small picture). Rows the file does not reach stay untouched.
void prefaultRows(Bitmap& b, RowOrder order, std::uint64_t present, bool zeroed) {
  if (!zeroed || present == 0) return;
  const std::uint64_t stride = b.stride();
  const std::uint64_t total = stride * static_cast<std::uint64_t>(b.height());
  // Row k of the file is picture row k top-down and row height - 1 - k bottom-up.
  const std::uint64_t rows = (present + stride - 1) / stride;
  std::uint8_t* begin =
      order == RowOrder::TopDown ? b.pixels() : b.pixels() + total - rows * stride;
  std::uint8_t* end = order == RowOrder::TopDown ? b.pixels() + present : b.pixels() + total;
  const std::uintptr_t page = 4096;
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(begin) / page * page;
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end);
#ifdef MADV_POPULATE_WRITE
  // Older systems refuse the advice; the pages are then backed as they are written.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)from, (void)to;
#endif
}

class MemorySource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  std::uint64_t size() const { return m_bytes.size(); }
  void read(std::uint64_t offset, std::uint8_t* to, std::size_t n) {
    if (n > 0) std::memcpy(to, m_bytes.data() + offset, n);
  }
  std::span<const std::uint8_t> tail(std::uint64_t offset, std::uint64_t limit) {
    return m_bytes.subspan(offset, std::min<std::uint64_t>(m_bytes.size() - offset, limit));
  }
  void readRows(std::uint64_t offset, Bitmap& b, RowOrder order, bool zeroed) {
    const std::uint64_t stride = b.stride();
    const std::uint64_t total = stride * static_cast<std::uint64_t>(b.height());
    const std::uint64_t present = std::min(total, size() - offset);
    prefaultRows(b, order, present, zeroed);
    const std::uint8_t* from = m_bytes.data() + offset;
    if (order == RowOrder::TopDown) {
      std::memcpy(b.pixels(), from, present);
    } else {
      const std::int32_t height = b.height();
      for (std::uint64_t at = 0, k = 0; at < present; at += stride, ++k)
        std::memcpy(b.row(static_cast<std::int32_t>(height - 1 - k)), from + at,
                    std::min(stride, present - at));
    }
    zeroMissing(b, order, present, zeroed);
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};

class FileSource {
 public:
  explicit FileSource(const std::string& fileName) {
    m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(m_fd);
      m_fd = -1;
    }
    if (m_fd < 0) throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
    m_size = static_cast<std::uint64_t>(st.st_size);
  }
  ~FileSource() { ::close(m_fd); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const { return m_size; }
  void read(std::uint64_t offset, std::uint8_t* to, std::size_t n) {
    iovec v{to, n};
    // A picture without a colour table asks for no bytes: that costs no call.
    if (n > 0 && readv(&v, 1, offset) != n) readError();
  }
  std::vector<std::uint8_t> tail(std::uint64_t offset, std::uint64_t limit) {
    std::vector<std::uint8_t> bytes(std::min(m_size - offset, limit));
    iovec v{bytes.data(), bytes.size()};
    bytes.resize(readv(&v, 1, offset));
    return bytes;
  }
  void readRows(std::uint64_t offset, Bitmap& b, RowOrder order, bool zeroed) {
    const std::uint64_t stride = b.stride();
    const std::int32_t height = b.height();
    const std::uint64_t total = stride * static_cast<std::uint64_t>(height);
    const std::uint64_t wanted = std::min(total, m_size - offset);
    prefaultRows(b, order, wanted, zeroed);
    std::uint64_t got = 0;
    if (order == RowOrder::TopDown) {
      iovec v{b.pixels(), wanted};
      got = readv(&v, 1, offset);
    } else {
      // One call per batch of rows, each row read straight into its place: the rows of a
      // bottom-up file go to the buffer in reverse order.
      std::vector<iovec> rows;
      rows.reserve(std::min<std::uint64_t>(kMaxIovecs, wanted / stride + 1));
      std::uint64_t k = 0;
      while (got < wanted) {
        rows.clear();
        std::uint64_t batch = 0;
        while (rows.size() < kMaxIovecs && got + batch < wanted) {
          const std::uint64_t n = std::min(stride, wanted - got - batch);
          rows.push_back({b.row(static_cast<std::int32_t>(height - 1 - k)), n});
          batch += n;
          ++k;
        }
        const std::uint64_t n = readv(rows.data(), rows.size(), offset + got);
        got += n;
        if (n < batch) break;
      }
    }
    zeroMissing(b, order, got, zeroed);
  }

 private:
  /// Reads into the buffers until they are full or the file ends; returns the bytes read.
  std::uint64_t readv(iovec* v, std::size_t count, std::uint64_t offset) {
    std::uint64_t total = 0;
    while (count > 0) {
      const ssize_t n = ::preadv(m_fd, v, static_cast<int>(count), static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        readError();
      }
      if (n == 0) break;
      total += static_cast<std::uint64_t>(n);
      offset += static_cast<std::uint64_t>(n);
      AdvanceIovecs(v, count, static_cast<std::size_t>(n));
    }
    return total;
  }

  int m_fd = -1;
  std::uint64_t m_size = 0;
};

std::vector<std::uint32_t> readColorTable(auto& source, const Layout& l) {
  std::vector<std::uint8_t> raw(l.tableEntries * l.entrySize);
  source.read(l.tableOffset, raw.data(), raw.size());
  std::vector<std::uint32_t> table(l.tableEntries);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint8_t* e = raw.data() + i * l.entrySize;
    // Entries are blue, green, red and (in 4-byte entries) a reserved byte.
    table[i] =
        l.entrySize == 4 ? le32(e) : e[0] | std::uint32_t{e[1]} << 8 | std::uint32_t{e[2]} << 16;
  }
  return table;
}

/// Fills the pixels of a bitmap of the layout's size; `zeroed` says they are all zero already.
void fillPixels(auto& source, const Layout& l, Bitmap& b, bool zeroed) {
  if (l.compression == kRle8 || l.compression == kRle4) {
    if (!zeroed) std::memset(b.pixels(), 0, b.pixelBytes());
    const auto data = source.tail(l.pixelOffset, rleBound(l));
    decodeRle(std::span<const std::uint8_t>(data.data(), data.size()), b, l.compression == kRle4);
  } else {
    source.readRows(l.pixelOffset, b, l.order, zeroed);
  }
}

/// Reads the colour table and the pixels the layout places into the bitmap.
void build(auto& source, const Layout& l, Bitmap& into) {
  std::vector<std::uint32_t> table = readColorTable(source, l);

  // Everything is checked: from here on only the device can fail. A bitmap that can hold the
  // picture is filled in place and keeps its memory; otherwise the picture is built aside, so
  // that a failure leaves the old one whole.
  const bool inPlace = into.keepsPixelMemoryFor(l.width, l.height, l.bitsPerPixel);
  Bitmap scratch;
  Bitmap& target = inPlace ? into : scratch;
  const std::int32_t oldWidth = into.width();
  const std::int32_t oldHeight = into.height();
  const int oldBits = into.bitsPerPixel();
  try {
    const bool zeroed = target.reset(l.width, l.height, l.bitsPerPixel);
    fillPixels(source, l, target, zeroed);
  } catch (...) {
    if (inPlace) into.reset(oldWidth, oldHeight, oldBits);
    try {
      throw;
    } catch (const std::bad_alloc&) {
      tooLarge();
    }
  }
  target.colorTable() = std::move(table);
  if (l.hasMasks)
    target.setMasks(l.masks);
  else
    target.clearMasks();
  target.setHeaderKind(l.kind);
  target.setRowOrder(l.order);
  target.details() = l.details;
  if (!inPlace) into.swap(scratch);
}

void decode(auto& source, Bitmap& into, std::uint64_t maxPixelBytes) {
  const std::uint64_t size = source.size();
  if (size == 0) {
    Bitmap empty;
    into.swap(empty);
    return;
  }
  std::uint8_t prefix[kPrefixSize] = {};
  const auto prefixSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kPrefixSize));
  source.read(0, prefix, prefixSize);
  build(source,
        parseHeaders(std::span<const std::uint8_t>(prefix, prefixSize), size, maxPixelBytes), into);
}

}  // namespace

void ReadBmp(std::span<const std::uint8_t> bytes, Bitmap& into, std::uint64_t maxPixelBytes) {
  MemorySource source(bytes);
  decode(source, into, maxPixelBytes);
}

void ReadBmpFile(const std::string& fileName, Bitmap& into, std::uint64_t maxPixelBytes) {
  FileSource source(fileName);
  decode(source, into, maxPixelBytes);
}

BmpInfoHeader ReadBmpInfoHeader(ByteReader& reader) {
  BmpInfoHeader h;
  h.size = reader.readU32();
  if (h.size != kCoreHeaderSize && h.size < kInfoHeaderSize) notValid();
  if (h.size == kCoreHeaderSize) {
    // The OS/2 core header: 16-bit unsigned width and height, no compression, no colour count.
    h.kind = BmpHeaderKind::Os2Core;
    h.width = reader.readU16();
    h.height = reader.readU16();
    h.planes = reader.readU16();
    h.bitsPerPixel = reader.readU16();
    return h;
  }
  h.width = reader.readS32();
  h.height = reader.readS32();
  h.planes = reader.readU16();
  h.bitsPerPixel = reader.readU16();
  h.compression = reader.readU32();
  reader.skip(4);  // the size of the pixel data, which the rows' own size replaces
  h.details.xPelsPerMeter = reader.readS32();
  h.details.yPelsPerMeter = reader.readS32();
  h.colorsUsed = reader.readU32();
  h.details.colorsImportant = reader.readU32();
  return h;
}

std::uint64_t DibPixelOffset(const BmpInfoHeader& header) {
  return header.size + masksBehind(header) + declaredEntries(header) * entrySizeOf(header);
}

void ReadDib(std::span<const std::uint8_t> dib, const BmpInfoHeader& header, Bitmap& into,
             std::uint64_t maxPixelBytes) {
  if (header.size > dib.size()) readError();
  ByteReader r(dib);
  r.skip(header.kind == BmpHeaderKind::Os2Core ? kCoreHeaderSize : kInfoHeaderSize);
  MemorySource source(dib);
  build(source, layoutBehind(header, r, 0, 0, dib.size(), maxPixelBytes), into);
}

}  // namespace zelm
