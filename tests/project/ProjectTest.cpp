/*
 * Tests that projects survive being written as JSON text and as a ZIP archive and read back, and
 * that damaged or hostile input is refused with a readable reason. describe() renders every field
 * as one line of text, with doubles as exact hex bits, so a failed equality shows the field that
 * differs. chartProject() builds the usual project, and each case adds one change to it.
 * Parameterised suites then run round trips, picture entry naming, crafted archives built with
 * libzip plus byte patches, and edited JSON texts. A fixture in a per-process temporary folder
 * checks saving and opening real files.
 */
#include "project/Project.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <bit>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ErrorOf.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
using test::ErrorOf;

// --- Describing a project -------------------------------------------------------------------

// Every double as its exact bits in hexadecimal, so that 0.0 and -0.0 differ and no rounding
// hides a change.
std::string exact(double value) {
  // %a prints the hex mantissa and exponent of any double in well under 64 characters, for example
  // "-0x1.fffffffffffffp+1023", so the text is never truncated.
  char text[64];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

std::string exact(PicturePoint point) {
  return "(" + exact(point.x) + ", " + exact(point.y) + ")";
}

// Every field of the project as text, one per line, for an equality that shows what differs.
std::string describe(const Project& project) {
  // Picture bytes are reported only by their size here and are compared separately, so a mismatch
  // in several megabytes does not flood the failure output.
  const Document& work = project.Work;
  std::string text;
  const auto line = [&text](const std::string& name, const std::string& value) {
    text += name + " = " + value + "\n";
  };
  const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  line("PictureFileName", work.PictureFileName);
  line("PicturePasted", flag(work.PicturePasted));
  // The loops assume AxisTable has four rows of two entries, matching the X1/X2/Y1/Y2 and
  // XAxis/YAxis indexes used by chartProject().
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 2; ++column)
      line("AxisTable[" + std::to_string(row) + "][" + std::to_string(column) + "]",
           exact(work.AxisTable[row][column]));
  line("XAxisDrawn", flag(work.XAxisDrawn));
  line("YAxisDrawn", flag(work.YAxisDrawn));
  line("XDiv", exact(work.XDiv));
  line("YDiv", exact(work.YDiv));
  line("XPix", exact(work.XPix));
  line("YPix", exact(work.YPix));
  line("XUnit", work.XUnit);
  line("YUnit", work.YUnit);
  for (std::size_t i = 0; i < work.ScaleFields.size(); ++i)
    line("ScaleFields[" + std::to_string(i) + "]", work.ScaleFields[i]);
  line("PenColor", std::to_string(work.PenColor));
  line("FontColor", std::to_string(work.FontColor));
  line("Stretch", flag(work.Stretch));
  line("Round", flag(work.Round));
  // Every entry of PointTable is printed, not only the first PointCount, so stale points left past
  // the count must also match.
  line("PointTable.size", std::to_string(work.PointTable.size()));
  for (std::size_t i = 0; i < work.PointTable.size(); ++i)
    line("PointTable[" + std::to_string(i) + "]", exact(work.PointTable[i]));
  line("PointCount", std::to_string(work.PointCount));
  for (std::size_t c = 0; c < work.Curves.size(); ++c) {
    const Curve& curve = work.Curves[c];
    const std::string name = "Curves[" + std::to_string(c) + "].";
    line(name + "Name", curve.Name);
    line(name + "PenColor", std::to_string(curve.PenColor));
    line(name + "Limited", flag(curve.Limited));
    for (std::size_t i = 0; i < curve.Points.size(); ++i)
      line(name + "Points[" + std::to_string(i) + "]", exact(curve.Points[i]));
    // The search lines appear only when FoundBy holds a value, so a search that is present on one
    // side and absent on the other shows up as missing lines.
    if (curve.FoundBy) {
      const CurveSearch& search = *curve.FoundBy;
      line(name + "FoundBy.What", search.What == CurveSearch::Kind::Curve ? "curve" : "markers");
      line(name + "FoundBy.Start", exact(search.Start));
      line(name + "FoundBy.Reach", exact(search.Reach));
      line(name + "FoundBy.Stroke", std::to_string(search.Stroke));
      line(name + "FoundBy.Background", std::to_string(search.Background));
      line(name + "FoundBy.Tolerance", exact(search.Tolerance));
      line(name + "FoundBy.Step", exact(search.Step));
    }
  }
  line("CurrentCurve", std::to_string(work.CurrentCurve));
  for (std::size_t i = 0; i < work.Marks.Marks.size(); ++i) {
    const AxisMark& mark = work.Marks.Marks[i];
    const std::string name = "Marks[" + std::to_string(i) + "].";
    line(name + "At", exact(mark.At));
    // The kind is printed as its integer value, so no names for MarkKind are needed here.
    line(name + "Kind", std::to_string(static_cast<int>(mark.Kind)));
    line(name + "X", exact(mark.X));
    line(name + "Y", exact(mark.Y));
  }
  line("XLogarithmic", flag(work.Marks.XLogarithmic));
  line("YLogarithmic", flag(work.Marks.YLogarithmic));
  line("Solved.XFromMarks", flag(work.Solved.XFromMarks()));
  line("Solved.YFromMarks", flag(work.Solved.YFromMarks()));
  // Solved is compared through its behaviour: the values it gives at two fixed picture points,
  // plus its flags and notice, rather than through its internals.
  for (const PicturePoint at : {PicturePoint{0, 0}, PicturePoint{123.5, 456.25}}) {
    const AxisUnits values = work.Solved.Values(at);
    line("Solved.Values" + exact(at), exact(values.u) + " " + exact(values.v));
  }
  line("Solved.Notice", work.Solved.Notice());
  // UnlimitedPoints, Zoom and Picture belong to the Project rather than the Document, and reading
  // must restore them as well.
  line("UnlimitedPoints", flag(project.UnlimitedPoints));
  line("Zoom", exact(project.Zoom));
  const ProjectPicture& picture = project.Picture;
  line("Picture.FileName", picture.FileName);
  line("Picture.Bytes.size", std::to_string(picture.Bytes.size()));
  line("Picture.Width", std::to_string(picture.Width));
  line("Picture.Height", std::to_string(picture.Height));
  line("Picture.Pasted", flag(picture.Pasted));
  line("Picture.Page", std::to_string(picture.Page));
  line("Picture.DotsPerInch", exact(picture.DotsPerInch));
  return text;
}

