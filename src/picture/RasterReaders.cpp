// The raster kinds: PNG through libspng and JPEG through libjpeg-turbo, both straight into the
// bitmap's rows, and the kinds of Qt's image readers through a QImage.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <jerror.h>
#include <jpeglib.h>
#include <spng.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include "picture/BitmapImage.h"
#include "picture/PictureReaders.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

// Ancillary chunks (text, profiles) are skipped beyond these sizes, so that no chunk can ask for
// a big allocation.
constexpr std::size_t kMaxChunkBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxChunkCacheBytes = std::size_t{32} << 20;
// A progressive JPEG keeps every coefficient of the picture; a valid one near the pixel limit
// needs about twice the pixel data. More scans than this only serve to keep the decoder busy.
constexpr long kMaxJpegMemory = static_cast<long>(3 * kMaxPixelBytes);
constexpr int kMaxJpegScans = 1000;
// Qt's readers hold a 32-bit image of a picture within the limit.
constexpr int kQtAllocationLimitMiB = static_cast<int>(kMaxPixelBytes * 4 / 3 >> 20) + 16;

inline std::uint8_t onWhite(unsigned channel, unsigned alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

/// Straight RGBA pixels laid on white into BGR pixels.
void rgbaOnWhite(const std::uint8_t* rgba, std::uint8_t* bgr, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, rgba += 4, bgr += 3) {
    const unsigned a = rgba[3];
    if (a == 255) {
      bgr[0] = rgba[2];
      bgr[1] = rgba[1];
      bgr[2] = rgba[0];
    } else {
      bgr[0] = onWhite(rgba[2], a);
      bgr[1] = onWhite(rgba[1], a);
      bgr[2] = onWhite(rgba[0], a);
    }
  }
}

void swapRedBlue(std::uint8_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, pixels += 3)
    std::swap(pixels[0], pixels[2]);
}

// ---- PNG

struct SpngContext {
  spng_ctx* ctx = spng_ctx_new(0);
  ~SpngContext() { spng_ctx_free(ctx); }
};

[[noreturn]] void invalidPng() {
  throw Error(kPngNotValid);
}

// ---- JPEG

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool outOfMemory = false;
};

void jpegFail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  errors->outOfMemory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
  std::longjmp(errors->jump, 1);
}
/// Warnings are not shown, but the two that say the compressed data ended before the picture did
/// (the file cut short, or a segment cut short before the next marker) fail the picture: the
/// decoder would fill the rows it lacks with grey or the blur of the scans it had.
void jpegWarning(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) jpegFail(cinfo);
}

/// The end marker the source gives once the file's bytes are used up. Some cameras and scanners
/// end a file without it although every row is there: such a file loads whole, while a file cut
/// in its pixels meets this marker where the decoder still needs data, which it reports.
constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

boolean jpegFillPastTheEnd(j_decompress_ptr cinfo) {
  jpeg_source_mgr* source = cinfo->src;
  // Asked again after the end marker was given: the decoder wanted data beyond the file's end.
  if (source->next_input_byte == kEndOfImage + sizeof kEndOfImage) WARNMS(cinfo, JWRN_JPEG_EOF);
  source->next_input_byte = kEndOfImage;
  source->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void jpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) jpegFail(cinfo);
}

/// What the decoding below needs from the caller, kept out of the function that calls setjmp so
/// that a jump skips no destructor.
struct JpegJob {
  std::span<const std::uint8_t> bytes;
  Bitmap* bitmap = nullptr;
  std::uint8_t* cmykRow = nullptr;  // set by the caller once the header asks for it
  bool tooLarge = false;
  bool needsCmykRow = false;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
};

