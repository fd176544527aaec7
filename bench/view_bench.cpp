// What the user waits for in the real window on a 6000 x 4000 chart at 32, 24 and 8 bits per
// pixel, each next to the floor F, a bare read() of the chart's file measured in the same
// iteration: a LOAD from the confirmed open dialog to the repainted view, an axis and a point
// pick from the mouse release to the repainted view; and the process's peak memory over a LOAD,
// both axes and a pick, measured in a fresh process of its own, next to what it may take: the
// pixels and a tenth, the view's image and the window's idle size. The counters are medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "BenchCharts.h"
#include "UMain.h"
#include "picture/BitmapImage.h"
#include "picture/FontSetup.h"
#include "picture/ViewImage.h"
#include "window/Dialogs.h"
#include "window/PictureView.h"

namespace zelm {
namespace {

// The dialogs answered at once: the open dialog with the chart, every menu dismissed.
class AnsweringDialogs final : public Dialogs {
 public:
  QString file;
  int messages = 0;
  bool openFile(const FileDialogSettings&, QString& fileName) override {
    fileName = file;
    return true;
  }
  bool saveFile(const FileDialogSettings&, QString&) override { return false; }
  bool chooseColor(QColor&) override { return false; }
  bool chooseFont(QFont&) override { return false; }
  void notice(const QString&, const QString&) override { ++messages; }
  void error(const QString&, const QString& text) override {
    ++messages;
    std::fprintf(stderr, "error box: %s\n", qPrintable(text));
  }
  ConfirmAnswer confirm(const QString&, ConfirmButtons) override { return ConfirmAnswer::No; }
  QAction* popupMenu(QMenu&, const QPoint&) override { return nullptr; }
};

// Counts the view's paints, so that a response ends when the view has been painted.
class PaintCounter final : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The real window at its default size, its view's paints counted.
class Window {
 public:
  explicit Window(const std::string& chart) {
    auto dialogs = std::make_unique<AnsweringDialogs>();
    m_dialogs = dialogs.get();
    m_dialogs->file = QString::fromStdString(chart);
    m_form = std::make_unique<TForm1>(std::move(dialogs));
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get())) std::fprintf(stderr, "not exposed\n");
    m_view = m_form->findChild<PictureView*>(QStringLiteral("Image1"));
    m_view->installEventFilter(&m_counter);
    QCoreApplication::processEvents();
  }

  // Delivers what is pending until the view has been painted once more.
  void waitPainted(int before) {
    for (int i = 0; i < 1000 && m_counter.paints == before; ++i)
      QCoreApplication::processEvents();
  }
  int paints() const { return m_counter.paints; }

  void load() {
    const int before = paints();
    QWidget* button = m_form->findChild<QWidget*>(QStringLiteral("SpeedButton1"));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    waitPainted(before);
  }
  void press(Qt::MouseButton button, QPoint at) {
    QTest::mousePress(m_view, button, Qt::NoModifier, at);
  }
  void release(Qt::MouseButton button, QPoint at) {
    const int before = paints();
    QTest::mouseRelease(m_view, button, Qt::NoModifier, at);
    waitPainted(before);
  }
  void yAxis() {
    press(Qt::RightButton, {100, 50});
    release(Qt::RightButton, {100, 300});
  }
  void xAxis() {
    press(Qt::RightButton, {50, 280});
    release(Qt::RightButton, {500, 283});
  }
  void pick(int i) {
    const QPoint at(150 + 20 * i, 200 - 10 * i);
    press(Qt::LeftButton, at);
    release(Qt::LeftButton, at);
  }
  int pointCount() const { return m_form->state().PointCount; }
  int messages() const { return m_dialogs->messages; }

 private:
  AnsweringDialogs* m_dialogs;
  std::unique_ptr<TForm1> m_form;
  PaintCounter m_counter;
  PictureView* m_view = nullptr;
};

struct Timing {
  std::vector<double> floor, response;
  void report(benchmark::State& state) const {
    state.counters["F_ms"] = Median(floor);
    state.counters["ms"] = Median(response);
    state.counters["ratio_to_F"] = Median(response) / Median(floor);
  }
};

enum class Action { Load, Axis, Pick };

void BM_Response(benchmark::State& state, Action action) {
  const std::string& chart = Charts().file(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(chart));
  ReadFloor(chart, buffer);
  Window window(chart);
  // Untimed: the first load, which takes fresh memory, and both axes.
  window.load();
  window.yAxis();
  window.xAxis();
  Timing timing;
  for (auto _ : state) {
    // Untimed: a full table starts afresh.
    if (action == Action::Pick && window.pointCount() >= 10) {
      window.load();
      window.yAxis();
      window.xAxis();
    }
    auto start = Clock::now();
    ReadFloor(chart, buffer);
    timing.floor.push_back(MillisecondsSince(start));
    switch (action) {
      case Action::Load:
        start = Clock::now();
        window.load();
        break;
      case Action::Axis:
        window.press(Qt::RightButton, {50, 280});
        start = Clock::now();
        window.release(Qt::RightButton, {500, 283});
        break;
      case Action::Pick: {
        const QPoint at(150 + 20 * window.pointCount(), 200);
        window.press(Qt::LeftButton, at);
        start = Clock::now();
        window.release(Qt::LeftButton, at);
        break;
      }
    }
    timing.response.push_back(MillisecondsSince(start));
    state.SetIterationTime(timing.response.back() / 1000.0);
  }
  if (window.messages() > 0) state.SkipWithError("the window showed a message");
  timing.report(state);
}

