// The vector kinds, drawn once at load into a 24-bit bitmap on white: SVG through Qt's SVG
// renderer, PDF pages through poppler.
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include <poppler-qt6.h>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "picture/BitmapImage.h"
#include "picture/PictureReaders.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

// An SVGZ file inflates to at most this much; real drawings are far smaller, and a file that
// inflates further only asks for memory.
constexpr std::size_t kMaxSvgBytes = std::size_t{64} << 20;
constexpr double kCssPixelsPerInch = 96.0;

/// The bytes of an SVGZ file inflated, or the bytes themselves when they are not gzip data.
QByteArray svgText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 0x1F || bytes[1] != 0x8B)
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
  z_stream stream{};
  // 16 + 15: a gzip header and the largest window.
  if (inflateInit2(&stream, 16 + 15) != Z_OK) throw std::bad_alloc();
  QByteArray out;
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (out.size() >= static_cast<qsizetype>(kMaxSvgBytes)) break;
    const qsizetype used = out.size();
    out.resize(std::min<qsizetype>(std::max<qsizetype>(used * 2, 1 << 16), kMaxSvgBytes));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = static_cast<uInt>(out.size() - used);
    result = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (result != Z_OK && result != Z_STREAM_END) break;
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) throw Error(kSvgNotValid);
  return out;
}

/// A length of the root element in CSS pixels; nullopt for a missing, relative or bad one.
std::optional<double> cssPixels(QStringView text) {
  text = text.trimmed();
  static constexpr std::pair<const char*, double> kUnits[] = {
      {"px", 1.0},
      {"pt", kCssPixelsPerInch / 72},
      {"pc", kCssPixelsPerInch / 6},
      {"in", kCssPixelsPerInch},
      {"cm", kCssPixelsPerInch / 2.54},
      {"mm", kCssPixelsPerInch / 25.4},
  };
  double factor = 1.0;
  for (const auto& [unit, perUnit] : kUnits) {
    if (text.endsWith(QLatin1String(unit))) {
      text.chop(2);
      factor = perUnit;
      break;
    }
  }
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value * factor;
}

/// The drawing's own size: its width and height (physical units at 96 per inch), or its view
/// box where they are missing or relative.
QSizeF svgSize(const QByteArray& text, const QSvgRenderer& renderer) {
  QXmlStreamReader xml(text);
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
  }
  if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("svg"))
    throw Error(kSvgNotValid);
  const auto attributes = xml.attributes();
  std::optional<double> width = cssPixels(attributes.value(QLatin1String("width")));
  std::optional<double> height = cssPixels(attributes.value(QLatin1String("height")));
  const QRectF box = renderer.viewBoxF();
  if (box.width() > 0 && box.height() > 0) {
    const double aspect = box.width() / box.height();
    if (!width && height) width = *height * aspect;
    if (!height && width) height = *width / aspect;
    if (!width) width = box.width();
    if (!height) height = box.height();
  }
  if (!width || !height) throw Error(kSvgNotValid);
  return {*width, *height};
}

std::int64_t pixelsOf(double length) {
  if (!std::isfinite(length) || length > 1e12) return INT64_MAX;
  return std::max<std::int64_t>(1, std::llround(length));
}

// ---- PDF

void ignorePopplerMessage(const QString&, const QVariant&) {}

void silencePoppler() {
  static const bool silenced = [] {
    Poppler::setDebugErrorFunction(ignorePopplerMessage, QVariant());
    return true;
  }();
  (void)silenced;
}

class PdfPages final : public PagedDocument {
 public:
  explicit PdfPages(const Poppler::Document& document) : m_document(document) {}

  int pageCount() const override { return m_document.numPages(); }
  QSizeF pageSize(int page) const override {
    const auto p = m_document.page(page - 1);
    return p ? p->pageSizeF() : QSizeF();
  }
  QImage preview(int page, int side) const override {
    const auto p = m_document.page(page - 1);
    if (!p) return {};
    const QSizeF size = p->pageSizeF();
    const double longest = std::max(size.width(), size.height());
    if (!(longest > 0)) return {};
    const double dpi = side * 72.0 / longest;
    return p->renderToImage(dpi, dpi);
  }