// --- Projects to write --------------------------------------------------------------------

Bytes pictureBytes(std::size_t size) {
  // Byte i is (i*7 + i/256) truncated to 8 bits, so the pattern shifts every 256 bytes instead of
  // repeating. For example, i = 300 gives 2100 + 1 = 2101, which is 53.
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

// A small picture with both axes drawn, the scale applied and one curve of three points.
Project chartProject() {
  // The X axis runs from (10, 250) to (300, 250) and the Y axis from (10, 250) to (10, 20). That
  // is why XPix is 300 - 10 = 290 and YPix is 250 - 20 = 230, and ScaleFields repeats these
  // lengths, divisions and units as text.
  Project project;
  project.Picture.FileName = "chart.bmp";
  project.Picture.Bytes = pictureBytes(1000);
  project.Picture.Width = 40;
  project.Picture.Height = 30;
  Document& work = project.Work;
  work.AxisTable[X1][XAxis] = 10;
  work.AxisTable[X2][XAxis] = 300;
  work.AxisTable[Y1][XAxis] = 250;
  work.AxisTable[Y2][XAxis] = 250;
  work.AxisTable[X1][YAxis] = 10;
  work.AxisTable[X2][YAxis] = 10;
  work.AxisTable[Y1][YAxis] = 250;
  work.AxisTable[Y2][YAxis] = 20;
  work.XAxisDrawn = work.YAxisDrawn = true;
  work.XDiv = 10;
  work.YDiv = 5;
  work.XPix = 290;
  work.YPix = 230;
  work.XUnit = "s";
  work.YUnit = "m";
  work.ScaleFields = {"290", "10", "s", "230", "5", "m"};
  work.PenColor = MakeColor(0, 0, 255);
  work.FontColor = MakeColor(255, 0, 0);
  // The points (20, 200.5), (21, 199.5) and (22, 198.5) go into PointTable. The JSON test below
  // shows that this table is written out as curves[0].points.
  for (int i = 0; i < 3; ++i)
    work.PointTable[static_cast<std::size_t>(i)] = PicturePoint{20.0 + i, 200.5 - i};
  work.PointCount = 3;
  return project;
}

// What reading gives beside what was written: the document's own picture fields follow the
// picture's, and the calibration is solved.
Project asRead(Project project) {
  // Expectations that the other tests share: reading clears the document's own picture file name,
  // copies the pasted flag from Picture, and solves the calibration from the marks.
  project.Work.PictureFileName.clear();
  project.Work.PicturePasted = project.Picture.Pasted;
  SolveMarks(project.Work);
  return project;
}

// Adds a curve holding the points, behind the others, without making it current.
void addCurve(Document& work, std::string name, Color color, std::vector<PicturePoint> points) {
  // The trailing false and {} fill the curve's remaining fields, so an added curve starts without
  // a search and can be compared field by field.
  work.Curves.push_back(Curve{std::move(name), color, std::move(points), false, {}});
}

struct RoundTripCase {
  const char* name;
  std::function<Project()> make;
};

// Each case builds a fresh project through make, so no case sees changes made by another.
const RoundTripCase kRoundTrips[] = {
    {"EmptyDocument", [] { return Project{}; }},
    {"ChartWithThreePoints", chartProject},
    {"NamesNeedingEscapes",
     [] {
       Project project = chartProject();
       Document& work = project.Work;
       work.Curves[0].Name = "\"quoted\" and \\backslash\\";
       // Quotes and backslashes must be escaped in JSON. The non-ASCII bytes, newline, tab and
       // control byte 0x01 must also come back byte for byte in curve names, units and the
       // picture's file name.
       addCurve(work, "Kurve \xC3\xBC \xE2\x80\x93 \xE6\x9B\xB2\xE7\xB7\x9A", 0x123456, {{1, 2}});
       addCurve(work, "two\nlines\tand a tab \x01", 0xABCDEF, {});
       work.XUnit = "\xC2\xB5m";
       work.ScaleFields[2] = "\xC2\xB5m";
       project.Picture.FileName = "Diagramm \xC3\xBC \"1\".png";
       return project;
     }},
    {"MoreThanElevenPoints",
     [] {
       Project project = chartProject();
       project.UnlimitedPoints = true;
       // Forty points together with UnlimitedPoints check that neither the table nor the flag is
       // cut short on the way through the file.
       for (int i = 0; i < 40; ++i)
         project.Work.PointTable[static_cast<std::size_t>(i)] = PicturePoint{i * 1.5, 100.0 - i};
       project.Work.PointCount = 40;
       return project;
     }},
    {"CurrentCurveIsNotTheFirst",
     [] {
       Project project = chartProject();
       Document& work = project.Work;
       // Curves[0] keeps its own points because it is no longer current. CurrentCurve = 1 makes
       // PointTable hold the second curve's points, and fill() first clears the chart's three
       // points so they are not carried along.
       work.Curves[0].Points = {{1, 1}, {2, 2}, {3, 3}};
       addCurve(work, "Curve 2", MakeColor(0, 158, 115), {});
       addCurve(work, "Curve 3", MakeColor(230, 159, 0), {{7, 8}});
       work.CurrentCurve = 1;
       work.PointTable.fill({});
       for (int i = 0; i < 15; ++i)
         work.PointTable[static_cast<std::size_t>(i)] = PicturePoint{100.0 + i, 50.0 + i};
       work.PointCount = 15;
       return project;
     }},
    {"MarksOfEveryKindOnLogarithmicAxes",
     [] {
       Project project = chartProject();
       AxisMarks& marks = project.Work.Marks;
       // One mark of each kind plus a Both mark, on axes that are both logarithmic. The
       // calibration solved on reading is then compared through Solved's values.
       marks.Marks = {AxisMark{{10, 250}, MarkKind::X, 1.0, 0.0},
                      AxisMark{{300, 250}, MarkKind::X, 1000.0, 0.0},
                      AxisMark{{10, 20}, MarkKind::Y, 0.0, 0.01},
                      AxisMark{{10, 250}, MarkKind::Y, 0.0, 100.0},
                      AxisMark{{155.5, 135.25}, MarkKind::Both, 31.6, 1.0}};
       marks.XLogarithmic = marks.YLogarithmic = true;
       return project;
     }},
    {"CurvesFoundByTheirColour",
     [] {
       Project project = chartProject();
       Document& work = project.Work;
       // Fields go in describe's order: kind, start point, reach, stroke colour, background
       // colour, tolerance and step. The second curve uses the other kind, and its step is 0.0.
       work.Curves[0].FoundBy =
           CurveSearch{CurveSearch::Kind::Curve, {12.5, 80.25}, 8.0, MakeColor(200, 10, 10),
                       MakeColor(255, 255, 255), 0.35,          2.5};
       addCurve(work, "Markers", 0x00FF00, {{5, 6}, {7, 8}});
       work.Curves[1].FoundBy =
           CurveSearch{CurveSearch::Kind::Markers, {5, 6}, 12.0, MakeColor(0, 0, 0),
                       MakeColor(250, 250, 240),   0.1,    0.0};
       return project;
     }},
    {"OddDoubles",
     [] {
       Project project = chartProject();
       Document& work = project.Work;
       // Values that a careless number format would change: 0.1 and 1/3 have no short exact
       // decimal, -0.0 keeps its sign, 5e-324 is the smallest subnormal, and max() and min() are
       // the largest and smallest normal doubles. 9007199254740993.0 is 2^53 + 1, which the
       // literal already rounds to 2^53.
       const double odd[] = {0.1,
                             1e-300,
                             -0.0,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             1.0 / 3.0,
                             -2.0 / 3.0,
                             std::numeric_limits<double>::min(),
                             -123456789.123456789,
                             9007199254740993.0};
       std::size_t i = 0;
       for (const double value : odd) {
         work.PointTable[i] = PicturePoint{value, -value};
         ++i;
       }
       // The count comes from the loop, so it is 10, one per odd value.
       work.PointCount = static_cast<std::int32_t>(i);
       work.AxisTable[X1][XAxis] = -0.0;
       work.AxisTable[Y2][YAxis] = 1.0 / 3.0;
       work.XDiv = 0.1;
       work.YDiv = 1e-300;
       work.XPix = 5e-324;
       work.YPix = std::numeric_limits<double>::max();
       work.Marks.Marks = {AxisMark{{0.1, 0.2}, MarkKind::Both, 0.30000000000000004, -0.0}};
       return project;
     }},
    {"PastedPicture",
     [] {
       Project project = chartProject();
       project.Picture.FileName = "pasted.png";
       project.Picture.Pasted = true;
       return project;
     }},
    {"PdfPageAt72Point5DotsPerInch",
     [] {
       Project project = chartProject();
       project.Picture.FileName = "report.pdf";
       project.Picture.Page = 3;
       project.Picture.DotsPerInch = 72.5;
       return project;
     }},
    {"ZoomAnEighthStretchAndRound",
     [] {
       Project project = chartProject();
       project.Zoom = 0.125;
       project.Work.Stretch = true;
       project.Work.Round = true;
       project.Work.PenColor = 0xFFFFFF;
       project.Work.FontColor = 0;
       return project;
     }},
    {"LargePicture",
     [] {
       Project project = chartProject();
       // (8 << 20) * 2 is 16777216 bytes, so this picture is 16 MiB plus 12345 bytes and spans
       // many blocks of any plausible read size.
       project.Picture.Bytes = pictureBytes((std::size_t{8} << 20) * 2 + 12345);
       return project;
     }},
    {"NoPictureBytes",
     [] {
       Project project = chartProject();
       project.Picture.Bytes.clear();
       return project;
     }},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A round trip writes the archive, reads it, and checks four things. Every field matches
// asRead(written). The picture bytes are identical. The current curve's points are empty, because
// they live in PointTable. Writing what was read yields exactly the same bytes, so equal projects
// must always serialise identically.
TEST_P(RoundTrip, ReadsBackEveryFieldAndWritesTheSameBytes) {
  const Project written = GetParam().make();
  const Bytes bytes = ProjectFileBytes(written);
  const Project read = ReadProjectBytes(bytes);
  EXPECT_EQ(describe(read), describe(asRead(written)));
  EXPECT_EQ(read.Picture.Bytes, written.Picture.Bytes);
  // The index assumes CurrentCurve is in range after reading, which the HostileJson cases require
  // the reader to enforce.
  EXPECT_TRUE(read.Work.Curves[static_cast<std::size_t>(read.Work.CurrentCurve)].Points.empty());
  EXPECT_EQ(ProjectFileBytes(read), bytes);
}

// Sets the locale for as long as it lives, if the system has it.
class LocaleSetting {
 public:
  // The current locale's name is copied into a string, because the pointer setlocale returns may
  // be overwritten by the next call. The destructor restores that copy.
  explicit LocaleSetting(const char* name) : m_before(std::setlocale(LC_ALL, nullptr)) {
    m_set = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleSetting() { std::setlocale(LC_ALL, m_before.c_str()); }
  bool set() const { return m_set; }

 private:
  std::string m_before;
  bool m_set = false;
};

// The reference JSON is written and read before the comma-decimal locale takes effect. Under that
// locale, writing must give the same text and reading must give the same fields, so number
// formatting and parsing must not depend on the locale.
TEST_P(RoundTrip, ReadsTheSameUnderACommaDecimalLocale) {
  const Project written = GetParam().make();
  const std::string json = ProjectJson(written);
  Project read;
  ReadProjectJson(json, read);
  const LocaleSetting german("de_DE.UTF-8");
  if (!german.set()) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  EXPECT_EQ(ProjectJson(written), json);
  Project readThere;
  ReadProjectJson(json, readThere);
  EXPECT_EQ(describe(readThere), describe(read));
}

// Each instance is named after its case, so the names in kRoundTrips must be valid gtest
// identifiers without spaces.
INSTANTIATE_TEST_SUITE_P(Project, RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers are written in their shortest round-tripping form: 0.1 stays "0.1" and 1/3 becomes 16
// digits rather than 17. Colours are written as lowercase "#rrggbb", for example MakeColor(0, 0,
// 255) as "#0000ff". Optional keys such as page and foundBy are left out when unset.
TEST(ProjectJson, WritesShortestRoundTripNumbersAndNamedKeys) {
  Project project = chartProject();
  project.Work.PointTable[0] = PicturePoint{0.1, 1.0 / 3.0};
  project.Zoom = 0.125;
  const Json json = Json::parse(ProjectJson(project));
  EXPECT_EQ(json["format"], "zelm-project");
  EXPECT_EQ(json["version"], kProjectSchemaVersion);
  EXPECT_EQ(json["picture"]["entry"], "picture/chart.bmp");
  EXPECT_EQ(json["penColor"], "#0000ff");
  EXPECT_EQ(json["curves"][0]["points"][0].dump(), "[0.1,0.3333333333333333]");
  EXPECT_EQ(json["zoom"].dump(), "0.125");
  EXPECT_FALSE(json["picture"].contains("page"));
  EXPECT_FALSE(json["curves"][0].contains("foundBy"));
}

// JSON carries no picture bytes, so reading it must leave whatever bytes the target already holds
// while still filling the file name and the points.
TEST(ProjectJson, ReadingLeavesThePictureBytesAsTheyWere) {
  Project read;
  read.Picture.Bytes = {1, 2, 3};
  ReadProjectJson(ProjectJson(chartProject()), read);
  EXPECT_EQ(read.Picture.Bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(read.Picture.FileName, "chart.bmp");
  EXPECT_EQ(read.Work.PointCount, 3);
}

// Unknown keys at the top, inside a curve and inside picture are skipped. The expectation clears
// Bytes because the project read into started empty and the JSON brings none.
TEST(ProjectJson, IgnoresKeysItDoesNotKnow) {
  Json json = Json::parse(ProjectJson(chartProject()));
  json["comment"] = "added by hand";
  json["curves"][0]["style"] = {{"dashed", true}};
  json["picture"]["camera"] = 12;
  Project read;
  ReadProjectJson(json.dump(), read);
  Project expected = asRead(chartProject());
  expected.Picture.Bytes.clear();
  EXPECT_EQ(describe(read), describe(expected));
}

// With the second argument false, the picture entry is not read, yet fields from project.json such
// as Width still are.
TEST(ProjectFile, WithoutThePictureItsBytesAreNotRead) {
  const Project read = ReadProjectBytes(ProjectFileBytes(chartProject()), false);
  EXPECT_TRUE(read.Picture.Bytes.empty());
  EXPECT_EQ(read.Picture.Width, 40);
}

// --- The picture's entry ------------------------------------------------------------------

// Where the archive holds an entry's local header: "PK\3\4" followed 26 bytes on by its name.
std::size_t localHeaderOf(const Bytes& archive, const std::string& name) {
  // In a ZIP local file header the signature comes first, the 16-bit little-endian name length
  // sits at offset 26 and the name starts at offset 30. The loop bound keeps every read inside the
  // archive, and npos means no such entry exists.
  for (std::size_t at = 0; at + 30 + name.size() <= archive.size(); ++at) {
    if (std::memcmp(&archive[at], "PK\x03\x04", 4) == 0 &&
        archive[at + 26] + 256u * archive[at + 27] == name.size() &&
        std::memcmp(&archive[at + 30], name.data(), name.size()) == 0)
      return at;
  }
  return std::string::npos;
}

// Where the entry's data begins: after its local header, its name and its extra field.
std::size_t dataOffsetOf(const Bytes& archive, const std::string& name) {
  // The entry must exist: the header offset is used without a check. The extra field length sits
  // at offsets 28 and 29 of the local header.
  const std::size_t header = localHeaderOf(archive, name);
  const std::size_t extra = archive[header + 28] + 256u * archive[header + 29];
  return header + 30 + name.size() + extra;
}

TEST(ProjectFile, StoresThePictureBytesAsTheyAre) {
  Project project = chartProject();
  // Mostly zeros with 0x5A every 97th byte would compress well, so finding method 0 shows the
  // picture is stored on purpose rather than because deflate did not help.
  project.Picture.Bytes = Bytes(5000, 0);  // would compress to almost nothing
  for (std::size_t i = 0; i < project.Picture.Bytes.size(); i += 97)
    project.Picture.Bytes[i] = 0x5A;
  const Bytes archive = ProjectFileBytes(project);
  const std::string name = "picture/chart.bmp";
  const std::size_t header = localHeaderOf(archive, name);
  ASSERT_NE(header, std::string::npos);
  // Offsets 8 and 9 hold the compression method, where 0 means stored and 8 means deflated.
  const unsigned method = archive[header + 8] + 256u * archive[header + 9];
  EXPECT_EQ(method, 0u);  // stored
  const std::size_t data = dataOffsetOf(archive, name);
  ASSERT_LE(data + project.Picture.Bytes.size(), archive.size());
  EXPECT_TRUE(std::equal(project.Picture.Bytes.begin(), project.Picture.Bytes.end(),
                         archive.begin() + static_cast<std::ptrdiff_t>(data)));
  // project.json is compressed.
  const std::size_t json = localHeaderOf(archive, "project.json");
  ASSERT_NE(json, std::string::npos);
  EXPECT_EQ(archive[json + 8] + 256u * archive[json + 9], 8u);  // deflated
}

struct EntryNameCase {
  const char* name;
  std::string fileName;
  std::string entry;
};

// The entry is "picture/" plus the base name after the last '/' or '\'. An empty name, "..", or a
// name ending in a folder separator falls back to "picture". Bytes outside the allowed set become
// '_': the two non-ASCII bytes and the ':' turn into three underscores. Reading gives back the
// original FileName, so it is kept apart from the entry name.
const EntryNameCase kEntryNames[] = {
    {"PlainName", "chart.png", "picture/chart.png"},
    {"FoldersAreDropped", "../../etc/chart.png", "picture/chart.png"},
    {"WindowsFoldersAreDropped", "C:\\charts\\plot.jpg", "picture/plot.jpg"},
    {"DotsAloneFallBack", "..", "picture/picture"},
    {"NoNameFallsBack", "", "picture/picture"},
    {"AFolderFallsBackWithoutAnExtension", "plots.d/", "picture/picture"},
    {"DoubleDotsInsideANameStay", "a..b.png", "picture/a..b.png"},
    {"OtherBytesBecomeUnderscores", "Kurve \xC3\xBC:1.png", "picture/Kurve ___1.png"},
};

class PictureEntryName : public ::testing::TestWithParam<EntryNameCase> {};

TEST_P(PictureEntryName, IsTheBaseNameInsideThePictureFolderAndReadsBack) {
  Project project = chartProject();
  project.Picture.FileName = GetParam().fileName;
  const Bytes archive = ProjectFileBytes(project);
  EXPECT_EQ(Json::parse(ProjectJson(project))["picture"]["entry"], GetParam().entry);
  EXPECT_NE(localHeaderOf(archive, GetParam().entry), std::string::npos);
  const Project read = ReadProjectBytes(archive);
  EXPECT_EQ(read.Picture.FileName, GetParam().fileName);
  EXPECT_EQ(read.Picture.Bytes, project.Picture.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Project, PictureEntryName, ::testing::ValuesIn(kEntryNames),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Hostile files ------------------------------------------------------------------------

struct ZipEntry {
  // Entries are deflated unless a case asks for ZIP_CM_STORE.
  std::string name;
  std::string data;
  zip_int32_t method = ZIP_CM_DEFLATE;
};

// An archive of the entries, built in memory as the tests craft it.
Bytes zipOf(const std::vector<ZipEntry>& entries) {
  // The buffer source is kept with zip_source_keep so that it outlives zip_close, which writes the
  // finished archive into it. It is then opened and read whole. zip_source_buffer with freep 0
  // borrows each entry's data, which must stay alive until zip_close.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
    EXPECT_GE(index, 0) << entry.name;
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method, 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  Bytes bytes(stat.size);
  zip_source_open(target);
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

// Three hundred bytes that stand in for a picture whose content no case inspects.
const std::string kPicture(300, 'p');

// A project's archive with the JSON text and the picture entry.
Bytes projectZip(const std::string& json) {
  // The picture is stored, so its bytes lie uncompressed in the archive.
  return zipOf({{"project.json", json}, {"picture/chart.bmp", kPicture, ZIP_CM_STORE}});
}

std::string chartJson() {
  return ProjectJson(chartProject());
}

// Replaces every occurrence of the text in the bytes by another of the same length.
Bytes replaced(Bytes bytes, const std::string& from, const std::string& to) {
  // Overwrites in place and writes to.size() bytes, so `to` must be as long as `from`. Every match
  // is replaced, including any later in the archive.
  for (std::size_t at = 0; at + from.size() <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], from.data(), from.size()) == 0)
      std::memcpy(&bytes[at], to.data(), to.size());
  }
  return bytes;
}

// Sets the uncompressed size of the entry in its local header (offset 22) and in the central
// directory (offset 24), alike so that the archive stays consistent.
Bytes withDeclaredSize(Bytes bytes, const std::string& name, std::uint32_t size) {
  // The size is written as 32 bits, least significant byte first, so 0xFFFFFFF0 becomes F0 FF FF
  // FF. The loop bound keeps the central directory's 46-byte header and the name inside the bytes.
  // The name is compared as a prefix, without checking its stored length.
  for (std::size_t at = 0; at + 46 + name.size() <= bytes.size(); ++at) {
    std::size_t field = 0;
    if (std::memcmp(&bytes[at], "PK\x03\x04", 4) == 0 &&
        std::memcmp(&bytes[at + 30], name.data(), name.size()) == 0)
      field = at + 22;
    else if (std::memcmp(&bytes[at], "PK\x01\x02", 4) == 0 &&
             std::memcmp(&bytes[at + 46], name.data(), name.size()) == 0)
      field = at + 24;
    for (int i = 0; field && i < 4; ++i)
      bytes[field + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  return bytes;
}

struct HostileFile {
  const char* name;
  std::function<Bytes()> bytes;
  std::string reason;
  ProjectLimits limits = {};
};

// Each reason is a substring that must appear in the error, so several cases give only the start
// of a message.
const HostileFile kHostileFiles[] = {
    {"NotAZip", [] { return Bytes(1000, 'x'); }, "it is not a ZIP archive"},
    {"Empty", [] { return Bytes{}; }, "it is empty"},
    {"CutInHalf",
     [] {
       Bytes bytes = ProjectFileBytes(chartProject());
       bytes.resize(bytes.size() / 2);
       return bytes;
     },
     "it is not a ZIP archive"},
    {"CentralDirectoryCut",
     [] {
       Bytes bytes = ProjectFileBytes(chartProject());
       // This erases the 18 bytes just before the final 22, cutting the end of the central
       // directory while leaving the 22-byte end record.
       bytes.erase(bytes.end() - 40, bytes.end() - 22);
       return bytes;
     },
     "it is truncated or damaged"},
    {"PictureDamaged",
     [] {
       Project project = chartProject();
       project.Picture.Bytes.assign(200, 'A');
       // The stored picture lies literally in the archive, so turning runs of 'A' into 'B' changes
       // its data without updating its CRC.
       return replaced(ProjectFileBytes(project), std::string(20, 'A'), std::string(20, 'B'));
     },
     "its picture/chart.bmp is damaged (its checksum does not match)"},
    {"LargePictureDamagedNearItsEnd",
     [] {
       Project project = chartProject();
       project.Picture.Bytes.assign((std::size_t{8} << 20) * 2 + 5000, 'A');
       Bytes bytes = ProjectFileBytes(project);
       // A byte 16 MiB in, far past what one read of the file takes.
       bytes[dataOffsetOf(bytes, "picture/chart.bmp") + (std::size_t{16} << 20)] = 'B';
       return bytes;
     },
     "its picture/chart.bmp is damaged (its checksum does not match)"},
    {"LargePictureCut",
     [] {
       Project project = chartProject();
       project.Picture.Bytes.assign((std::size_t{8} << 20) * 2 + 5000, 'A');
       Bytes bytes = ProjectFileBytes(project);
       // The declared 24 MiB exceeds the 16 MiB plus 5000 bytes actually present. Only the start
       // of the message is fixed.
       return withDeclaredSize(bytes, "picture/chart.bmp", (std::uint32_t{8} << 20) * 3);
     },
     "its picture/chart.bmp is"},
    {"HugeDeclaredSize",
     [] { return withDeclaredSize(projectZip(chartJson()), "project.json", 0xFFFFFFF0u); },
     "its project.json is larger than a project may hold"},
    {"PictureLargerThanTheLimit", [] { return projectZip(chartJson()); },
     "its picture/chart.bmp is larger than a project may hold", ProjectLimits{.PictureBytes = 100}},
    {"ZipBomb", [] { return projectZip(chartJson() + std::string(std::size_t{8} << 20, ' ')); },
     "its project.json would unpack to far more than it holds"},
    {"ShorterThanDeclared",
     [] { return withDeclaredSize(projectZip(chartJson()), "project.json", 100); },
     "its project.json is"},
    {"ParentFolderName",
     [] {
       return zipOf({{"project.json", chartJson()},
                     {"picture/chart.bmp", kPicture},
                     {"picture/../../evil", "x"}});
     },
     "it holds an entry named \"picture/../../evil\", outside its own folder"},
    {"ControlCharactersInANameAreShownAsQuestionMarks",
     [] {
       // The literal is split because \x01 followed directly by 'e' would be read as one longer
       // hex escape. The expected message shows both the 0x01 byte and the newline as '?'.
       return zipOf({{"project.json", chartJson()},
                     {"picture/chart.bmp", kPicture},
                     {"x/../\x01"
                      "evil\n",
                      "x"}});
     },
     "it holds an entry named \"x/../?evil?\", outside its own folder"},
    {"AbsoluteName",
     [] {
       return zipOf(
           {{"project.json", chartJson()}, {"picture/chart.bmp", kPicture}, {"/abs", "x"}});
     },
     "it holds an entry named \"/abs\""},
    {"BackslashName",
     [] {
       return zipOf({{"project.json", chartJson()},
                     {"picture/chart.bmp", kPicture},
                     {"picture\\chart.bmp", "x"}});
     },
     "it holds an entry named \"picture\\chart.bmp\""},
    {"DriveLetterName",
     [] {
       return zipOf(
           {{"project.json", chartJson()}, {"picture/chart.bmp", kPicture}, {"c:evil", "x"}});
     },
     "it holds an entry named \"c:evil\""},
    {"NoProjectJson",
     [] {
       return zipOf({{"picture/chart.bmp", kPicture}});
     },
     "it holds no project.json"},
    {"TwoProjectJsons",
     [] {
       // libzip does not add two entries of the same name without an overwrite flag, so the second
       // one gets a name of equal length. replaced() then rewrites that name in both the local
       // header and the central directory.
       const Bytes bytes = zipOf({{"project.json", chartJson()},
                                  {"project.jsoX", chartJson()},
                                  {"picture/chart.bmp", kPicture}});
       return replaced(bytes, "project.jsoX", "project.json");
     },
     "it holds more than one entry of the same name"},
    {"NoPicture",
     [] {
       return zipOf({{"project.json", chartJson()}});
     },
     "it holds no picture/chart.bmp"},
    {"PictureOfAnotherName",
     [] {
       // The archive's picture entry has a different name from the one project.json gives, so it
       // does not count.
       return zipOf({{"project.json", chartJson()}, {"picture/chart.png", kPicture}});
     },
     "it holds no picture/chart.bmp"},
    {"PictureEntryOutsideItsFolder",
     [] {
       // The JSON names an entry that climbs out of the picture folder, and the archive holds
       // chart.bmp at its root to match.
       Json json = Json::parse(chartJson());
       json["picture"]["entry"] = "picture/../chart.bmp";
       return zipOf({{"project.json", json.dump()}, {"chart.bmp", kPicture}});
     },
     "it names its picture \"picture/../chart.bmp\", outside its own folder"},
};

class HostileArchive : public ::testing::TestWithParam<HostileFile> {};

// ErrorOf gives the message of the failure the call raises. The message must contain the case's
// reason, and it is printed when it does not.
TEST_P(HostileArchive, IsRefusedWithItsReason) {
  const Bytes bytes = GetParam().bytes();
  const std::string reason = ErrorOf([&] { ReadProjectBytes(bytes, true, GetParam().limits); });
  EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Project, HostileArchive, ::testing::ValuesIn(kHostileFiles),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostileText {
  const char* name;
  std::function<std::string()> json;
  std::string reason;
  ProjectLimits limits = {};
};

// project.json's text with one change made to the chart's.
std::function<std::string()> edited(std::function<void(Json&)> edit) {
  // The lambda keeps its own copy of edit. Each call parses the chart's JSON afresh, applies the
  // edit and dumps it compactly.
  return [edit] {
    Json json = Json::parse(chartJson());
    edit(json);
    return json.dump();
  };
}

const HostileText kHostileTexts[] = {
    {"InvalidJson", [] { return std::string("{\"format\": \"zelm-project\", "); },
     "its project.json is not valid JSON"},
    {"NotJsonAtAll", [] { return std::string("\x89PNG\r\n"); }, "its project.json is not valid"},
    {"DeepNesting", [] { return std::string(100000, '['); },
     "its project.json nests deeper than 32 levels"},
    {"DeepNestingInsideAKnownKey", edited([](Json& json) {
       // Starting from [], each pass wraps one more array around it, giving 41 levels of arrays
       // below the top object.
       Json deep = Json::array();
       for (int i = 0; i < 40; ++i)
         deep = Json::array({deep});
       json["zoom"] = deep;
     }),
     "its project.json nests deeper"},
    {"BracketsInsideTextsDoNotNest", edited([](Json& json) {
       // Brackets inside a string, followed by an escaped quote, must not count toward the depth.
       // Setting version to 999 makes a later, distinct error prove that the depth check passed.
       json["curves"][0]["name"] = std::string(100, '[') + "\\\"";
       json["version"] = 999;
     }),
     "it was written by a newer version of Zelm (project version 999)"},
    {"NewerVersion", edited([](Json& json) { json["version"] = 999; }),
     "it was written by a newer version of Zelm (project version 999)"},
    {"VersionZero", edited([](Json& json) { json["version"] = 0; }),
     "its project.json's version is out of range"},
    {"VersionAsText", edited([](Json& json) { json["version"] = "1"; }),
     "its project.json's version is not a whole number"},
    {"NotAZelmProject", edited([](Json& json) { json["format"] = "other"; }),
     "it is not a Zelm project"},
    {"AnArrayAtTheTop", [] { return std::string("[1, 2]"); }, "it is not a Zelm project"},
    {"PointsAsText", edited([](Json& json) { json["curves"][0]["points"] = "1,2"; }),
     "its project.json's curves[0].points is not a list"},
    {"PointOfThreeNumbers", edited([](Json& json) {
       json["curves"][0]["points"][1] = Json::array({1, 2, 3});
     }),
     "its project.json's curves[0].points[1] is not a point [x, y]"},
    {"CoordinateAsText", edited([](Json& json) { json["curves"][0]["points"][2][1] = "7"; }),
     "its project.json's curves[0].points[2][1] is not a number"},
    {"NumberTooLarge",
     [] {
       std::string json = chartJson();
       // The 11 characters are the text "\"zoom\": 1.0" as ProjectJson writes it. 1e999 overflows
       // a double, and that overflow must be reported as invalid JSON.
       return json.replace(json.find("\"zoom\": 1.0"), 11, "\"zoom\": 1e999");
     },
     "its project.json is not valid JSON"},
    {"MissingKey", edited([](Json& json) { json["scale"].erase("yUnit"); }),
     "its project.json has no scale.yUnit"},
    {"ColourOutOfRange", edited([](Json& json) { json["penColor"] = "#1000000"; }),
     "its project.json's penColor is not a colour"},
    {"ColourAsNumber", edited([](Json& json) { json["curves"][0]["color"] = 255; }),
     "its project.json's curves[0].color is not a colour"},
    {"ColourNotHex", edited([](Json& json) { json["fontColor"] = "#ff00gg"; }),
     "its project.json's fontColor is not a colour"},
    {"CurrentCurveOutOfRange", edited([](Json& json) { json["currentCurve"] = 1; }),
     "its project.json's currentCurve is out of range (0 to 0)"},
    {"CurrentCurveNegative", edited([](Json& json) { json["currentCurve"] = -1; }),
     "its project.json's currentCurve is out of range"},
    {"ZeroCurves", edited([](Json& json) { json["curves"] = Json::array(); }),
     "its project.json holds no curve"},
    {"TooManyPoints", [] { return chartJson(); },
     "its project.json holds more points than a project may (2)", ProjectLimits{.Points = 2}},
    {"TooManyCurves", [] { return chartJson(); },
     "its project.json holds more curves than a project may", ProjectLimits{.Curves = 0}},
    {"TooManyValuesForTheLimits",
     edited([](Json& json) { json["padding"] = std::vector<int>(200'000, 0); }),
     "its project.json holds more than a project can",
     ProjectLimits{.Points = 10, .Curves = 10, .Marks = 10}},
    {"TooLargeForTheLimit", [] { return chartJson(); },
     "its project.json is larger than a project may hold", ProjectLimits{.JsonBytes = 100}},
    {"MarkOfUnknownKind", edited([](Json& json) {
       json["calibration"]["marks"] = {{{"at", {1, 2}}, {"kind", "z"}, {"x", 1}}};
     }),
     "its project.json's calibration.marks[0].kind is not \"x\", \"y\" or \"both\""},
    {"BothMarkWithoutY", edited([](Json& json) {
       // A mark of kind "both" must carry both x and y.
       json["calibration"]["marks"] = {{{"at", {1, 2}}, {"kind", "both"}, {"x", 1}}};
     }),
     "its project.json has no calibration.marks[0].y"},
    {"ZoomZero", edited([](Json& json) { json["zoom"] = 0; }),
     "its project.json's zoom is not above 0"},
    {"WidthNegative", edited([](Json& json) { json["picture"]["width"] = -4; }),
     "its project.json's picture.width is out of range"},
    {"WidthBeyondAnInt", edited([](Json& json) { json["picture"]["width"] = 1ull << 40; }),
     "its project.json's picture.width is out of range"},
    {"PageWithoutDotsPerInch", edited([](Json& json) { json["picture"]["page"] = 2; }),
     "its project.json has no picture.dotsPerInch"},
    {"SearchOfUnknownKind", edited([](Json& json) {
       json["curves"][0]["foundBy"] = {{"kind", "blob"}};
     }),
     "its project.json's curves[0].foundBy.kind is not \"curve\" or \"markers\""},
};

class HostileJson : public ::testing::TestWithParam<HostileText> {};

// The target is given a distinct curve name first, so a partly applied read would show in
// describe. Equal descriptions before and after mean a refused text changes nothing.
TEST_P(HostileJson, IsRefusedWithItsReasonAndLeavesTheProjectAsItWas) {
  const std::string json = GetParam().json();
  Project project = chartProject();
  project.Work.Curves[0].Name = "kept";
  const std::string before = describe(project);
  const std::string reason = ErrorOf([&] { ReadProjectJson(json, project, GetParam().limits); });
  EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
  EXPECT_EQ(describe(project), before);
  // The same text in a project file is refused for the same reason.
  EXPECT_EQ(ErrorOf([&] { ReadProjectBytes(projectZip(json), true, GetParam().limits); }), reason);
}

INSTANTIATE_TEST_SUITE_P(Project, HostileJson, ::testing::ValuesIn(kHostileTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Files --------------------------------------------------------------------------------

class ProjectFiles : public ::testing::Test {
 protected:
  // The folder carries the process id, so test processes running at the same time do not share
  // files. The destructor removes it along with everything saved in it.
  ProjectFiles() {
    folder = std::filesystem::temp_directory_path() /
             ("zelm-project-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~ProjectFiles() override { std::filesystem::remove_all(folder); }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  std::filesystem::path folder;
};

TEST_F(ProjectFiles, SavedAndOpenedGiveTheSameProjectAndTheSameBytesAsInMemory) {
  // A small project, written whole at the end; a picture of several blocks, written while the
  // archive is made; and project.json of many blocks after it.
  Project large = chartProject();
  // (4 << 20) * 5 + 777 is 20971520 + 777 bytes of picture.
  large.Picture.Bytes = pictureBytes((std::size_t{4} << 20) * 5 + 777);
  Project manyPoints = large;
  manyPoints.UnlimitedPoints = true;
  // PointTable must hold at least 400,000 entries for this indexing. Dividing by i + 1 avoids
  // dividing by zero at i = 0.
  for (std::size_t i = 0; i < 400'000; ++i)
    manyPoints.Work.PointTable[i] = PicturePoint{i * 0.37, 1e6 / static_cast<double>(i + 1)};
  manyPoints.Work.PointCount = 400'000;
  for (const Project& written : {chartProject(), large, manyPoints}) {
    SaveProject(path("chart.zelm"), written);
    const Project read = OpenProject(path("chart.zelm"));
    EXPECT_EQ(describe(read), describe(asRead(written)));
    EXPECT_EQ(read.Picture.Bytes, written.Picture.Bytes);
    std::ifstream file(path("chart.zelm"), std::ios::binary);
    const Bytes onDisk{std::istreambuf_iterator<char>(file), {}};
    // The saved file must match the in-memory archive byte for byte, whatever the project's size.
    EXPECT_TRUE(onDisk == ProjectFileBytes(written)) << onDisk.size() << " bytes";
  }
}

TEST_F(ProjectFiles, WhatCannotBeOpenedSaysSo) {
  // A missing path and a folder both give kCannotOpenFileMessage with the path. A file that opens
  // but is not a ZIP gives the archive's reason instead.
  EXPECT_EQ(ErrorOf([&] { OpenProject(path("missing.zelm")); }),
            FormatMessage(kCannotOpenFileMessage, path("missing.zelm")));
  EXPECT_EQ(ErrorOf([&] { OpenProject(folder.string()); }),
            FormatMessage(kCannotOpenFileMessage, folder.string()));
  std::ofstream(path("text.zelm")) << "not a project";
  EXPECT_EQ(ErrorOf([&] { OpenProject(path("text.zelm")); }), "it is not a ZIP archive");
}

TEST_F(ProjectFiles, AFileLargerThanTheLimitsAllowIsNotRead) {
  SaveProject(path("chart.zelm"), chartProject());
  ProjectLimits limits;
  limits.PictureBytes = 0;
  limits.JsonBytes = 0;
  const auto size = std::filesystem::file_size(path("chart.zelm"));
  // resize_file pads the file with 17 MiB of zero bytes. The whole-file message, rather than an
  // entry's, shows the size is judged before any entry is read.
  std::filesystem::resize_file(path("chart.zelm"), (std::uint64_t{17} << 20) + size);
  EXPECT_EQ(ErrorOf([&] { OpenProject(path("chart.zelm"), true, limits); }),
            "it is larger than a project may be");
}

// Only the ending counts, in any case: ".zelm" alone qualifies, "chartzelm" lacks the dot, and
// ".zelm" inside a path followed by more text does not.
TEST(IsProjectFileName, EndsInZelmInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"chart.zelm", true},
      {"CHART.ZELM", true},
      {"a.Zelm", true},
      {".zelm", true},
      {"chart.zelm.png", false},
      {"chart.zel", false},
      {"chartzelm", false},
      {"", false},
      {"folder.zelm/chart.png", false},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(IsProjectFileName(name), expected) << name;
}

}  // namespace
}  // namespace zelm
