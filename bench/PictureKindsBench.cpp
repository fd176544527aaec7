// Loading the other picture kinds, side by side with their peers, measured in turn within every
// iteration so that the ratios compare runs under the same conditions (medians over the runs):
//   load of a 6000 x 4000 PNG and JPEG chart <= 1.0 x Qt's QImageReader::read of the same file;
//   a full redraw (reload and annotations) of a picture loaded from PNG <= 1.2 x the same redraw
//   of the picture loaded from a 24-bit BMP;
//   peak memory of a PNG load and its first annotation <= 2 x pixel data + 10 %;
//   a letter-size PDF page at 150 dpi <= 1.2 x poppler's own pdftoppm for that page.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/Picture.h"
#include "picture/PixelBuffer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

fs::path& folder() {
  static fs::path path;
  return path;
}
std::string file(const char* name) {
  return (folder() / name).string();
}

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

/// A chart as a screenshot or a scan shows one: a light background, a grid, curves and text.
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
  for (int curve = 0; curve < 3; ++curve) {
    p.setPen(QPen(QColor::fromHsv(curve * 120, 200, 180), 6));
    QPolygonF line;
    for (int x = 0; x < kWidth; x += 10)
      line << QPointF(x, kHeight / 2 + (curve + 1) * 400 * std::sin(x / (500.0 + curve * 200)));
    p.drawPolyline(line);
  }
  QFont font;
  font.setPixelSize(60);
  p.setFont(font);
  p.setPen(Qt::black);
  for (int i = 0; i < 40; ++i)
    p.drawText(100 + i * 140, kHeight - 80, QString::number(i * 5));
  return image;
}

/// A letter page with a chart drawn as vectors and text.
void writePdf(const std::string& path) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setResolution(72);
  QPainter p(&writer);
  p.setPen(QPen(Qt::gray, 0.5));
  for (int x = 36; x < 576; x += 12)
    p.drawLine(x, 72, x, 720);
  for (int y = 72; y < 720; y += 12)
    p.drawLine(36, y, 576, y);
  p.setPen(QPen(Qt::blue, 2));
  QPolygonF line;
  for (int x = 36; x < 576; ++x)
    line << QPointF(x, 400 + 200 * std::sin(x / 40.0));
  p.drawPolyline(line);
  for (int i = 0; i < 30; ++i)
    p.drawText(40 + i * 18, 740, QString::number(i));
}

/// Loads the file into a fresh picture, as LOAD does.
void openPicture(const std::string& path) {
  zelm::Picture picture;
  const zelm::PageChooser choose = [](const std::string&, const zelm::PagedDocument&) {
    return std::optional<zelm::PageChoice>(zelm::PageChoice{1, 150});
  };
  if (!picture.Open(path, &choose)) std::abort();
  benchmark::DoNotOptimize(picture.bitmap().pixels());
}

void qtRead(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAllocationLimit(0);
  const QImage image = reader.read();
  if (image.isNull()) std::abort();
  benchmark::DoNotOptimize(image.constBits());
}

/// What a full redraw does to the picture: the clean picture back, then the annotations.
void redraw(zelm::Picture& picture, const std::string& path) {
  picture.LoadFromFile(path);
  zelm::DrawingSurface& c = picture.Canvas();
  c.SetPenWidth(4);
  c.SetPenPosition(200, 100);
  c.DrawLineTo(200, 3800);
  c.SetPenPosition(100, 3700);
  c.DrawLineTo(5800, 3700);
  c.SetFontSize(20);
  c.DrawLabel(5700, 3720, "s");
  for (int i = 0; i < 10; ++i) {
    c.DrawEllipse(500 + i * 400, 1000, 504 + i * 400, 1004);
    c.DrawLabel(510 + i * 400, 990, "P" + std::to_string(i));
  }
}

