// The commands without the window, run as a user runs them: the built program started with a
// table of command lines on projects saved by the project layer and pictures written as BMP
// files, its exit status, standard output, standard error and the files it wrote compared with
// what the model gives for the same work. Every run is without a display: DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM are taken out of the program's environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <QByteArray>
#include <QGuiApplication>

#include "RunWithoutDisplay.h"
#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "model/analysis/Markers.h"
#include "model/analysis/RepeatSearch.h"
#include "model/analysis/StrokeColor.h"
#include "model/analysis/TraceCurve.h"
#include "model/points/Curves.h"
#include "picture/Bitmap.h"
#include "picture/BitmapPixelSource.h"
#include "picture/BmpWriter.h"
#include "picture/Picture.h"
#include "project/Project.h"
#include "runtime/NumberText.h"

namespace zelm {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 60;
constexpr int kHeight = 40;
constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kRed = MakeColor(200, 30, 30);
constexpr Color kBlue = MakeColor(30, 60, 200);

void Paint(Bitmap& bitmap, int x, int y, Color color) {
  std::uint8_t* pixel = bitmap.row(y) + 3 * x;
  pixel[0] = BlueOf(color);
  pixel[1] = GreenOf(color);
  pixel[2] = RedOf(color);
}

/// A white 24-bit picture with a red curve two pixels thick from (5, row) to (54, row + 4) and,
/// when asked, three blue square markers of 3 x 3 pixels centred on the marker row.
Bitmap Chart(int width, int curveRow, std::optional<int> markerRow) {
  Bitmap bitmap;
  bitmap.reset(width, kHeight, 24);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < width; ++x)
      Paint(bitmap, x, y, kWhite);
  for (int x = 5; x < 55 && x < width; ++x) {
    const int y = curveRow + (x - 5) / 12;
    Paint(bitmap, x, y, kRed);
    Paint(bitmap, x, y + 1, kRed);
  }
  if (markerRow) {
    for (const int centre : {10, 25, 40})
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          Paint(bitmap, centre + dx, *markerRow + dy, kBlue);
  }
  return bitmap;
}

DigitizerState StateOf(const Document& work) {
  DigitizerState state;
  static_cast<Document&>(state) = work;
  return state;
}

/// The work with only the recorded searches' curves, their points found on the picture.
Document FoundOn(const Document& work, const Bitmap& picture) {
  const BitmapPixelSource source(picture);
  const Color background = BackgroundColor(source);
  Document found = work;
  found.Curves.clear();
  for (const Curve& curve : work.Curves) {
    if (!curve.FoundBy) continue;
    found.Curves.push_back(curve);
    found.Curves.back().Points = RepeatSearch(source, *curve.FoundBy, background);
  }
  found.CurrentCurve = 0;
  TakeCurrentPoints(found);
  SolveMarks(found);
  return found;
}

/// The work found again on the picture file as the picture layer draws it, on the offscreen
/// platform.
Document FoundOnFile(const Document& work, const fs::path& file) {
  static int argc = 1;
  static char name[] = "zelm_cli_tests";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static const QGuiApplication application(argc, argv);
  Picture picture;
  picture.Open(file.string());
  return FoundOn(work, picture.bitmap());
}

std::string TextFile(const Document& work) {
  MemoryCoordinateList lines;
  ListPoints(StateOf(work), lines, work.Round);
  std::string text;
  for (const std::string& line : lines.Lines())
    text += line + "\r\n";
  return text;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ran {
  int Status = -1;
  std::string Out, Err;
};

/// Runs the program with the arguments under the locale, without a display; its standard output
/// goes to the file given, or to one that is read back.
Ran RunZelm(const std::vector<std::string>& arguments, const std::string& locale,
            const fs::path& scratch, const std::string& outputTo) {
  std::vector<std::string> line{ZELM_PROGRAM};
  line.insert(line.end(), arguments.begin(), arguments.end());
  const fs::path out = outputTo.empty() ? scratch / "stdout" : fs::path(outputTo);
  const fs::path err = scratch / "stderr";
  Ran ran;
  ran.Status = test::RunWithoutDisplay(line, out.string(), err.string(),
                                       {"LC_ALL", "LC_NUMERIC", "LANG"}, {"LC_ALL=" + locale});
  if (ran.Status < 0) ADD_FAILURE() << "the program could not be started or did not exit";
  if (outputTo.empty()) ran.Out = ReadAll(out);
  ran.Err = ReadAll(err);
  return ran;
}

/// What a file or a stream must hold: one of the contents the fixture makes, by name.
enum class Holds {
  Nothing,      // empty, or for a file: not there
  Csv,          // the project's CSV file
  CsvComma,     // the same under a decimal comma
  Text,         // the current curve's text file
  TextComma,    // the same under a decimal comma
  RecordedCsv,  // the recorded curves with the points they were found with
  MovedCsv,     // the recorded curves found again on the moved picture
  SvgCsv,       // the same on an SVG picture, drawn
};

enum class Match { Whole, Start };

struct CommandCase {
  std::string Name;
  /// "@/" stands for the test's folder, also in Err.
  std::vector<std::string> Arguments;
  int Status;
  Holds Out;
  std::string Err;
  /// Files in the test's folder and what they hold afterwards.
  std::vector<std::pair<std::string, Holds>> Files = {};
  std::string Locale = "C.UTF-8";
  Match ErrMatch = Match::Whole;
  /// Where standard output goes instead of a file read back.
  std::string OutputTo = "";
};
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.Name;
}