/// Reads the header (first call, bitmap not set yet) or the whole picture into job.bitmap.
/// Returns false when the file is not a valid JPEG image.
bool runJpeg(JpegJob& job, bool decode) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegWarning;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (errors.outOfMemory) job.tooLarge = true;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxJpegMemory;
  progress.progress_monitor = jpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  cinfo.src->fill_input_buffer = jpegFillPastTheEnd;
  jpeg_read_header(&cinfo, TRUE);
  job.width = cinfo.image_width;
  job.height = cinfo.image_height;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  job.needsCmykRow = cmyk;
  if (!decode) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != job.width || cinfo.output_height != job.height)
    jpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  // Adobe's CMYK JPEGs store the inks inverted, which is how Photoshop writes them all.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    const auto y = static_cast<std::int32_t>(cinfo.output_scanline);
    if (!cmyk) {
      JSAMPROW rows[16];
      JDIMENSION n = 0;
      while (n < 16 && cinfo.output_scanline + n < cinfo.output_height) {
        rows[n] = job.bitmap->row(y + static_cast<std::int32_t>(n));
        ++n;
      }
      if (jpeg_read_scanlines(&cinfo, rows, n) == 0)
        jpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
      continue;
    }
    JSAMPROW row = job.cmykRow;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) jpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    std::uint8_t* out = job.bitmap->row(y);
    for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
      unsigned c = row[4 * x], m = row[4 * x + 1], yl = row[4 * x + 2], k = row[4 * x + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        yl = 255 - yl;
        k = 255 - k;
      }
      out[3 * x] = static_cast<std::uint8_t>((yl * k + 127) / 255);
      out[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
      out[3 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---- GIF

/// Whether the first image of a GIF file is whole: after the screen descriptor, the colour
/// tables and any extensions, its data blocks reach their closing empty block within the file.
/// Qt's reader gives a first image cut short as a picture, its missing rows black, or those of
/// an interlaced one filled from the passes it has.
bool gifFirstImageIsWhole(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kScreenEnd = 13;  // signature, version, logical screen descriptor
  if (bytes.size() < kScreenEnd) return false;
  const auto colourTableBytes = [](std::uint8_t flags) {
    return flags & 0x80 ? std::size_t{3} << ((flags & 7) + 1) : 0;
  };
  std::size_t at = kScreenEnd + colourTableBytes(bytes[10]);
  // Data sub-blocks: a length byte, that many bytes, and so on to a length of 0.
  const auto skipSubBlocks = [&] {
    while (at < bytes.size()) {
      const std::size_t length = bytes[at++];
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  while (at < bytes.size()) {
    const std::uint8_t introducer = bytes[at++];
    if (introducer == '!') {
      ++at;  // the extension's label
      if (!skipSubBlocks()) return false;
    } else if (introducer == ',') {
      constexpr std::size_t kDescriptorBytes = 9;  // after the introducer
      if (bytes.size() - at < kDescriptorBytes) return false;
      // The descriptor, the local colour table and the LZW code size, then the image's data.
      at += kDescriptorBytes + colourTableBytes(bytes[at + 8]) + 1;
      return skipSubBlocks();
    } else {
      return false;  // the trailer, or no block at all, before any image
    }
  }
  return false;
}

/// The width and height in the header of a PBM, PGM or PPM file ("P1" to "P6", then the two
/// numbers, with white space and comments between), read here because Qt's reader refuses
/// sizes beyond 32767 as invalid rather than as too large.
std::optional<std::pair<std::uint64_t, std::uint64_t>> portableAnymapSize(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6') return std::nullopt;
  std::size_t i = 2;
  std::uint64_t numbers[2] = {0, 0};
  for (std::uint64_t& number : numbers) {
    while (i < bytes.size() && (std::isspace(bytes[i]) || bytes[i] == '#')) {
      if (bytes[i] == '#')
        while (i < bytes.size() && bytes[i] != '\n')
          ++i;
      else
        ++i;
    }
    if (i >= bytes.size() || !std::isdigit(bytes[i])) return std::nullopt;
    while (i < bytes.size() && std::isdigit(bytes[i]) && number < (std::uint64_t{1} << 40))
      number = number * 10 + (bytes[i++] - '0');
  }
  return std::pair{numbers[0], numbers[1]};
}

}  // namespace

void CheckPixelLimit(std::int64_t width, std::int64_t height, const char* notValid) {
  if (width <= 0 || height <= 0) throw Error(notValid);
  if (width > INT32_MAX || height > INT32_MAX ||
      Bitmap::strideFor(width, 24) > kMaxPixelBytes / static_cast<std::uint64_t>(height))
    throw Error(kBitmapTooLarge);
}

void LayOnWhite(const QImage& source, Bitmap& into) {
  CheckPixelLimit(source.width(), source.height(), kBitmapNotValid);
  const bool alpha = source.hasAlphaChannel();
  const QImage image =
      source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  if (image.isNull()) throw std::bad_alloc();
  into.reset(image.width(), image.height(), 24);
  const auto width = static_cast<std::size_t>(image.width());
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* out = into.row(y);
    if (alpha) {
      rgbaOnWhite(image.constScanLine(y), out, width);
    } else {
      std::memcpy(out, image.constScanLine(y), 3 * width);
      swapRedBlue(out, width);
    }
  }
}

DecodedPicture ReadPng(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  SpngContext png;
  if (!png.ctx) throw std::bad_alloc();
  spng_set_chunk_limits(png.ctx, kMaxChunkBytes, kMaxChunkCacheBytes);
  if (spng_set_png_buffer(png.ctx, bytes.data(), bytes.size()) != 0) invalidPng();
  spng_ihdr ihdr{};
  if (spng_get_ihdr(png.ctx, &ihdr) != 0) invalidPng();
  CheckPixelLimit(ihdr.width, ihdr.height, kPngNotValid);

  spng_trns trns{};
  const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                     ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                     spng_get_trns(png.ctx, &trns) == 0;
  const int format = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  const int flags = alpha ? SPNG_DECODE_TRNS : 0;
  const std::size_t width = ihdr.width;
  const std::size_t rowBytes = width * (alpha ? 4 : 3);

  DecodedPicture decoded;
  Bitmap& bitmap = decoded.bitmap;
  if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
    // The passes of an interlaced picture fill its rows out of order: decode it whole first.
    std::size_t size = 0;
    if (spng_decoded_image_size(png.ctx, format, &size) != 0) invalidPng();
    std::unique_ptr<std::uint8_t[]> whole(new std::uint8_t[size]);
    if (spng_decode_image(png.ctx, whole.get(), size, format, flags) != 0) invalidPng();
    bitmap.reset(static_cast<std::int32_t>(ihdr.width), static_cast<std::int32_t>(ihdr.height), 24);
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
      const std::uint8_t* in = whole.get() + static_cast<std::size_t>(y) * rowBytes;
      if (alpha) {
        rgbaOnWhite(in, bitmap.row(y), width);
      } else {
        std::memcpy(bitmap.row(y), in, rowBytes);
        swapRedBlue(bitmap.row(y), width);
      }
    }
    return decoded;
  }

  if (spng_decode_image(png.ctx, nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE) != 0)
    invalidPng();
  bitmap.reset(static_cast<std::int32_t>(ihdr.width), static_cast<std::int32_t>(ihdr.height), 24);
  std::unique_ptr<std::uint8_t[]> rgba(alpha ? new std::uint8_t[rowBytes] : nullptr);
  for (std::int32_t y = 0; y < bitmap.height(); ++y) {
    std::uint8_t* out = bitmap.row(y);
    const int result = spng_decode_row(png.ctx, alpha ? rgba.get() : out, rowBytes);
    if (result != 0 && !(result == SPNG_EOI && y + 1 == bitmap.height())) invalidPng();
    if (alpha)
      rgbaOnWhite(rgba.get(), out, width);
    else
      swapRedBlue(out, width);
  }
  return decoded;
}

