// The full redraw of a large chart: the reload of the picture from its file, the axes with
// their heads, ticks and labels, the coordinate list and the point markers, at 32, 24 and 8
// bits per pixel, next to the floor F, a bare read() of the same file into a buffer kept across
// runs. The counter redraw/F is the ratio the redraw is held to: at most 4 at 24 and 32 bits,
// at most 5 at 8 bits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "BenchCharts.h"

#include "model/AnnotationDrawing.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "picture/FontSetup.h"
#include "picture/Picture.h"

namespace zelm {
namespace {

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
    ->Apply(EveryDepth)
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