 private:
  const Poppler::Document& m_document;
};

[[noreturn]] void pdfError(const char* message, const std::string& fileName) {
  throw Error(FormatMessage(message, fileName));
}

/// Poppler ends the process when it cannot get memory. The memory of the page's picture is
/// made sure of before it draws: the 24-bit bitmap is made, and room for poppler's 32-bit image
/// and its 24-bit copy is mapped once; std::bad_alloc when either cannot be had.
void makeRoomForPage(QSize size, Bitmap& bitmap) {
  bitmap.reset(size.width(), size.height(), 24);
  const std::size_t room = std::size_t{7} * static_cast<std::size_t>(size.width()) *
                           static_cast<std::size_t>(size.height());
  void* memory = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::munmap(memory, room);
}

}  // namespace

QSize PagePixelSize(QSizeF points, double dotsPerInch) {
  if (!std::isfinite(points.width()) || !std::isfinite(points.height()) ||
      !std::isfinite(dotsPerInch) || !(dotsPerInch > 0))
    throw Error(kBitmapTooLarge);
  const auto side = [&](double length) {
    return static_cast<int>(
        std::clamp<double>(std::round(length * dotsPerInch / 72.0), 1, INT32_MAX));
  };
  return {side(points.width()), side(points.height())};
}

int MaxDotsPerInch(QSizeF points) {
  if (!std::isfinite(points.width()) || !std::isfinite(points.height())) return 1;
  // The pixel count grows with the square of the resolution; step down from the estimate until
  // the rounded size fits.
  const double area = std::max(points.width(), 1e-6) * std::max(points.height(), 1e-6);
  int dpi = static_cast<int>(std::clamp(
      std::floor(72.0 * std::sqrt(static_cast<double>(kMaxPixelBytes) / 3 / area)), 1.0, 1e6));
  while (dpi > 1) {
    const QSize size = PagePixelSize(points, dpi);
    if (Bitmap::strideFor(size.width(), 24) * static_cast<std::uint64_t>(size.height()) <=
        kMaxPixelBytes)
      break;
    --dpi;
  }
  return dpi;
}

DecodedPicture ReadSvg(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  const QByteArray text = svgText(bytes);
  QSvgRenderer renderer;
  if (!renderer.load(text) || !renderer.isValid()) throw Error(kSvgNotValid);
  const QSizeF size = svgSize(text, renderer);
  const std::int64_t width = pixelsOf(size.width());
  const std::int64_t height = pixelsOf(size.height());
  CheckPixelLimit(width, height, kSvgNotValid);
  DecodedPicture decoded;
  decoded.bitmap.reset(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 24);
  QImage view = BitmapImage(decoded.bitmap);
  view.fill(Qt::white);
  QPainter painter(&view);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, static_cast<double>(width), static_cast<double>(height)));
  return decoded;
}

DecodedPicture ReadPdf(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
  silencePoppler();
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
  const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
  if (!document) pdfError(kPdfDamagedMessage, options.fileName);
  if (document->isLocked()) pdfError(kPdfLockedMessage, options.fileName);
  if (document->numPages() < 1) pdfError(kPdfNoPagesMessage, options.fileName);
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);

  PageChoice choice;
  if (options.choosePage) {
    const std::optional<PageChoice> chosen =
        (*options.choosePage)(options.fileName, PdfPages(*document));
    if (!chosen) {
      DecodedPicture cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
    choice = *chosen;
  }
  const std::unique_ptr<Poppler::Page> page =
      choice.page >= 1 && choice.page <= document->numPages() ? document->page(choice.page - 1)
                                                              : nullptr;
  if (!page) pdfError(kPdfDamagedMessage, options.fileName);
  const QSize size = PagePixelSize(page->pageSizeF(), choice.dotsPerInch);
  CheckPixelLimit(size.width(), size.height(), kBitmapNotValid);
  DecodedPicture decoded;
  makeRoomForPage(size, decoded.bitmap);
  const QImage image = page->renderToImage(choice.dotsPerInch, choice.dotsPerInch);
  if (image.isNull()) pdfError(kPdfDamagedMessage, options.fileName);
  LayOnWhite(image, decoded.bitmap);
  return decoded;
}

}  // namespace zelm
