#include "picture/MetafileDrawing.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <emf2svg.h>

#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

namespace zelm {
namespace {

/// libwmf's player with its bitmap device, released when it goes.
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

  /// The drawing at width x height, or a null image.
  QImage play(std::span<const std::uint8_t> bytes, int width, int height) {
    if (m_failed || !m_api) return {};
    // libwmf reads through a pointer to non-const bytes; it does not write them.
    m_bytes.assign(bytes.begin(), bytes.end());
    if (wmf_mem_open(m_api, m_bytes.data(), static_cast<long>(m_bytes.size())) != wmf_E_None)
      return {};
    wmfD_Rect box{};
    if (wmf_scan(m_api, 0, &box) != wmf_E_None) return {};
    wmf_gd_t* device = WMF_GD_GetData(m_api);
    device->type = wmf_gd_image;
    device->bbox = box;
    device->width = static_cast<unsigned>(width);
    device->height = static_cast<unsigned>(height);
    if (wmf_play(m_api, 0, &box) != wmf_E_None || !device->gd_image) return {};
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) {
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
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
    return image;
  }

 private:
  wmfAPI* m_api = nullptr;
  bool m_failed = false;
  std::vector<unsigned char> m_bytes;
};

QImage drawEmf(std::span<const std::uint8_t> bytes, int width, int height) {
  generatorOptions options{};
  char nameSpace[] = "";
  options.nameSpace = nameSpace;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = width;
  options.imgHeight = height;
  std::vector<char> input(bytes.begin(), bytes.end());
  char* svg = nullptr;
  std::size_t length = 0;
  const int converted = emf2svg(input.data(), input.size(), &svg, &length, &options);
  const QByteArray text = svg ? QByteArray(svg, static_cast<qsizetype>(length)) : QByteArray();
  std::free(svg);
  if (!converted || text.isEmpty()) return {};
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
  QImage drawing = format == MetafileFormat::Windows
                       ? WmfPlayer().play(bytes, blank.width(), blank.height())
                       : drawEmf(bytes, blank.width(), blank.height());
  return drawing.isNull() ? blank : drawing;
}

}  // namespace zelm
