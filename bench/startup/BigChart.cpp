// Writes the two large charts bench/startup/open_big.sh opens: a 6000 x 4000 chart as a scanner
// gives it, grain and all, as a JPEG of about 4 MB, and the same chart clean as a PNG, the way a
// plotting program exports it:
//   big_chart <folder>      writes <folder>/big.jpg and <folder>/big.png
// The grain comes from a fixed seed, so every run writes the same files.

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPolygonF>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// The scan's grain: each channel of each pixel moves by up to this much either way.
constexpr int kGrain = 13;
constexpr int kJpegQuality = 85;

/// A chart: off-white paper, a grid, three curves and the numbers of an axis.
QImage chart() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(qRgb(250, 250, 245));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 200, 200), 2));
  for (int x = 0; x < kWidth; x += 150)
    p.drawLine(x, 0, x, kHeight);
  for (int y = 0; y < kHeight; y += 150)
    p.drawLine(0, y, kWidth, y);
  p.setPen(QPen(Qt::black, 4));
  p.drawLine(300, 200, 300, kHeight - 300);
  p.drawLine(300, kHeight - 300, kWidth - 200, kHeight - 300);
  for (int curve = 0; curve < 3; ++curve) {
    p.setPen(QPen(QColor::fromHsv(curve * 120, 200, 180), 6));
    QPolygonF line;
    for (int x = 300; x < kWidth - 200; x += 10)
      line << QPointF(x, kHeight / 2 + (curve + 1) * 400 * std::sin(x / (500.0 + curve * 200)));
    p.drawPolyline(line);
  }
  QFont font;
  font.setPixelSize(60);
  p.setFont(font);
  p.setPen(Qt::black);
  for (int i = 0; i < 38; ++i)
    p.drawText(280 + i * 150, kHeight - 200, QString::number(i * 5));
  return image;
}

/// The chart as scanned: every channel moved by a little grain, the same for every run.
QImage scanned(QImage image) {
  std::uint32_t state = 2463534242u;
  const auto next = [&state] {  // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const auto grainy = [](int channel, std::uint32_t random) {
    const int moved = channel + static_cast<int>(random % (2 * kGrain + 1)) - kGrain;
    return moved < 0 ? 0 : moved > 255 ? 255 : moved;
  };
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t r = next();
      row[x] = qRgb(grainy(qRed(row[x]), r), grainy(qGreen(row[x]), r >> 8),
                    grainy(qBlue(row[x]), r >> 16));
    }
  }
  return image;
}

bool write(const QImage& image, const QString& file, const char* format, int quality) {
  QImageWriter writer(file, format);
  writer.setQuality(quality);
  if (writer.write(image)) return true;
  std::fprintf(stderr, "big_chart: cannot write %s: %s\n", qPrintable(file),
               qPrintable(writer.errorString()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: big_chart <folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QImage clean = chart();
  return write(scanned(clean), folder + "/big.jpg", "jpeg", kJpegQuality) &&
                 write(clean, folder + "/big.png", "png", -1)
             ? 0
             : 1;
}
