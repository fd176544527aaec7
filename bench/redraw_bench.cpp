// The full redraw of a large chart: the reload of the picture from its file, the axes with
// their heads, ticks and labels, the coordinate list and the point markers, at 32, 24 and 8
// bits per pixel, next to the floor F, a bare read() of the same file into a buffer kept across
// runs. The counter redraw/F is the ratio the redraw is held to: at most 4 at 24 and 32 bits,
// at most 5 at 8 bits.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "model/AnnotationDrawing.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "picture/BmpWriter.h"
#include "picture/Canvas.h"
#include "picture/FontSetup.h"
#include "picture/Picture.h"

namespace zelm {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A chart: white paper, a grid every 100 pixels and a dark curve, in the bitmap's own format.
Bitmap MakeChart(int bitsPerPixel) {
  Bitmap bitmap;
  bitmap.reset(kWidth, kHeight, bitsPerPixel);
  if (bitsPerPixel == 8) {
    for (std::uint32_t i = 0; i < 256; ++i)
      bitmap.colorTable().push_back(i << 16 | i << 8 | i);
  }
  Canvas canvas(bitmap);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetPenColor(MakeColor(255, 255, 255));
  canvas.SetPenWidth(kHeight * 3);
  canvas.SetPenPosition(0, kHeight / 2);
  canvas.DrawLineTo(kWidth, kHeight / 2);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(MakeColor(192, 192, 192));
  for (int x = 0; x < kWidth; x += 100) {
    canvas.SetPenPosition(x, 0);
    canvas.DrawLineTo(x, kHeight);
  }
  for (int y = 0; y < kHeight; y += 100) {
    canvas.SetPenPosition(0, y);
    canvas.DrawLineTo(kWidth, y);
  }
  canvas.SetPenColor(MakeColor(32, 32, 32));
  canvas.SetPenWidth(5);
  canvas.SetPenPosition(0, kHeight - 1);
  for (int x = 0; x <= kWidth; x += 50)
    canvas.DrawLineTo(x, kHeight - 1 - x * x / 9000);
  return bitmap;
}

// The charts written once per run into a folder of their own, removed at the end.
class ChartFiles {
 public:
  ChartFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelm-redraw-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
  }
  ~ChartFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  const std::string& file(int bitsPerPixel) {
    auto found = m_files.find(bitsPerPixel);
    if (found != m_files.end()) return found->second;
    const std::string name = m_folder + "/chart" + std::to_string(bitsPerPixel) + ".bmp";
    WriteBmpFile(MakeChart(bitsPerPixel), name);
    return m_files.emplace(bitsPerPixel, name).first->second;
  }

 private:
  std::string m_folder;
  std::map<int, std::string> m_files;
};

ChartFiles& Charts() {
  static ChartFiles charts;
  return charts;
}

// F: the whole file read with read() into a buffer that is kept, and so touched only once.
void ReadFloor(const std::string& fileName, std::vector<std::uint8_t>& buffer) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + fileName);
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// What the window hands the redraw: its picture on the chart file, the red font of the font
// dialog and the unit counts as typed.
class ChartSources final : public AnnotationSources {
 public:
  explicit ChartSources(std::string fileName) : m_fileName(std::move(fileName)) {}

  AnnotatedPicture& Picture() override { return m_picture; }
  std::string OpenFileName() const override { return m_fileName; }
  Color FontColor() const override { return MakeColor(255, 0, 0); }
  std::string XDivText() const override { return "10"; }
  std::string YDivText() const override { return "2.5"; }

 private:
  zelm::Picture m_picture;
  std::string m_fileName;
};

// The chart digitized as a user would with the picture stretched over a 1000 x 667 view: both
// axes, a scale on each and the full table of points.
DigitizerState ChartState() {
  DigitizerState state;
  SetScales(state, kWidth, kHeight, 1000, 667);
  state.AxisTable[X1][XAxis] = 300;
  state.AxisTable[X2][XAxis] = 5700;
  state.AxisTable[Y1][XAxis] = 3700;
  state.AxisTable[Y2][XAxis] = 3700;
  state.AxisTable[X1][YAxis] = 300;
  state.AxisTable[X2][YAxis] = 300;
  state.AxisTable[Y1][YAxis] = 300;
  state.AxisTable[Y2][YAxis] = 3700;
  state.XAxisDrawn = state.YAxisDrawn = true;
  state.XDiv = 10;
  state.XPix = 500;
  state.YDiv = 2.5;
  state.YPix = 400;
  state.XUnit = "time [s]";
  state.YUnit = "flow [l/min]";
  state.PenColor = MakeColor(0, 0, 255);
  for (int i = 0; i < kPointTableSize; ++i) {
    state.PointTable[static_cast<std::size_t>(i)] = {400.0 + 480.0 * i, 3600.0 - 290.0 * i};
  }
  state.PointCount = kPointTableSize;
  return state;
}

// Every iteration measures F and then the redraw, so that the ratio compares runs under the
// same conditions on a shared machine; the counters are medians.
void BM_Redraw(benchmark::State& state) {
  const std::string& fileName = Charts().file(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(fileName));
  ChartSources sources(fileName);
  const DigitizerState chart = ChartState();
  MemoryCoordinateList list;
  // Untimed: the page cache, the kept read buffer, the first load of the picture (which takes
  // fresh memory; every redraw after it reloads in place) and the labels' first rasterisation.
  ReadFloor(fileName, buffer);
  Redraw(chart, sources, list, false);
  std::vector<double> floor, redraw;
  for (auto _ : state) {
    auto start = Clock::now();
    ReadFloor(fileName, buffer);
    floor.push_back(MillisecondsSince(start));
    start = Clock::now();
    Redraw(chart, sources, list, false);
    redraw.push_back(MillisecondsSince(start));
    state.SetIterationTime(redraw.back() / 1000.0);
  }
  state.counters["F_ms"] = Median(floor);
  state.counters["redraw_ms"] = Median(redraw);
  state.counters["redraw/F"] = Median(redraw) / Median(floor);
}

BENCHMARK(BM_Redraw)
    ->ArgName("bits")
    ->Arg(32)
    ->Arg(24)
    ->Arg(8)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelm

// Labels need Qt's fonts, and so a QGuiApplication.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  zelm::InstallFontSubstitution();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("goals: redraw/F <= 4 at 32 and 24 bits, <= 5 at 8 bits\n");
  benchmark::Shutdown();
  return 0;
}