DecodedPicture ReadJpeg(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  JpegJob job;
  job.bytes = bytes;
  if (!runJpeg(job, false)) throw Error(kJpegNotValid);
  CheckPixelLimit(job.width, job.height, kJpegNotValid);
  DecodedPicture decoded;
  decoded.bitmap.reset(static_cast<std::int32_t>(job.width), static_cast<std::int32_t>(job.height),
                       24);
  std::unique_ptr<std::uint8_t[]> cmykRow(
      job.needsCmykRow ? new std::uint8_t[std::size_t{4} * job.width] : nullptr);
  job.bitmap = &decoded.bitmap;
  job.cmykRow = cmykRow.get();
  if (!runJpeg(job, true)) {
    if (job.tooLarge) throw Error(kBitmapTooLarge);
    throw Error(kJpegNotValid);
  }
  return decoded;
}

void AllowQtImagesWithinPixelLimit() {
  QImageReader::setAllocationLimit(kQtAllocationLimitMiB);
}

DecodedPicture ReadWithQt(std::span<const std::uint8_t> bytes, const char* format,
                          const char* notValid) {
  if (format[0] == 'p' && format[2] == 'm') {  // pbm, pgm, ppm
    if (const auto size = portableAnymapSize(bytes))
      CheckPixelLimit(static_cast<std::int64_t>(std::min<std::uint64_t>(size->first, INT64_MAX)),
                      static_cast<std::int64_t>(std::min<std::uint64_t>(size->second, INT64_MAX)),
                      notValid);
  }
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  AllowQtImagesWithinPixelLimit();
  // The size comes from the header; a reader that cannot tell it without decoding is still held
  // by the allocation limit.
  const QSize size = reader.size();
  if (size.isValid()) CheckPixelLimit(size.width(), size.height(), notValid);
  if (std::string_view(format) == "gif" && !gifFirstImageIsWhole(bytes)) throw Error(notValid);
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw Error(notValid);
  DecodedPicture decoded;
  LayOnWhite(image, decoded.bitmap);
  return decoded;
}

std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap, const QImage& image) {
  // A 32-bit bitmap is seen as Format_RGB32, whose fourth byte the writer does not take for alpha.
  const QImage source = bitmap.empty() ? image : BitmapImage(const_cast<Bitmap&>(bitmap));
  if (source.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(source)) throw Error(kStreamWriteError);
  return {bytes.begin(), bytes.end()};
}

}  // namespace zelm