std::string Usage(const std::string& sentence) {
  return "zelm: " + sentence + "\nTry 'zelm --help'.\n";
}

// clang-format off
const std::vector<CommandCase> kCommandCases = {
    {"ExportCsvToStandardOutput", {"--export-csv", "@/chart.zelm"}, 0, Holds::Csv, ""},
    {"ExportCsvToAFile", {"--export-csv", "@/chart.zelm", "@/out.csv"}, 0, Holds::Nothing, "",
     {{"out.csv", Holds::Csv}}},
    {"ExportCsvUnderADecimalComma", {"--export-csv", "@/chart.zelm"}, 0, Holds::CsvComma, "", {},
     "de_DE.UTF-8"},
    {"ExportCsvIntoAMissingFolder", {"--export-csv", "@/chart.zelm", "@/missing/out.csv"}, 1,
     Holds::Nothing, "zelm: Cannot create file @/missing/out.csv\n",
     {{"missing/out.csv", Holds::Nothing}}},
    {"ExportCsvOfAMissingProject", {"--export-csv", "@/none.zelm"}, 1, Holds::Nothing,
     "zelm: Cannot open file @/none.zelm\n"},
    {"ExportCsvOfAFileThatIsNoProject", {"--export-csv", "@/junk.zelm"}, 1, Holds::Nothing,
     "zelm: The project @/junk.zelm cannot be opened: ", {}, "C.UTF-8", Match::Start},
    {"ExportCsvToAFullDevice", {"--export-csv", "@/chart.zelm"}, 1, Holds::Nothing,
     "zelm: Stream write error\n", {}, "C.UTF-8", Match::Whole, "/dev/full"},
    {"ExportTextToStandardOutput", {"--export-text", "@/chart.zelm"}, 0, Holds::Text, ""},
    {"ExportTextToAFile", {"--export-text", "@/chart.zelm", "@/out.txt"}, 0, Holds::Nothing, "",
     {{"out.txt", Holds::Text}}},
    {"ExportTextUnderADecimalComma", {"--export-text", "@/chart.zelm"}, 0, Holds::TextComma, "",
     {}, "de_DE.UTF-8"},
    {"ExportTextOfAMissingProject", {"--export-text", "@/none.zelm", "@/out.txt"}, 1,
     Holds::Nothing, "zelm: Cannot open file @/none.zelm\n", {{"out.txt", Holds::Nothing}}},
    {"ApplyToPicturesOfTheSameSize",
     {"--apply", "@/chart.zelm", "@/chart.bmp", "@/moved.bmp", "--out", "@/out"}, 0,
     Holds::Nothing, "zelm: @/moved.bmp: Curve 3 (extract markers) found nothing\n",
     {{"out/chart.csv", Holds::RecordedCsv}, {"out/moved.csv", Holds::MovedCsv}}},
    {"ApplyToAnSvgPicture", {"--apply", "@/chart.zelm", "@/drawn.svg", "--out", "@/out"}, 0,
     Holds::Nothing, "zelm: @/drawn.svg: Curve 3 (extract markers) found nothing\n",
     {{"out/drawn.csv", Holds::SvgCsv}}},
    {"ApplyRefusesAPictureOfAnotherSize",
     {"--apply", "@/chart.zelm", "@/small.bmp", "@/moved.bmp", "--out", "@/out"}, 1,
     Holds::Nothing,
     "zelm: @/small.bmp: its size 50x40 is not the project's 60x40\n"
     "zelm: @/moved.bmp: Curve 3 (extract markers) found nothing\n",
     {{"out/small.csv", Holds::Nothing}, {"out/moved.csv", Holds::MovedCsv}}},
    {"ApplyRefusesAPictureItCannotRead",
     {"--apply", "@/chart.zelm", "@/none.bmp", "@/chart.bmp", "--out", "@/out"}, 1,
     Holds::Nothing, "zelm: @/none.bmp: Cannot open file @/none.bmp\n",
     {{"out/none.csv", Holds::Nothing}, {"out/chart.csv", Holds::RecordedCsv}}},
    {"ApplyWithoutARecordedSearch",
     {"--apply", "@/picked.zelm", "@/chart.bmp", "--out", "@/out"}, 1, Holds::Nothing,
     "zelm: The project @/picked.zelm holds no curve found by its colour\n",
     {{"out/chart.csv", Holds::Nothing}}},
    {"ApplyIntoAMissingFolder", {"--apply", "@/chart.zelm", "@/chart.bmp", "--out", "@/missing"},
     1, Holds::Nothing, "zelm: Cannot find folder @/missing\n"},
    {"ApplyRefusesTwoPicturesOfOneName",
     {"--apply", "@/chart.zelm", "@/chart.bmp", "@/other/chart.bmp", "--out", "@/out"}, 1,
     Holds::Nothing, "zelm: @/chart.bmp and @/other/chart.bmp would both write @/out/chart.csv\n",
     {{"out/chart.csv", Holds::Nothing}}},
    {"ExportWithoutAProject", {"--export-csv"}, 2, Holds::Nothing,
     Usage("--export-csv needs a project file")},
    {"ExportWithTwoOutputs", {"--export-text", "@/chart.zelm", "@/a.txt", "@/b.txt"}, 2,
     Holds::Nothing, Usage("--export-text takes a project file and one output file at most"),
     {{"a.txt", Holds::Nothing}}},
    {"TwoCommands", {"--export-csv", "@/chart.zelm", "--export-text"}, 2, Holds::Nothing,
     Usage("give one of --export-csv, --export-text and --apply at most")},
    {"ApplyWithoutOut", {"--apply", "@/chart.zelm", "@/chart.bmp"}, 2, Holds::Nothing,
     Usage("--apply needs --out and the folder to write to")},
    {"ApplyWithoutAPicture", {"--apply", "@/chart.zelm", "--out", "@/out"}, 2, Holds::Nothing,
     Usage("--apply needs a project file and a picture file")},
    {"OutWithAnExport", {"--export-csv", "@/chart.zelm", "--out", "@/out"}, 2, Holds::Nothing,
     Usage("--out goes with --apply")},
};
// clang-format on

