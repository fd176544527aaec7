// The project file on the 6000 x 4000 24-bit chart of BenchCharts.h, with three curves of 150
// points each and four marks, next to what the same command costs without a project:
// - SAVE of a name ending in ".zelm" as the window does it (the work and the picture's file
//   taken into a project, the archive made and written through ReplaceFile), next to W, SAVE's
//   picture step writing the bitmap alone with WriteBmpFile (goal: save / W <= 1.2);
// - opening the project as the window does it (OpenProject, then Picture::OpenBytes with the
//   project's bytes, width and height), next to P, Picture::Open of the BMP file (goal:
//   open / P <= 1.2), both into the window's one picture, whose pixel memory a BMP of the same
//   size reuses; and the same into new pictures (P_new, open_new), as a first LOAD finds them;
// - `zelm --export-csv PROJECT OUT` of a project of 100,000 points on the same chart, the built
//   program started and waited for, what the user waits for (goal: <= 0.5 s, reported as the
//   ratio to 0.5 s), next to `zelm --version`, the program's bare start.
// Each pair is measured in turn within every iteration, its order alternating, so that the
// ratios compare runs under the same conditions. The counters are medians; the parts of a save
// and of an open (the picture's bytes read again, the archive made, the project read, the
// picture decoded) are measured apart in the same iterations, to tell where the time goes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchCharts.h"
#include "RunWithoutDisplay.h"
#include "model/DigitizerState.h"
#include "picture/BmpWriter.h"
#include "picture/Picture.h"
#include "project/Project.h"
#include "runtime/FileReplace.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;

constexpr int kCurves = 3;
constexpr int kPointsPerCurve = 150;
constexpr int kExportPoints = 100'000;
constexpr double kExportGoalMs = 500.0;

/// A picture whose bitmaps are drawn on by no surface: the benchmarks draw nothing.
Picture::SurfaceFactory NoSurface() {
  return [](Bitmap&) { return std::unique_ptr<DrawingSurface>(); };
}

/// The work on the chart: both axes drawn along its edges, the scale applied, four marks, and
/// the points spread over the curves, the last curve the current one.
Document ChartWork(int curves, int pointsPerCurve) {
  Document work;
  work.AxisTable[X1][XAxis] = 100;
  work.AxisTable[X2][XAxis] = kWidth - 100;
  work.AxisTable[Y1][XAxis] = kHeight - 100;
  work.AxisTable[Y2][XAxis] = kHeight - 100;
  work.AxisTable[X1][YAxis] = 100;
  work.AxisTable[X2][YAxis] = 100;
  work.AxisTable[Y1][YAxis] = kHeight - 100;
  work.AxisTable[Y2][YAxis] = 100;
  work.XAxisDrawn = work.YAxisDrawn = true;
  work.XDiv = 10;
  work.YDiv = 5;
  work.XPix = 580;
  work.YPix = 380;
  work.XUnit = "s";
  work.YUnit = "mV";
  work.ScaleFields = {"580", "10", "s", "380", "5", "mV"};
  work.Marks.Marks = {AxisMark{{100, kHeight - 100}, MarkKind::X, 0.0, 0.0},
                      AxisMark{{kWidth - 100, kHeight - 100}, MarkKind::X, 100.0, 0.0},
                      AxisMark{{100, kHeight - 100}, MarkKind::Y, 0.0, 0.0},
                      AxisMark{{100, 100}, MarkKind::Y, 0.0, 50.0}};
  work.Curves.clear();
  for (int c = 0; c < curves; ++c) {
    Curve curve{"Curve " + std::to_string(c + 1), MakeColor(0, 114, 178), {}, c == 0, {}};
    curve.Points.reserve(static_cast<std::size_t>(pointsPerCurve));
    for (int i = 0; i < pointsPerCurve; ++i) {
      // Positions with fractions, as a stretched view's clicks give.
      const double x = 100.5 + (kWidth - 200.0) * i / pointsPerCurve + c * 0.25;
      curve.Points.push_back({x, kHeight - 100.0 - x * x / 9000.0 / (c + 1) + 0.375});
    }
    work.Curves.push_back(std::move(curve));
  }
  work.CurrentCurve = curves - 1;
  TakeCurrentPoints(work);
  SolveMarks(work);
  return work;
}

