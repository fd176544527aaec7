#include "picture/MetafileDrawing.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <emf2svg.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include "picture/ByteIo.h"

namespace zelm {
namespace {

// A metafile that takes longer than this to draw is shown blank.
constexpr auto kMaxDrawingTime = std::chrono::seconds(10);
// No real metafile's SVG comes near this size.
constexpr std::size_t kMaxSvgBytes = std::size_t{64} << 20;

/// Runs `work` in a child process that writes at most `capacity` bytes into memory shared with
/// this one and returns how many it wrote, or nothing for a failure. The metafile libraries are
/// old C code that reads whatever the file says: in a process of their own a crash, a hang or
/// what they leak costs only the drawing, which is then left blank. Throws std::bad_alloc when
/// the shared memory or the child's process cannot be had.
std::optional<std::vector<std::uint8_t>> runIsolated(
    std::size_t capacity, const std::function<std::optional<std::size_t>(std::uint8_t*)>& work) {
  const std::size_t mapped = sizeof(std::uint64_t) + capacity;
  void* shared = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::bad_alloc();
  auto* length = static_cast<std::uint64_t*>(shared);
  auto* out = static_cast<std::uint8_t*>(shared) + sizeof(std::uint64_t);
  const pid_t child = ::fork();
  if (child < 0 && errno == ENOMEM) {
    ::munmap(shared, mapped);
    throw std::bad_alloc();
  }
  if (child == 0) {
    const std::optional<std::size_t> written = work(out);
    if (written && *written <= capacity) *length = *written;
    ::_exit(written && *written <= capacity ? 0 : 1);
  }
  std::optional<std::vector<std::uint8_t>> result;
  if (child > 0) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kMaxDrawingTime;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    } else if (done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      result.emplace(out, out + *length);
    }
  }
  ::munmap(shared, mapped);
  return result;
}

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kStandardHeaderBytes = 18;

std::uint32_t word32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return le32(bytes.data() + at);
}

/// No record of a metafile is longer than the file, and libwmf allocates the longest record's
/// size, as the header gives it, before it reads one: a header that claims more is corrected in
/// the copy libwmf reads.
void limitLongestRecord(std::vector<unsigned char>& bytes) {
  const std::size_t header =
      bytes.size() >= 4 && word32(bytes, 0) == kPlaceableKey ? kPlaceableBytes : 0;
  const std::size_t longestAt = header + 12;  // mtMaxRecord, in 16-bit words
  if (bytes.size() < longestAt + 4) return;
  const auto words =
      static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() / 2, UINT32_MAX));
  if (word32(bytes, longestAt) <= words) return;
  for (int i = 0; i < 4; ++i)
    bytes[longestAt + static_cast<std::size_t>(i)] = static_cast<unsigned char>(words >> (8 * i));
}

// The records that set how logical units map to the device: the map mode, the window's and the
// viewport's origin and extent, and the saving and restoring of them.
constexpr std::array<std::uint16_t, 11> kMappingRecords = {
    0x0103, 0x020B, 0x020C, 0x020D, 0x020E, 0x020F, 0x0211, 0x0410, 0x0412, 0x001E, 0x0127};
// The records that draw: lines, shapes, regions, text and bitmaps.
constexpr std::array<std::uint16_t, 25> kDrawingRecords = {
    0x0817, 0x0830, 0x0418, 0x0548, 0x0A32, 0x0228, 0x0419, 0x0429, 0x012A,
    0x0213, 0x012B, 0x061D, 0x081A, 0x0325, 0x0324, 0x0538, 0x041B, 0x061C,
    0x041F, 0x0521, 0x0922, 0x0940, 0x0B41, 0x0D33, 0x0F43};

template <std::size_t N>
bool isOneOf(std::uint16_t function, const std::array<std::uint16_t, N>& functions) {
  return std::find(functions.begin(), functions.end(), function) != functions.end();
}

void put16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