void BM_Load(benchmark::State& state) {
  BM_Response(state, Action::Load);
}
void BM_Axis(benchmark::State& state) {
  BM_Response(state, Action::Axis);
}
void BM_Pick(benchmark::State& state) {
  BM_Response(state, Action::Pick);
}

// ---- The view's image alone: ours from the bitmap's format, Qt's smooth scaling of the same
// picture (a view of the bitmap's memory at 24 and 32 bits, 8-bit indexed) as the peer.

void BM_ViewImage(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  static std::map<int, Bitmap> charts;
  if (!charts.count(bits)) charts.emplace(bits, MakeChart(bits));
  const Bitmap& bitmap = charts.at(bits);
  const ViewThreads threads = state.range(1) ? ViewThreads::All : ViewThreads::One;
  for (auto _ : state)
    benchmark::DoNotOptimize(ViewImage(bitmap, QSize(631, 485), threads));
}

void BM_QtSmoothScaled(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  static std::map<int, Bitmap> charts;
  if (!charts.count(bits)) charts.emplace(bits, MakeChart(bits));
  const QImage image = BitmapImage(charts.at(bits));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        image.scaled(QSize(631, 485), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

BENCHMARK(BM_ViewImage)
    ->ArgNames({"bits", "all_cores"})
    ->ArgsProduct({{32, 24, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QtSmoothScaled)
    ->ArgName("bits")
    ->Arg(32)
    ->Arg(24)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Peak memory, in a process of its own so that no earlier run counts.

long statusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// The scenario the child runs: idle window, then LOAD, both axes and a pick, painted each time.
int RunMemoryScenario(const std::string& chart) {
  Window window(chart);
  const long idle = statusKib("VmRSS:");
  // Forget the peak so far: from here VmHWM is the peak of the scenario alone.
  std::ofstream("/proc/self/clear_refs") << "5";
  window.load();
  window.yAxis();
  window.xAxis();
  window.pick(0);
  std::printf("%ld %ld\n", idle, statusKib("VmHWM:"));
  return window.messages() == 0 ? 0 : 1;
}

std::string g_self;

void BM_PeakMemory(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string& chart = Charts().file(bits);
  long idle = 0, peak = 0;
  for (auto _ : state) {
    const std::string command = g_self + " --zelm-memory=" + chart;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child || std::fscanf(child, "%ld %ld", &idle, &peak) != 2) {
      if (child) ::pclose(child);
      state.SkipWithError("the memory scenario did not report");
      return;
    }
    if (::pclose(child) != 0) state.SkipWithError("the memory scenario failed");
  }
  const double mib = 1024.0 * 1024.0;
  const double pixels = static_cast<double>(Bitmap::strideFor(6000, bits)) * 4000;
  const double viewImage = 631.0 * 485.0 * 4;
  const double allowed = pixels * 1.1 + viewImage + idle * 1024.0;
  state.counters["idle_MiB"] = idle / 1024.0;
  state.counters["pixels_MiB"] = pixels / mib;
  state.counters["peak_MiB"] = peak / 1024.0;
  state.counters["allowed_MiB"] = allowed / mib;
  state.counters["peak/allowed"] = peak * 1024.0 / allowed;
}

#define ZELM_BY_DEPTH(bench, iterations) \
  BENCHMARK(bench)                       \
      ->ArgName("bits")                  \
      ->Arg(32)                          \
      ->Arg(24)                          \
      ->Arg(8)                           \
      ->Iterations(iterations)           \
      ->UseManualTime()                  \
      ->Unit(benchmark::kMillisecond)

ZELM_BY_DEPTH(BM_Load, 10);
ZELM_BY_DEPTH(BM_Axis, 15);
ZELM_BY_DEPTH(BM_Pick, 20);
BENCHMARK(BM_PeakMemory)->ArgName("bits")->Arg(32)->Arg(24)->Arg(8)->Iterations(1);

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string memoryFlag = "--zelm-memory=";
  std::string memoryChart;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind(memoryFlag, 0) == 0) memoryChart = argument.substr(memoryFlag.size());
  }
  QApplication app(argc, argv);
  zelm::InstallFontSubstitution();
  if (!memoryChart.empty()) return zelm::RunMemoryScenario(memoryChart);
  zelm::g_self = std::filesystem::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("goals: Load ratio_to_F <= 20, Axis and Pick ratio_to_F <= 10; peak/allowed <= 1\n");
  benchmark::Shutdown();
  return 0;
}