/// What the window's SAVE puts into a project: the work, and the picture's file as a redraw
/// finds it.
Project ProjectOf(const Picture& picture, const Document& work, const std::string& fileName) {
  Project project;
  project.Work = work;
  Picture::Source source = picture.SourceFile(fileName);
  project.Picture.FileName = std::move(source.fileName);
  project.Picture.Bytes = std::move(source.bytes);
  project.Picture.Width = picture.width();
  project.Picture.Height = picture.height();
  return project;
}

/// The folder the benchmarks write to, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zelm-project-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  std::string file(const std::string& name) const { return (m_folder / name).string(); }

 private:
  fs::path m_folder;
};

Scratch& Folder() {
  static Scratch scratch;
  return scratch;
}

/// Runs the pair in the order that alternates with the iteration, so that neither always finds
/// the disk busy with the other's write-back.
template <typename A, typename B>
void InTurn(std::size_t iteration, A&& a, B&& b) {
  if (iteration % 2 == 0) {
    a();
    b();
  } else {
    b();
    a();
  }
}

void BM_SaveProject(benchmark::State& state) {
  const std::string chart = Charts().file(24);
  Picture picture(NoSurface());
  picture.Open(chart);
  const Document work = ChartWork(kCurves, kPointsPerCurve);
  const std::string bmpOut = Folder().file("save.bmp");
  const std::string projectOut = Folder().file("save.zelm");
  // One untimed round warms the page cache and lays down both output files.
  WriteBmpFile(picture.bitmap(), bmpOut);
  SaveProject(projectOut, ProjectOf(picture, work, chart));
  std::vector<double> bmp, save, source, archive;
  for (auto _ : state) {
    InTurn(
        bmp.size(),
        [&] {
          const auto start = Clock::now();
          WriteBmpFile(picture.bitmap(), bmpOut);
          bmp.push_back(MillisecondsSince(start));
        },
        [&] {
          const auto start = Clock::now();
          SaveProject(projectOut, ProjectOf(picture, work, chart));
          save.push_back(MillisecondsSince(start));
        });
    // The parts, untimed by the benchmark's clock: the file read again, the archive made.
    auto start = Clock::now();
    const Project project = ProjectOf(picture, work, chart);
    source.push_back(MillisecondsSince(start));
    start = Clock::now();
    const std::vector<std::uint8_t> bytes = ProjectFileBytes(project);
    archive.push_back(MillisecondsSince(start));
    benchmark::DoNotOptimize(bytes.data());
    state.SetIterationTime((bmp.back() + save.back()) / 1000.0);
  }
  state.counters["W_ms"] = Median(bmp);
  state.counters["save_ms"] = Median(save);
  state.counters["save/W"] = Median(save) / Median(bmp);
  state.counters["source_ms"] = Median(source);
  state.counters["archive_ms"] = Median(archive);
  state.counters["MB"] = static_cast<double>(fs::file_size(projectOut)) / 1e6;
}