/// A placeable metafile that draws nothing but marks the corners of its bounding box, in the
/// mapping the file sets up before it first draws: its own header, the file's mapping records
/// up to its first drawing record, and a flood fill at each corner, which libwmf's scan counts
/// as a point without a pen's width around it. libwmf's box of what it draws is then the frame
/// in the device coordinates it draws the file in. Empty for a file without a placeable header.
std::vector<unsigned char> frameMarks(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kRecordsAt = kPlaceableBytes + kStandardHeaderBytes;
  if (bytes.size() < kRecordsAt || word32(bytes, 0) != kPlaceableKey) return {};
  std::vector<unsigned char> records;
  std::uint32_t longest = 8;  // the flood fill's
  for (std::size_t at = kRecordsAt; bytes.size() - at >= 6;) {
    const std::uint32_t words = word32(bytes, at);
    const std::uint16_t function = le16(bytes.data() + at + 4);
    if (function == 0 || isOneOf(function, kDrawingRecords) || words < 3 ||
        words > (bytes.size() - at) / 2)
      break;
    if (isOneOf(function, kMappingRecords)) {
      records.insert(records.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 * std::size_t{words}));
      longest = std::max(longest, words);
    }
    at += 2 * std::size_t{words};
  }
  // The bounding box: left, top, right, bottom.
  const std::uint16_t box[4] = {le16(bytes.data() + 6), le16(bytes.data() + 8),
                                le16(bytes.data() + 10), le16(bytes.data() + 12)};
  for (int corner = 0; corner < 2; ++corner) {
    put32(records, 8);
    put16(records, 0x0548);  // ExtFloodFill: mode, colour, y, x
    put16(records, 0);
    put32(records, 0);
    put16(records, box[2 * corner + 1]);
    put16(records, box[2 * corner]);
  }
  put32(records, 3);  // the end of the records
  put16(records, 0);

  std::vector<unsigned char> marks(bytes.begin(), bytes.begin() + kPlaceableBytes);
  put16(marks, 1);  // the standard header: in memory, 9 words, version 0x300
  put16(marks, 9);
  put16(marks, 0x300);
  put32(marks, static_cast<std::uint32_t>(9 + records.size() / 2));
  put16(marks, 0);  // no objects
  put32(marks, longest);
  put16(marks, 0);
  marks.insert(marks.end(), records.begin(), records.end());
  return marks;
}

/// libwmf's player with its bitmap device, released when it goes (all but the bitmap, which
/// libwmf gives no way to free: it runs in a process of its own).
class WmfPlayer {
 public:
  WmfPlayer() {
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&m_api, flags, &options) != wmf_E_None) m_failed = true;
  }
  ~WmfPlayer() {
    if (m_api) wmf_api_destroy(m_api);
  }
  WmfPlayer(const WmfPlayer&) = delete;
  WmfPlayer& operator=(const WmfPlayer&) = delete;

  /// Reads the file's records; the box of what they draw, in device coordinates, or nothing
  /// when libwmf cannot read them.
  std::optional<wmfD_Rect> scan(std::span<const std::uint8_t> bytes) {
    if (m_failed || !m_api) return std::nullopt;
    // libwmf reads through a pointer to non-const bytes; it does not write them.
    m_bytes.assign(bytes.begin(), bytes.end());
    limitLongestRecord(m_bytes);
    if (wmf_mem_open(m_api, m_bytes.data(), static_cast<long>(m_bytes.size())) != wmf_E_None)
      return std::nullopt;
    wmfD_Rect box{};
    if (wmf_scan(m_api, 0, &box) != wmf_E_None) return std::nullopt;
    return box;
  }

  /// Draws the scanned file with `frame` (device coordinates) laid over width x height into
  /// `out` (4 bytes a pixel, 0xFFRRGGBB); false when it cannot.
  bool play(const wmfD_Rect& frame, int width, int height, QRgb* out) {
    wmf_gd_t* device = WMF_GD_GetData(m_api);
    device->type = wmf_gd_image;
    device->bbox = frame;
    device->width = static_cast<unsigned>(width);
    device->height = static_cast<unsigned>(height);
    wmfD_Rect drawn{};  // where libwmf tells the box of what it drew
    if (wmf_play(m_api, 0, &drawn) != wmf_E_None || !device->gd_image) return false;
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels) return false;
    for (int y = 0; y < height; ++y, out += width) {
      const int* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = 0; x < width; ++x) {
        // gd's true colour: 7 bits of transparency (0 opaque, 127 clear) above red, green, blue.
        const auto p = static_cast<std::uint32_t>(in[x]);
        const unsigned clear = p >> 24 & 0x7F;
        const unsigned alpha = 255 - (clear * 255 + 63) / 127;
        QRgb rgb = 0xFF000000u | (p & 0xFFFFFF);
        if (alpha < 255) {
          const auto lay = [alpha](unsigned c) {
            return (c * alpha + 255 * (255 - alpha) + 127) / 255;
          };
          rgb = qRgb(static_cast<int>(lay(qRed(rgb))), static_cast<int>(lay(qGreen(rgb))),
                     static_cast<int>(lay(qBlue(rgb))));
        }
        out[x] = rgb;
      }
    }
    return true;
  }

 private:
  wmfAPI* m_api = nullptr;
  bool m_failed = false;
  std::vector<unsigned char> m_bytes;
};

