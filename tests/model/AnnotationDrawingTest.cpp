/*
 * Checks the annotation drawing functions against fakes that all write into one shared log, so the
 * exact order of picture loads, surface calls and coordinate-list rebuilds can be compared as a
 * list of strings. The fixture uses axes at (100, 50)-(100, 300) and (50, 280)-(500, 280), 50
 * pixels per X unit and 20 per Y unit. Parameterised suites vary ScaleX and ScaleY and check which
 * offsets follow the scales and which stay in picture pixels. The remaining cases cover
 * half-to-even rounding, axes that are not yet set, failed loads, a missing bitmap and positions
 * beyond the 64-bit range.
 */
#include "model/AnnotationDrawing.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ErrorOf.h"
#include "ExampleAxes.h"
#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

using test::ErrorOf;

using Log = std::vector<std::string>;

// std::to_string shows a Color and coordinates as plain integers, so the expected strings can be
// built with the same helper.
std::string text(std::int64_t value) {
  return std::to_string(value);
}

// Logs every surface call in a short form: "Line 490,287", "Label 160,171 P0".
class RecordingSurface : public DrawingSurface {
 public:
  explicit RecordingSurface(Log& log) : m_log(log) {}
  void SetPenColor(Color c) override { m_log.push_back("PenColor " + text(c)); }
  void SetPenWidth(int w) override { m_log.push_back("PenWidth " + text(w)); }
  // Every mode is logged as Copy, so the tests can only check that a mode is set, not which one.
  void SetPenMode(PenMode) override { m_log.push_back("PenMode Copy"); }
  void SetBrushStyle(BrushStyle s) override {
    m_log.push_back(s == BrushStyle::Clear ? "Brush Clear" : "Brush Solid");
  }
  void SetFontColor(Color c) override { m_log.push_back("FontColor " + text(c)); }
  void SetFontSize(int points) override { m_log.push_back("FontSize " + text(points)); }
  void SetPenPosition(std::int64_t x, std::int64_t y) override {
    m_log.push_back("Move " + text(x) + "," + text(y));
  }
  void DrawLineTo(std::int64_t x, std::int64_t y) override {
    m_log.push_back("Line " + text(x) + "," + text(y));
  }
  void DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override {
    m_log.push_back("Ellipse " + text(x1) + "," + text(y1) + "," + text(x2) + "," + text(y2));
  }
  void DrawLabel(std::int64_t x, std::int64_t y, const std::string& t) override {
    m_log.push_back("Label " + text(x) + "," + text(y) + " " + t);
  }

 private:
  Log& m_log;
};

class FakePicture : public AnnotatedPicture {
 public:
  explicit FakePicture(Log& log) : m_log(log), m_surface(log) {}
  // The load is logged before the throw, so a failed reload still appears first in the log.
  void LoadFromFile(const std::string& fileName) override {
    m_log.push_back("Load " + fileName);
    if (!loadError.empty()) throw Error(loadError);
  }
  // A non-empty canvasError models a picture without a bitmap: the throw comes before any surface
  // call can be logged.
  DrawingSurface& Canvas() override {
    if (!canvasError.empty()) throw Error(canvasError);
    return m_surface;
  }
  std::string loadError, canvasError;

 private:
  Log& m_log;
  RecordingSurface m_surface;
};

class FakeSources : public AnnotationSources {
 public:
  explicit FakeSources(Log& log) : picture(log) {}
  AnnotatedPicture& Picture() override { return picture; }
  std::string OpenFileName() const override { return "chart.bmp"; }
  Color FontColor() const override { return MakeColor(255, 0, 0); }
  std::string XDivText() const override { return xDivText; }
  std::string YDivText() const override { return yDivText; }

  FakePicture picture;
  std::string xDivText = "10", yDivText = "5";
};

// The list logs its rebuilds into the same log, so the order against the drawing shows.
class RecordingList : public CoordinateList {
 public:
  explicit RecordingList(Log& log) : m_log(log) {}
  // Each call is logged and then forwarded to a MemoryCoordinateList, so Count and SelectedIndex
  // show the real list's behaviour after a rebuild.
  void Clear() override {
    m_log.push_back("List Clear");
    m_list.Clear();
  }
  void Append(const std::string& line) override {
    m_log.push_back("List " + line);
    m_list.Append(line);
  }
  int Count() const override { return m_list.Count(); }
  std::vector<std::string> Lines() const override { return m_list.Lines(); }
  int SelectedIndex() const override { return m_list.SelectedIndex(); }
  void SetSelectedIndex(int index) override { m_list.SetSelectedIndex(index); }