// Times ours and the peer one after the other in each iteration, so that both run under the same
// conditions, and reports both medians and their ratio under the names given.
template <typename Ours, typename Peer>
void SideBySide(benchmark::State& state, const std::string& oursName, Ours ours,
                const std::string& peerName, Peer peer) {
  std::vector<double> ourTimes, peerTimes;
  for (auto _ : state) {
    auto t = Clock::now();
    ours();
    ourTimes.push_back(since(t));
    t = Clock::now();
    peer();
    peerTimes.push_back(since(t));
    state.SetIterationTime((ourTimes.back() + peerTimes.back()) / 1000.0);
  }
  state.counters[oursName + "_ms"] = median(ourTimes);
  state.counters[peerName + "_ms"] = median(peerTimes);
  state.counters[oursName + "/" + peerName] = median(ourTimes) / median(peerTimes);
}

void BM_LoadAgainstQt(benchmark::State& state, const char* name) {
  const std::string path = file(name);
  openPicture(path);
  qtRead(path);
  SideBySide(
      state, "ours", [&] { openPicture(path); }, "qt", [&] { qtRead(path); });
}

void BM_RedrawPngAgainstBmp(benchmark::State& state) {
  zelm::Picture fromPng;
  zelm::Picture fromBmp;
  if (!fromPng.Open(file("chart.png")) || !fromBmp.Open(file("chart.bmp"))) std::abort();
  redraw(fromPng, file("chart.png"));
  redraw(fromBmp, file("chart.bmp"));
  SideBySide(
      state, "png", [&] { redraw(fromPng, file("chart.png")); }, "bmp",
      [&] { redraw(fromBmp, file("chart.bmp")); });
}

long statusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

/// The peak memory a load and its first annotation add, in a child process of its own so that
/// nothing earlier counts, over the picture's pixel data.
double peakOverPixels(const std::string& path) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    // The pixel memory this process kept from earlier pictures would be reused and not count.
    zelm::PixelBuffer::releaseKeptMemory();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS:");
    zelm::Picture picture;
    if (!picture.Open(path)) ::_exit(1);
    picture.Canvas().DrawLineTo(100, 100);  // keeps the clean copy
    const double ratio = (statusKiB("VmHWM:") - before) * 1024.0 /
                         static_cast<double>(picture.bitmap().pixelBytes());
    if (::write(pipeEnds[1], &ratio, sizeof ratio) != sizeof ratio) ::_exit(1);
    ::_exit(0);
  }
  double ratio = 0;
  if (::read(pipeEnds[0], &ratio, sizeof ratio) != sizeof ratio) ratio = -1;
  ::waitpid(child, nullptr, 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  return ratio;
}

void BM_PeakMemoryOfPngLoad(benchmark::State& state) {
  std::vector<double> peaks;
  for (auto _ : state)
    peaks.push_back(peakOverPixels(file("chart.png")));
  state.counters["peak/pixels"] = median(peaks);
}

void BM_PdfPageAgainstPdftoppm(benchmark::State& state) {
  const std::string pdf = file("letter.pdf");
  const std::string command =
      "pdftoppm -r 150 -f 1 -l 1 -singlefile '" + pdf + "' '" + file("page") + "'";
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("pdftoppm (poppler-utils) is missing");
    return;
  }
  openPicture(pdf);
  SideBySide(
      state, "ours", [&] { openPicture(pdf); }, "pdftoppm",
      [&] {
        if (std::system(command.c_str()) != 0) std::abort();
      });
}

BENCHMARK_CAPTURE(BM_LoadAgainstQt, Png, "chart.png")
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAgainstQt, Jpeg, "chart.jpg")
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPngAgainstBmp)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryOfPngLoad)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfPageAgainstPdftoppm)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  char pattern[] = "/tmp/zelm-bench-kinds-XXXXXX";
  folder() = ::mkdtemp(pattern);
  {
    const QImage image = chart();
    image.save(QString::fromStdString(file("chart.png")), "PNG");
    image.save(QString::fromStdString(file("chart.jpg")), "JPEG", 90);
    zelm::Picture picture;
    picture.Paste(image);
    picture.SaveToFile(file("chart.bmp"));
  }
  writePdf(file("letter.pdf"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(folder());
  return 0;
}