/// Draws a Windows metafile at width x height into `out`. The picture is the placeable header's
/// bounding box, at the units per inch it gives, wherever the records draw in it; a file whose
/// frame libwmf cannot place is fitted to the box of what it draws.
bool drawWmf(std::span<const std::uint8_t> bytes, int width, int height, QRgb* out) {
  WmfPlayer player;
  std::optional<wmfD_Rect> frame = player.scan(bytes);
  if (!frame) return false;
  const std::vector<unsigned char> marks = frameMarks(bytes);
  if (!marks.empty()) {
    const std::optional<wmfD_Rect> placed = WmfPlayer().scan(marks);
    const auto hasArea = [](const wmfD_Rect& r) {
      const double width = double{r.BR.x} - r.TL.x, height = double{r.BR.y} - r.TL.y;
      return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
    };
    if (placed && hasArea(*placed)) frame = placed;
  }
  return player.play(*frame, width, height, out);
}

QImage drawEmf(std::span<const std::uint8_t> bytes, int width, int height) {
  generatorOptions options{};
  char nameSpace[] = "";
  options.nameSpace = nameSpace;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = width;
  options.imgHeight = height;
  const auto svg = runIsolated(kMaxSvgBytes, [&](std::uint8_t* out) -> std::optional<std::size_t> {
    std::vector<char> input(bytes.begin(), bytes.end());
    char* text = nullptr;
    std::size_t length = 0;
    if (!emf2svg(input.data(), input.size(), &text, &length, &options) || !text ||
        length > kMaxSvgBytes)
      return std::nullopt;
    std::memcpy(out, text, length);
    return length;
  });
  if (!svg || svg->empty()) return {};
  const QByteArray text(reinterpret_cast<const char*>(svg->data()),
                        static_cast<qsizetype>(svg->size()));
  QSvgRenderer renderer;
  if (!renderer.load(text) || !renderer.isValid()) return {};
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, width, height));
  return image;
}

}  // namespace

QImage DrawMetafile(std::span<const std::uint8_t> bytes, MetafileFormat format, QImage blank) {
  if (blank.isNull()) return blank;
  const int width = blank.width();
  const int height = blank.height();
  if (format == MetafileFormat::Enhanced) {
    QImage drawing = drawEmf(bytes, width, height);
    return drawing.isNull() ? blank : drawing;
  }
  const std::size_t pixelBytes =
      std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const auto pixels = runIsolated(pixelBytes, [&](std::uint8_t* out) -> std::optional<std::size_t> {
    if (!drawWmf(bytes, width, height, reinterpret_cast<QRgb*>(out))) return std::nullopt;
    return pixelBytes;
  });
  if (!pixels || pixels->size() != pixelBytes) return blank;
  QImage drawing(width, height, QImage::Format_RGB32);
  if (drawing.isNull()) return blank;
  for (int y = 0; y < height; ++y)
    std::memcpy(drawing.scanLine(y), pixels->data() + std::size_t{4} * width * y,
                std::size_t{4} * width);
  return drawing;
}

}  // namespace zelm