 private:
  Log& m_log;
  MemoryCoordinateList m_list;
};

// The worked example: Y axis (100, 50)-(100, 300), X axis (50, 280)-(500, 280).
class AnnotationDrawing : public ::testing::Test {
 protected:
  // At scale 1 a picture point (x, y) lists as ((x - 100) / 50, (280 - y) / 20). For example,
  // (150, 180) lists as (1, 5).
  AnnotationDrawing() {
    state.ScaleX = state.ScaleY = 1.0;
    state.XDiv = state.YDiv = 1.0;
    state.XPix = 50;
    state.YPix = 20;
    state.XUnit = "mm";
    state.YUnit = "kg";
    state.PenColor = MakeColor(0, 0, 255);
    SetExampleAxes(state);
  }

  // It is declared before sources and list, which keep references to it, so it is constructed
  // before they are.
  Log log;
  DigitizerState state;
  FakeSources sources{log};
  RecordingList list{log};
};

// The picture is reloaded before any surface setting. The pen width of 4 comes from scale 1, and
// the font colour comes from the sources, not from the state.
TEST_F(AnnotationDrawing, PrepareCanvasReloadsThenSetsUpTheFreshSurface) {
  PrepareCanvas(state, sources);
  EXPECT_EQ(log, (Log{"Load chart.bmp", "Move 0,0", "Brush Clear", "PenMode Copy",
                      "PenColor " + text(MakeColor(0, 0, 255)), "PenWidth 4",
                      "FontColor " + text(MakeColor(255, 0, 0))}));
}

// At scale 1 each head leg runs 10 back along the axis and 7 sideways. The X unit label sits 15
// below the head's base, and the Y unit label sits 15 right of and 10 above the Y axis's top.
TEST_F(AnnotationDrawing, DrawAxesAtScaleOne) {
  DrawAxes(state, sources);
  EXPECT_EQ(log, (Log{"FontSize 20",
                      // the X axis and its head, pointing right from the end
                      "Move 50,280", "Line 500,280", "Line 490,287", "Move 500,280", "Line 490,273",
                      "Label 490,295 mm",
                      // the Y axis and its head at the start, pointing up
                      "Move 100,50", "Line 100,300", "Move 100,50", "Line 107,60", "Move 100,50",
                      "Line 93,60", "Label 115,40 kg",
                      // the X tick XPix right of the origin (100, 280), with the field's text
                      "Move 150,283", "Line 150,277", "Label 150,290 10",
                      // the Y tick YPix above the origin
                      "Move 97,260", "Line 103,260", "Label 105,250 5"}));
}

TEST_F(AnnotationDrawing, DrawAxesRoundsEveryPositionHalfToEven) {
  state.ScaleX = state.ScaleY = 0.5;
  auto& axis = state.AxisTable;
  axis[X1][XAxis] = 50.5;                     // 50
  axis[X2][XAxis] = 501.5;                    // 502
  axis[Y1][XAxis] = axis[Y2][XAxis] = 280.5;  // 280
  axis[X1][YAxis] = axis[X2][YAxis] = 99.5;   // 100
  state.XPix = 3;
  state.YPix = 5;
  DrawAxes(state, sources);
  EXPECT_EQ(log, (Log{"FontSize 10",     "Move 50,280",      "Line 502,280",
                      "Line 496,284",  // 501.5 - 5 = 496.5, 280.5 + 3.5 = 284
                      "Move 502,280",    "Line 496,277",     "Label 496,288 mm", "Move 100,50",
                      "Line 100,300",    "Move 100,50",      "Line 103,55",  // 99.5 + 3.5 = 103
                      "Move 100,50",     "Line 96,55",                       // 99.5 - 3.5 = 96
                      "Label 107,45 kg",                                     // 99.5 + 7.5 = 107
                      "Move 102,282",  // 99.5 + 3 = 102 (halves to even), 280.5 + 1.5 = 282
                      "Line 102,279",    "Label 102,286 10",
                      "Move 98,276",                            // 280.5 - 5 = 276 (halves to even)
                      "Line 101,276",    "Label 102,270 5"}));  // 275.5 - 5 = 270
}