void BM_OpenProject(benchmark::State& state) {
  const std::string chart = Charts().file(24);
  const std::string projectFile = Folder().file("open.zelm");
  {
    Picture picture(NoSurface());
    picture.Open(chart);
    SaveProject(projectFile, ProjectOf(picture, ChartWork(kCurves, kPointsPerCurve), chart));
  }
  // Each the window's one picture, opened again and again as LOAD opens files.
  Picture fromFile(NoSurface());
  Picture fromProject(NoSurface());
  const auto openProject = [&] {
    Project project = OpenProject(projectFile);
    fromProject.OpenBytes(std::move(project.Picture.Bytes), project.Picture.FileName, std::nullopt,
                          project.Picture.Width, project.Picture.Height);
  };
  fromFile.Open(chart);
  openProject();
  std::vector<double> bmp, open, read, decode, bmpCold, openCold;
  for (auto _ : state) {
    InTurn(
        bmp.size(),
        [&] {
          const auto start = Clock::now();
          fromFile.Open(chart);
          bmp.push_back(MillisecondsSince(start));
        },
        [&] {
          const auto start = Clock::now();
          openProject();
          open.push_back(MillisecondsSince(start));
        });
    // The same pair into pictures of their own, as a LOAD of a new picture finds no pixel
    // memory of the picture's size to keep.
    InTurn(
        bmpCold.size(),
        [&] {
          const auto start = Clock::now();
          Picture fresh(NoSurface());
          fresh.Open(chart);
          bmpCold.push_back(MillisecondsSince(start));
        },
        [&] {
          const auto start = Clock::now();
          Picture fresh(NoSurface());
          Project project = OpenProject(projectFile);
          fresh.OpenBytes(std::move(project.Picture.Bytes), project.Picture.FileName, std::nullopt,
                          project.Picture.Width, project.Picture.Height);
          openCold.push_back(MillisecondsSince(start));
        });
    auto start = Clock::now();
    Project project = OpenProject(projectFile);
    read.push_back(MillisecondsSince(start));
    start = Clock::now();
    fromProject.OpenBytes(std::move(project.Picture.Bytes), project.Picture.FileName, std::nullopt,
                          project.Picture.Width, project.Picture.Height);
    decode.push_back(MillisecondsSince(start));
    if (fromProject.width() != kWidth || fromFile.width() != kWidth)
      state.SkipWithError("a picture was not opened at its size");
    state.SetIterationTime((bmp.back() + open.back()) / 1000.0);
  }
  state.counters["P_ms"] = Median(bmp);
  state.counters["open_ms"] = Median(open);
  state.counters["open/P"] = Median(open) / Median(bmp);
  state.counters["P_new_ms"] = Median(bmpCold);
  state.counters["open_new_ms"] = Median(openCold);
  state.counters["open/P_new"] = Median(openCold) / Median(bmpCold);
  state.counters["read_ms"] = Median(read);
  state.counters["decode_ms"] = Median(decode);
}

/// Runs the program with the arguments, no display in its environment, its output to
/// /dev/null; its exit status, or -1.
int RunZelm(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZELM_PROGRAM);
  return test::RunWithoutDisplay(arguments, "/dev/null");
}

void BM_ExportCsv(benchmark::State& state) {
  const std::string chart = Charts().file(24);
  const std::string projectFile = Folder().file("export.zelm");
  const std::string out = Folder().file("export.csv");
  {
    Picture picture(NoSurface());
    picture.Open(chart);
    SaveProject(projectFile, ProjectOf(picture, ChartWork(4, kExportPoints / 4), chart));
  }
  const std::vector<std::string> exportLine{"--export-csv", projectFile, out};
  if (RunZelm(exportLine) != 0 || RunZelm({"--version"}) != 0) {
    state.SkipWithError("the program did not run");
    return;
  }
  std::vector<double> exported, started;
  for (auto _ : state) {
    int status = 0;
    InTurn(
        exported.size(),
        [&] {
          const auto start = Clock::now();
          status |= RunZelm(exportLine);
          exported.push_back(MillisecondsSince(start));
        },
        [&] {
          const auto start = Clock::now();
          status |= RunZelm({"--version"});
          started.push_back(MillisecondsSince(start));
        });
    if (status != 0) state.SkipWithError("the program failed");
    state.SetIterationTime(exported.back() / 1000.0);
  }
  state.counters["points"] = kExportPoints;
  state.counters["export_ms"] = Median(exported);
  state.counters["export/goal"] = Median(exported) / kExportGoalMs;
  state.counters["start_ms"] = Median(started);
  state.counters["CSV_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

BENCHMARK(BM_SaveProject)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "goals: SaveProject save/W <= 1.2, OpenProject open/P <= 1.2, ExportCsv "
      "export/goal <= 1 (0.5 s for 100,000 points)\n");
  benchmark::Shutdown();
  return 0;
}