class ProjectCommands : public ::testing::TestWithParam<CommandCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zelm-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    fs::create_directories(m_folder / "out");
    fs::create_directories(m_folder / "other");

    const Bitmap chart = Chart(kWidth, 10, 20);
    WriteBmpFile(chart, (m_folder / "chart.bmp").string());
    WriteBmpFile(chart, (m_folder / "other" / "chart.bmp").string());
    // The curve lower than the reach of where it was found, and no markers.
    const Bitmap moved = Chart(kWidth, 24, std::nullopt);
    WriteBmpFile(moved, (m_folder / "moved.bmp").string());
    WriteBmpFile(Chart(50, 10, 20), (m_folder / "small.bmp").string());
    std::ofstream(m_folder / "junk.zelm") << "this is not a ZIP archive";
    std::ofstream(m_folder / "drawn.svg")
        << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40">
<rect width="60" height="40" fill="white"/>
<polyline points="5,25 55,29" stroke="rgb(200,30,30)" stroke-width="2" fill="none"/>
</svg>)svg";

    // Two picked points, the curve and the markers found on the chart.
    Document work;
    auto& axis = work.AxisTable;
    axis[X1][YAxis] = 0;
    axis[Y1][YAxis] = 40;
    axis[X2][YAxis] = 0;
    axis[Y2][YAxis] = 0;
    axis[X1][XAxis] = 0;
    axis[Y1][XAxis] = 40;
    axis[X2][XAxis] = 60;
    axis[Y2][XAxis] = 40;
    work.XAxisDrawn = work.YAxisDrawn = true;
    work.XPix = work.YPix = 4.0;
    work.XDiv = work.YDiv = 1.0;
    work.XUnit = "s";
    work.YUnit = "V";
    work.ScaleFields = {"4", "1", "s", "4", "1", "V"};
    work.PointTable[0] = {12.5, 7.25};
    work.PointTable[1] = {30.0, 20.0};
    work.PointCount = 2;
    const BitmapPixelSource source(chart);
    const CurveSearch curve{CurveSearch::Kind::Curve, {30, 12}, 6.0, kRed, kWhite, 64.0, 10.0};
    const CurveSearch markers{CurveSearch::Kind::Markers, {25, 20}, 6.0, kBlue, kWhite, 64.0, 0.0};
    Document recorded = work;
    // Found as the window finds them, from the recorded place.
    const std::vector<PicturePoint> traced =
        TraceCurve(source, curve.Start, kRed, kWhite, TraceSettings{64.0, 10.0});
    const std::vector<PicturePoint> spotted =
        FindMarkers(source, markers.Start, kBlue, kWhite, MarkerSettings{64.0});
    for (const auto& [name, search, points] :
         {std::tuple{"Curve 2", curve, traced}, std::tuple{"Curve 3", markers, spotted}}) {
      ASSERT_GE(points.size(), 3u) << name;
      AddCurve(work, name, search.Stroke);
      work.Curves.back().FoundBy = search;
      for (std::size_t i = 0; i < points.size(); ++i)
        work.PointTable[i] = points[i];
      work.PointCount = static_cast<std::int32_t>(points.size());
      recorded.Curves.push_back(Curve{name, search.Stroke, points, false, search});
    }
    SolveMarks(work);
    recorded.Curves.erase(recorded.Curves.begin());
    recorded.CurrentCurve = 0;
    TakeCurrentPoints(recorded);
    SolveMarks(recorded);

    Project project;
    project.Work = work;
    project.Picture = {"chart.bmp", EncodeBmp(chart), kWidth, kHeight, false, 0, 0.0};
    SaveProject((m_folder / "chart.zelm").string(), project);
    Project picked;
    picked.Work = work;
    picked.Work.Curves.resize(1);
    picked.Work.CurrentCurve = 0;
    TakeCurrentPoints(picked.Work);
    picked.Picture = project.Picture;
    SaveProject((m_folder / "picked.zelm").string(), picked);

    const Document found = FoundOn(work, moved);
    ASSERT_GE(CurvePoints(found, 0).size(), 3u) << "the moved curve is found";
    ASSERT_TRUE(CurvePoints(found, 1).empty()) << "the markers are gone";
    m_holds[Holds::Nothing] = "";
    m_holds[Holds::Csv] = WorkCsv(StateOf(work));
    m_holds[Holds::Text] = TextFile(work);
    m_holds[Holds::RecordedCsv] = WorkCsv(StateOf(recorded));
    m_holds[Holds::MovedCsv] = WorkCsv(StateOf(found));
    const Document drawn = FoundOnFile(work, m_folder / "drawn.svg");
    ASSERT_GE(CurvePoints(drawn, 0).size(), 3u) << "the drawn curve is found";
    m_holds[Holds::SvgCsv] = WorkCsv(StateOf(drawn));
    SetDecimalSeparator(',');
    m_holds[Holds::CsvComma] = WorkCsv(StateOf(work));
    m_holds[Holds::TextComma] = TextFile(work);
    SetDecimalSeparator('.');
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  std::string Expanded(std::string text) const {
    const std::string folder = m_folder.string() + "/";
    for (std::size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at))
      text.replace(at, 2, folder);
    return text;
  }

  fs::path m_folder;
  std::map<Holds, std::string> m_holds;
};

TEST_P(ProjectCommands, RunWithoutADisplay) {
  const CommandCase& c = GetParam();
  std::vector<std::string> arguments;
  for (const std::string& argument : c.Arguments)
    arguments.push_back(Expanded(argument));
  const fs::path scratch = m_folder / "ran";
  fs::create_directories(scratch);
  const Ran ran = RunZelm(arguments, c.Locale, scratch, c.OutputTo);
  EXPECT_EQ(ran.Status, c.Status);
  EXPECT_EQ(ran.Out, m_holds[c.Out]);
  const std::string err = Expanded(c.Err);
  if (c.ErrMatch == Match::Whole)
    EXPECT_EQ(ran.Err, err);
  else
    EXPECT_EQ(ran.Err.substr(0, err.size()), err) << ran.Err;
  for (const auto& [name, holds] : c.Files) {
    const fs::path file = m_folder / name;
    if (holds == Holds::Nothing)
      EXPECT_FALSE(fs::exists(file)) << name;
    else
      EXPECT_EQ(ReadAll(file), m_holds[holds]) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ProjectCommands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace zelm