struct TickCase {
  const char* name;
  double sx, sy;
  Log ticks;  // the X tick, its label, the Y tick, its label
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class TickPositions : public AnnotationDrawing, public ::testing::WithParamInterface<TickCase> {};

// The ticks stand XPix right of and YPix above the origin (100, 280) in picture pixels, where a
// point lists as the unit count, whatever the scales; only their half-length and the labels' gaps
// follow the scales, so they look the same size on the screen.
TEST_P(TickPositions, StandWhereTheirValuesAre) {
  const TickCase& c = GetParam();
  state.ScaleX = c.sx;
  state.ScaleY = c.sy;
  DrawAxes(state, sources);
  // There are 20 entries: the font size, six for the X axis, seven for the Y axis and six for the
  // ticks, so the ticks start at index 14.
  ASSERT_EQ(log.size(), 20u);
  EXPECT_EQ(Log(log.begin() + 14, log.end()), c.ticks);
}

// The tick half-length is 3 pixels per unit of scale across the axis, and each label gap is 10.
// With scale 2, the X tick spans 280 ± 6 and its label sits at 280 + 20 = 300, while its x stays
// 100 + 50 = 150.
INSTANTIATE_TEST_SUITE_P(
    Scales, TickPositions,
    ::testing::Values(TickCase{"scales_2_and_2",
                               2,
                               2,
                               {"Move 150,286", "Line 150,274", "Label 150,300 10", "Move 94,260",
                                "Line 106,260", "Label 110,240 5"}},
                      TickCase{"scales_half_and_half",
                               0.5,
                               0.5,
                               {"Move 150,282", "Line 150,278", "Label 150,285 10", "Move 98,260",
                                "Line 102,260", "Label 102,255 5"}},
                      TickCase{"scales_1_and_3",
                               1,
                               3,
                               {"Move 150,289", "Line 150,271", "Label 150,310 10", "Move 97,260",
                                "Line 103,260", "Label 105,230 5"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  const char* name;
  double sx, sy;
  int penWidth, fontSize;
  Log xHead;  // the two legs' ends and the X unit label
  Log yHead;  // the two legs' ends and the Y unit label
};

// Test names and failure messages show the case by its name.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class AnnotationScales : public AnnotationDrawing,
                         public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AnnotationScales, PenFontAndArrowHeadsFollowTheScales) {
  const ScaleCase& c = GetParam();
  state.ScaleX = c.sx;
  state.ScaleY = c.sy;
  // The pen width and font size are checked through their own functions first, then again in the
  // first log entry.
  EXPECT_EQ(PenWidthFor(state), c.penWidth);
  EXPECT_EQ(FontSizeFor(state), c.fontSize);
  DrawAxes(state, sources);
  ASSERT_EQ(log.size(), 20u);
  EXPECT_EQ(log[0], "FontSize " + text(c.fontSize));
  // Log entries 3 and 5 are the ends of the X head's two legs and entry 6 is its label; entries
  // 10, 12 and 13 are the same for the Y head.
  EXPECT_EQ((Log{log[3], log[5], log[6]}), c.xHead);
  EXPECT_EQ((Log{log[10], log[12], log[13]}), c.yHead);
}

// The legs run 10 × ScaleX back and 7 × ScaleY sideways. At scales 2 and 2 the X head reaches 500
// - 20 = 480 and 280 ± 14, and its label drops to 280 + 30 = 310. At a quarter, both the pen width
// and the font size come out as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotationScales,
    ::testing::Values(
        ScaleCase{"one_and_one",
                  1.0,
                  1.0,
                  4,
                  20,
                  {"Line 490,287", "Line 490,273", "Label 490,295 mm"},
                  {"Line 107,60", "Line 93,60", "Label 115,40 kg"}},
        ScaleCase{"two_and_two",
                  2.0,
                  2.0,
                  6,
                  30,
                  {"Line 480,294", "Line 480,266", "Label 480,310 mm"},
                  {"Line 114,70", "Line 86,70", "Label 130,30 kg"}},
        ScaleCase{"half_and_half",
                  0.5,
                  0.5,
                  2,
                  10,
                  {"Line 495,284", "Line 495,276", "Label 495,288 mm"},
                  {"Line 104,55", "Line 96,55", "Label 108,45 kg"}},
        // R(2.5) = 2; the Y head's sideways offset takes sy = 3 and its length sx = 1.
        ScaleCase{"one_and_three",
                  1.0,
                  3.0,
                  4,
                  20,
                  {"Line 490,301", "Line 490,259", "Label 490,325 mm"},
                  {"Line 121,60", "Line 79,60", "Label 115,20 kg"}},
        ScaleCase{"quarter_and_quarter",
                  0.25,
                  0.25,
                  0,
                  0,
                  {"Line 498,282", "Line 498,278", "Label 498,284 mm"},
                  {"Line 102,52", "Line 98,52", "Label 104,48 kg"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the axes are reset, everything is drawn from the origin (0, 0), so the X head reaches (-10,
// 7) and the X tick stands at XPix = 50 right of the origin and 3 below it.
TEST_F(AnnotationDrawing, AxesNotSetYetAreDrawnAtTheTopLeftCorner) {
  ResetAxes(state);
  DrawAxes(state, sources);
  EXPECT_EQ(log[1], "Move 0,0");
  EXPECT_EQ(log[2], "Line 0,0");
  EXPECT_EQ(log[3], "Line -10,7");
  EXPECT_EQ(log[14], "Move 50,3");
}

// Each circle has radius 2 around the rounded point, and its label sits 10 right and 10 up. Since
// 10.5 rounds to 10 and 11.5 rounds to 12, the third circle is 8,10,12,14.
TEST_F(AnnotationDrawing, DrawPointsCirclesAndLabelsEveryWalkedPoint) {
  state.PointTable[0] = {150.4, 180.6};
  state.PointTable[1] = {0.0, 0.0};
  state.PointTable[2] = {10.5, 11.5};
  state.PointCount = 3;
  DrawPoints(state, sources);
  EXPECT_EQ(log, (Log{"Ellipse 148,179,152,183", "Label 160,171 P0", "Ellipse -2,-2,2,2",
                      "Label 10,-10 P1", "Ellipse 8,10,12,14", "Label 20,2 P2"}));
}

// The circle keeps its radius of 2, but the label offset is scaled: 150 + 10 × 2 = 170 and 181 -
// 10 × 0.5 = 176. With PointBeingAdded, the point being added is drawn as well.
TEST_F(AnnotationDrawing, DrawPointsOffsetsTheLabelByTheScales) {
  state.ScaleX = 2.0;
  state.ScaleY = 0.5;
  state.PointTable[0] = {150.4, 180.6};
  state.PointBeingAdded = true;  // the point Release is adding
  DrawPoints(state, sources);
  EXPECT_EQ(log, (Log{"Ellipse 148,179,152,183", "Label 170,176 P0"}));
}

// The list is rebuilt after the axes and before the points, so the circles are drawn last. The
// rebuild clears the list first.
TEST_F(AnnotationDrawing, RedrawPreparesDrawsAxesListsThenDrawsPoints) {
  state.PointTable[0] = {150, 180};
  state.PointCount = 1;
  Redraw(state, sources, list, false);
  const Log expected{"Load chart.bmp",
                     "Move 0,0",
                     "Brush Clear",
                     "PenMode Copy",
                     "PenColor " + text(MakeColor(0, 0, 255)),
                     "PenWidth 4",
                     "FontColor " + text(MakeColor(255, 0, 0)),
                     "FontSize 20",
                     "Move 50,280",
                     "Line 500,280",
                     "Line 490,287",
                     "Move 500,280",
                     "Line 490,273",
                     "Label 490,295 mm",
                     "Move 100,50",
                     "Line 100,300",
                     "Move 100,50",
                     "Line 107,60",
                     "Move 100,50",
                     "Line 93,60",
                     "Label 115,40 kg",
                     "Move 150,283",
                     "Line 150,277",
                     "Label 150,290 10",
                     "Move 97,260",
                     "Line 103,260",
                     "Label 105,250 5",
                     "List Clear",
                     "List P0=( 1 ; 5 )",
                     "Ellipse 148,178,152,182",
                     "Label 160,170 P0"};
  EXPECT_EQ(log, expected);
  // The only listed line ends up selected.
  EXPECT_EQ(list.SelectedIndex(), 0);
}

TEST_F(AnnotationDrawing, TheTickLabelsShowTheFieldsAsTyped) {
  sources.xDivText = "abc";
  sources.yDivText = "";
  DrawAxes(state, sources);
  EXPECT_EQ(log[16], "Label 150,290 abc");
  // Labels draw the field text unparsed, so an empty field still yields a label whose text is
  // empty.
  EXPECT_EQ(log[19], "Label 105,250 ");
}

// A Delete whose reload fails: nothing is drawn, but the list shows the table as it now is, so
// that a later Delete or SAVE acts on the table's own lines.
TEST_F(AnnotationDrawing, AFailedReloadDrawsNothingButListsTheTable) {
  sources.picture.loadError = "Cannot open file chart.bmp";
  list.Append("P0=( 1 ; 5 )");
  list.Append("P1=( 2 ; 5 )");
  list.Append("P2=( 3 ; 5 )");
  state.PointTable[0] = {150, 180};
  state.PointTable[1] = {250, 180};
  state.PointCount = 2;
  // The log is cleared after the three Appends, so only the calls Redraw makes are compared.
  log.clear();
  EXPECT_EQ(ErrorOf([&] { Redraw(state, sources, list, false); }), "Cannot open file chart.bmp");
  // The failed load stops all drawing, yet the list is rebuilt from the two-point table. The stale
  // third line disappears, and P1 becomes (250 - 100) / 50 = 3.
  EXPECT_EQ(log, (Log{"Load chart.bmp", "List Clear", "List P0=( 1 ; 5 )", "List P1=( 3 ; 5 )"}));
  // The last listed line is selected, matching the one-point case where index 0 was selected.
  EXPECT_EQ(list.SelectedIndex(), 1);
}

// When the points cannot be converted either, the list is left empty and the reload's error is
// the one reported.
TEST_F(AnnotationDrawing, AFailedReloadReportsItsOwnErrorOverTheList) {
  sources.picture.loadError = "Cannot open file chart.bmp";
  list.Append("P0=( 1 ; 5 )");
  state.PointTable[0] = {150, 180};
  state.PointCount = 1;
  // With XPix at 0 the X value cannot be computed, so the listing also fails.
  state.XPix = 0;
  log.clear();
  EXPECT_EQ(ErrorOf([&] { Redraw(state, sources, list, false); }), "Cannot open file chart.bmp");
  // The list stays empty with nothing selected, and the error reported is the load's rather than
  // the conversion's.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedIndex(), -1);
}

TEST_F(AnnotationDrawing, APictureWithoutBitmapDrawsNothing) {
  sources.picture.canvasError = "Can only modify an image if it contains a bitmap";
  EXPECT_THROW(Redraw(state, sources, list, false), Error);
  // The canvas failure still leaves the list cleared, but nothing is listed and nothing is drawn.
  EXPECT_EQ(log, (Log{"Load chart.bmp", "List Clear"}));
  log.clear();
  // Both functions fetch the canvas before their first surface call, so neither adds anything to
  // the log.
  EXPECT_THROW(DrawAxes(state, sources), Error);
  EXPECT_THROW(DrawPoints(state, sources), Error);
  EXPECT_TRUE(log.empty());
}

TEST_F(AnnotationDrawing, ATickBeyondEveryPixelStopsTheDrawingThere) {
  state.XPix = 1e19;  // Ya.x1 + XPix x sx is no 64-bit position
  EXPECT_EQ(ErrorOf([&] { DrawAxes(state, sources); }), "Invalid floating point operation");
  // The first 14 entries (font, both axes, heads and unit labels) are logged before the X tick's
  // position overflows, so the drawing stops right before the tick's Move.
  ASSERT_EQ(log.size(), 14u);
  EXPECT_EQ(log.back(), "Label 115,40 kg");

  log.clear();
  // An overflow reached through the scale rather than XPix stops the drawing at the same point.
  state.XPix = 1e300;
  state.ScaleX = 1e10;
  EXPECT_THROW(DrawAxes(state, sources), Error);
  EXPECT_EQ(log.size(), 14u);
}

TEST_F(AnnotationDrawing, AFarPointDoesNotWrapItsCircle) {
  // The x value is the largest double below 2^63 and the y value is the 64-bit minimum. With zero
  // scales, the label offset adds nothing.
  state.PointTable[0] = {9223372036854774784.0, -9223372036854775808.0};
  state.PointCount = 1;
  state.ScaleX = state.ScaleY = 0.0;
  DrawPoints(state, sources);
  const std::string max = text(std::numeric_limits<std::int64_t>::max());
  const std::string min = text(std::numeric_limits<std::int64_t>::min());
  // Adding 2 to x stays in range and gives ...786. Subtracting 2 from the minimum y would wrap,
  // but the logged y1 stays at the minimum while y2 is the minimum plus 2.
  EXPECT_EQ(log[0], "Ellipse 9223372036854774782," + min + ",9223372036854774786," +
                        text(std::numeric_limits<std::int64_t>::min() + 2));
}

}  // namespace
}  // namespace zelm
