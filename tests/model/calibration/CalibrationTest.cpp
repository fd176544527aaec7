/*
 * Checks that Calibration::Solve turns clicked axis marks into a reading of chart values at any
 * picture point, and that it refuses degenerate marks with the notice that says why. It also
 * checks that many noisy marks are fitted by least squares, that AllAboveZero looks only at the
 * chosen axis, and how ReadTypedNumber reads typed numbers. Charts are built as 3 x 3 projective
 * maps, and marks and probes are both made by one map, so the value each probe should read is
 * known exactly. The global operator new is replaced to count allocations, so the chart test can
 * show that Values allocates nothing once Solve has run.
 */
#include "model/calibration/Calibration.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/Messages.h"

// Every allocation of the test program is counted, so that a test can tell that a call made
// none.
namespace {
// Both forms of operator new add to this counter, and nothing resets it, so tests compare a
// snapshot taken before a call with the count after it.
std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  // A zero-byte request is raised to one byte because malloc(0) may return null. Null would be
  // taken as failure and throw, and the language needs a distinct non-null pointer even for size
  // 0.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers take the form that returns null: it must come from the same
// heap as the rest, since every form is freed by the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Counted like the throwing form, but on failure it returns malloc's null instead of throwing.
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
// GCC inlines these into every delete of the file and then takes the free for one of a pointer
// from operator new: these two are the pair, so the warning does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Every form of new here allocates with malloc, so every delete must release with free.
void operator delete(void* p) noexcept {
  std::free(p);
}
// The sized form ignores the size, since free needs none.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
// Called when a constructor throws after the nothrow new, and frees the same way.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace zelm {
namespace {

// The aggregate order is At, Kind, X, Y, so an X mark leaves its unread Y at 0 and a Y mark leaves
// its X at 0.
AxisMark XMark(PicturePoint at, double x) {
  return {at, MarkKind::X, x, 0.0};
}
AxisMark YMark(PicturePoint at, double y) {
  return {at, MarkKind::Y, 0.0, y};
}
AxisMark BothMark(PicturePoint at, double x, double y) {
  return {at, MarkKind::Both, x, y};
}

// The tables' rows print as their names.
template <typename Case>
requires std::same_as<decltype(Case::Name), std::string>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

// Turns a case's readable name into a gtest parameter name, which allows only letters, digits and
// underscores. For example "turned 3 degrees, two marks" becomes "turned_3_degrees__two_marks".
// The char is cast to unsigned char because std::isalnum is undefined for negative values other
// than EOF.
std::string TestName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// How a chart lies on the picture: a projective map, rows of a 3 x 3 matrix, from a chart
// position (X, Y, 1) to picture pixels, X and Y taken as log10 on a logarithmic axis. Marks and
// probes are made by the same map, so the values they should read are known exactly.
struct Chart {
  // Row-major: M[0..2] gives the pixel x numerator, M[3..5] the pixel y numerator and M[6..8] the
  // common denominator w.
  std::array<double, 9> M;
  bool XLog = false, YLog = false;

  PicturePoint At(double x, double y) const {
    // With kUpright, x = 1990 and y = 50 give w = 1, pixel x = 13.77 * 20 + 100 = 375.4 and pixel
    // y = 400 - 3.1 * 50 = 245.
    const double u = XLog ? std::log10(x) : x, v = YLog ? std::log10(y) : y;
    const double w = M[6] * u + M[7] * v + M[8];
    return {(M[0] * u + M[1] * v + M[2]) / w, (M[3] * u + M[4] * v + M[5]) / w};
  }
  // The picture vector from one chart point to another, used as a drawn axis direction. On the
  // turned chart the map is affine, so it is the same wherever it is taken.
  PicturePoint Direction(double x0, double y0, double x1, double y1) const {
    const PicturePoint a = At(x0, y0), b = At(x1, y1);
    return {b.x - a.x, b.y - a.y};
  }
};

std::array<double, 9> Times(const std::array<double, 9>& a, const std::array<double, 9>& b) {
  // Zero-initialised so that the loop below can accumulate into it.
  std::array<double, 9> c{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        // c = a b in row-major order, so the map c applies b first and then a.
        c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
      }
    }
  }
  return c;
}

// Years 1970 to 2010 along x at 13.77 pixels a year, 0 to 100 up the picture at 3.1 pixels a
// unit, the axes crossing at (100, 400).
constexpr std::array<double, 9> kUpright{13.77, 0.0, 100.0 - 13.77 * 1970.0, 0.0, -3.1, 400.0, 0.0,
                                         0.0,   1.0};

Chart TurnedChart(double degrees) {
  // std::acos(-1.0) is pi, which turns degrees into radians.
  const double a = degrees * std::acos(-1.0) / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // Turned about the axes' crossing.
  const std::array<double, 9> turn{
      c, -s, 100.0 - c * 100.0 + s * 400.0, s, c, 400.0 - s * 100.0 - c * 400.0, 0.0, 0.0, 1.0};
  // The turn comes after the upright map, so it rotates the picture about pixel (100, 400): 100 -
  // c 100 + s 400 is that pixel minus its rotated image. The axes' crossing therefore stays where
  // it is.
  return {Times(turn, kUpright)};
}

// The Y axis leans right by 0.35 pixels a pixel up; the X axis stays level.
Chart ShearedChart() {
  // x' = x + 0.35 (400 - y): the row y = 400 does not move, and the value 90 at pixel y 121 shifts
  // 0.35 * 279 = 97.65 pixels right.
  const std::array<double, 9> shear{1.0, -0.35, 0.35 * 400.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  return {Times(shear, kUpright)};
}

// A page photographed at an angle: the numerators of the upright chart's map over a denominator
// that grows to the right and up, so that the page's far corner comes out smallest. On a
// logarithmic Y the decades are 80 pixels apart.
Chart PhotographedChart(bool yLog = false) {
  // The denominator is 1 + 0.004 (X - 1970) + yRise Y. It is 1 at the crossing (1970, 0), which
  // maps to (100, 400) as on the upright chart, and on a linear Y it reaches 1.36 at (2010, 100).
  const double yScale = yLog ? -80.0 : -3.1, yRise = yLog ? 0.05 : 0.002;
  return {
      {13.77, 0.0, 100.0 - 13.77 * 1970.0, 0.0, yScale, 400.0, 0.004, yRise, 1.0 - 0.004 * 1970.0},
      false,
      yLog};
}

struct Probe {
  PicturePoint At;
  // Both are chart values. X is read from the probe's u and Y from its v.
  std::optional<double> X, Y;  ///< none: the axis does not take its values from the marks
  // A tolerance of 0 demands an exact EXPECT_EQ.
  double Tolerance = 0.0;      ///< 0: exactly
};

struct ReadCase {
  std::string Name;
  AxisMarks Marks;
  // Directions of the drawn axes, in the order X then Y; empty where the case gives none.
  DrawnAxisDirections Drawn;
  std::vector<Probe> Probes;
  // The notice Solve should report; empty when it reports none.
  std::string Notice;
};

// Probes at chart positions made by the chart's own map.
std::vector<Probe> ChartProbes(const Chart& chart, bool xFromMarks, bool yFromMarks) {
  std::vector<Probe> probes;
  const double tolerance = 1e-9;
  // 1961 lies outside the marks' 1970 to 2010, so one probe per chart also reads beyond the marks.
  for (const auto& [x, y] : std::vector<std::array<double, 2>>{
           {1983.5, 37.25}, {2009.0, 95.0}, {1961.0, 12.0}, {1999.75, 0.5}}) {
    // On a logarithmic Y the values are divided by 10, so they run from 0.05 to 9.5, all above 0.
    const double chartY = chart.YLog ? y / 10.0 : y;
    probes.push_back({chart.At(x, chartY), xFromMarks ? std::optional<double>(x) : std::nullopt,
                      yFromMarks ? std::optional<double>(chartY) : std::nullopt, tolerance});
  }
  return probes;
}

// One mark of each kind on its axis: X on the X axis (Y = 0), Y on the Y axis (X = 1970).
AxisMarks MarksOnTheAxes(const Chart& chart) {
  // X marks lie on the row Y = 0 and Y marks on the column X = 1970, so each axis has two distinct
  // values spread along it.
  return {{XMark(chart.At(1975, 0), 1975), XMark(chart.At(2005, 0), 2005),
           YMark(chart.At(1970, 20), 20), YMark(chart.At(1970, 90), 90)}};
}

AxisMarks CornerMarks(const Chart& chart) {
  AxisMarks marks;
  for (const auto& [x, y] :
       std::vector<std::array<double, 2>>{{1970, 10}, {2010, 10}, {2010, 90}, {1970, 90}}) {
    const double chartY = chart.YLog ? y / 10.0 : y;
    // The corners (1970, 10), (2010, 10), (2010, 90) and (1970, 90) are four points with no three
    // on a line, which is enough to fix a projective map.
    marks.Marks.push_back(BothMark(chart.At(x, chartY), x, chartY));
  }
  marks.YLogarithmic = chart.YLog;
  return marks;
}

std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  // 137.7 pixels a decade from x = 100.25; 100 units 338.4 pixels above y = 400.5.
  const AxisMarks upright{{XMark({100.25, 420}, 1970), XMark({651.05, 420}, 2010),
                           YMark({80, 400.5}, 0), YMark({80, 62.1}, 100)}};
  // 551.8 - 100.25 is 550.8, four decades at 137.7, so 1990 lies at 375.65. 400.5 - 338.4 = 62.1,
  // so 50 lies at 231.3. The third probe reads 2020, beyond the last mark.
  cases.push_back({"upright chart, 1970 and 2010 137.7 px a decade apart, reads 1990 halfway",
                   upright,
                   {},
                   {{{375.65, 231.3}, 1990.0, 50.0, 0.0},
                    {{100.25 + 137.7, 400.5}, 1980.0, 0.0, 1e-12},
                    {{100.25 + 5 * 137.7, 62.1}, 2020.0, 100.0, 1e-12}},
                   ""});
  // The fields are Marks, XLogarithmic and YLogarithmic. The marks span four decades in 340
  // pixels, 85 a decade, so 10 lies at 420.5 - 170 = 250.5 and 1e4 at -4.5, above the picture's
  // top.
  const AxisMarks logarithmic{{YMark({80, 420.5}, 0.1), YMark({80, 80.5}, 1000)}, false, true};
  cases.push_back({"logarithmic Y, 0.1 and 1000, reads 10 halfway and 1 a quarter up",
                   logarithmic,
                   {},
                   {{{80, 250.5}, std::nullopt, 10.0, 0.0},
                    {{300, 335.5}, std::nullopt, 1.0, 1e-15},
                    {{300, 165.5}, std::nullopt, 100.0, 1e-13},
                    {{300, -4.5}, std::nullopt, 1e4, 1e-11}},
                   ""});
  // With no Y marks, the case expects Y not from the marks, and its probe gives no Y.
  const AxisMarks xOnly{{XMark({100.25, 420}, 1970), XMark({651.05, 420}, 2010)}};
  cases.push_back({"X from its marks, Y from its scale row",
                   xOnly,
                   {},
                   {{{375.65, 17}, 1990.0, std::nullopt, 0.0}},
                   ""});

  const Chart turned = TurnedChart(3.0);
  cases.push_back({"turned 3 degrees, two marks on each axis",
                   MarksOnTheAxes(turned),
                   {},
                   ChartProbes(turned, true, true),
                   ""});
  const Chart sheared = ShearedChart();
  cases.push_back({"sheared, two marks on each axis",
                   MarksOnTheAxes(sheared),
                   {},
                   ChartProbes(sheared, true, true),
                   ""});
  // Only the drawn Y direction is given. The probes expect exact X values on a turned chart, so X
  // has to be read along lines parallel to that direction.
  cases.push_back({"turned 3 degrees, X marks only, along the drawn Y axis",
                   {{XMark(turned.At(1975, 0), 1975), XMark(turned.At(2005, 0), 2005)}},
                   {std::nullopt, turned.Direction(1970, 0, 1970, 100)},
                   ChartProbes(turned, true, false),
                   ""});
  cases.push_back({"turned 3 degrees, a Both mark at the crossing and one on each drawn axis",
                   {{BothMark(turned.At(1970, 0), 1970, 0), XMark(turned.At(2005, 0), 2005),
                     YMark(turned.At(1970, 90), 90)}},
                   {turned.Direction(1970, 0, 2010, 0), turned.Direction(1970, 0, 1970, 100)},
                   ChartProbes(turned, true, true),
                   ""});
  cases.push_back(
      {"turned 3 degrees, three Both marks at grid crossings",
       {{BothMark(turned.At(1980, 20), 1980, 20), BothMark(turned.At(2000, 30), 2000, 30),
         BothMark(turned.At(1990, 80), 1990, 80)}},
       {},
       ChartProbes(turned, true, true),
       ""});
  // Three of these marks share Y = 0, so the expected notice reports a reading without
  // perspective. The turned chart is affine, so the probes still read within 1e-9.
  cases.push_back(
      {"turned 3 degrees, four Both marks three on a grid line, read affine",
       {{BothMark(turned.At(1970, 0), 1970, 0), BothMark(turned.At(1990, 0), 1990, 0),
         BothMark(turned.At(2010, 0), 2010, 0), BothMark(turned.At(1990, 80), 1990, 80)}},
       {},
       ChartProbes(turned, true, true),
       kMarksOnOneLineNotice});

  const Chart photographed = PhotographedChart();
  cases.push_back({"photographed, four Both marks at the corners",
                   CornerMarks(photographed),
                   {},
                   ChartProbes(photographed, true, true),
                   ""});
  // Each row and each column of this 3 x 3 grid has three marks on one line, and the case expects
  // no notice.
  AxisMarks grid;
  for (const double x : {1970.0, 1990.0, 2010.0}) {
    for (const double y : {10.0, 50.0, 90.0}) {
      grid.Marks.push_back(BothMark(photographed.At(x, y), x, y));
    }
  }
  cases.push_back({"photographed, nine Both marks, three to a line",
                   grid,
                   {},
                   ChartProbes(photographed, true, true),
                   ""});
  AxisMarks cornersAndTicks = CornerMarks(photographed);
  cornersAndTicks.Marks.push_back(XMark(photographed.At(1985, 0), 1985));
  cornersAndTicks.Marks.push_back(YMark(photographed.At(1970, 60), 60));
  cases.push_back({"photographed, four Both marks and a mark on each axis",
                   cornersAndTicks,
                   {},
                   ChartProbes(photographed, true, true),
                   ""});
  const Chart photographedLog = PhotographedChart(true);
  cases.push_back({"photographed, logarithmic Y, four Both marks",
                   CornerMarks(photographedLog),
                   {},
                   ChartProbes(photographedLog, true, true),
                   ""});
  return cases;
}

class ReadsTheChart : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsTheChart, AtEveryProbe) {
  const ReadCase& c = GetParam();
  // No drawn directions are given to Solve unless the case sets them.
  const Calibration calibration = Calibration::Solve(c.Marks, c.Drawn);
  EXPECT_EQ(calibration.Notice(), c.Notice);
  // The cases expected to read from marks are taken from the first probe, so at least one probe is
  // needed.
  ASSERT_FALSE(c.Probes.empty());
  EXPECT_EQ(calibration.XFromMarks(), c.Probes.front().X.has_value());
  EXPECT_EQ(calibration.YFromMarks(), c.Probes.front().Y.has_value());

  // The results vector is sized before the snapshot, so its own allocation is not counted against
  // Values.
  std::vector<AxisUnits> read(c.Probes.size());
  const std::size_t allocations = g_allocations;
  for (std::size_t i = 0; i < c.Probes.size(); ++i) {
    read[i] = calibration.Values(c.Probes[i].At);
  }
  EXPECT_EQ(g_allocations, allocations) << "Values allocated";

  for (std::size_t i = 0; i < c.Probes.size(); ++i) {
    const Probe& probe = c.Probes[i];
    SCOPED_TRACE("probe " + std::to_string(i));
    // Axes whose probe gives no value are skipped. A tolerance of 0 means the read value must
    // equal the expected one exactly.
    const auto expect = [&](double read, const std::optional<double>& value) {
      if (!value) return;
      if (probe.Tolerance == 0.0) {
        EXPECT_EQ(read, *value);
      } else {
        EXPECT_NEAR(read, *value, probe.Tolerance);
      }
    };
    // u is the X value and v the Y value.
    expect(read[i].u, probe.X);
    expect(read[i].v, probe.Y);
  }
}

// ReadCases() builds the table here, and TestName makes its sentence-like names valid parameter
// names.
INSTANTIATE_TEST_SUITE_P(Charts, ReadsTheChart, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return TestName(info.param.Name); });

TEST(CountedAllocations, SeeTheProgramsAllocations) {
  // Without this the check above could not fail: the counter must see what the library asks.
  const std::size_t before = g_allocations;
  // Allocating the vector object itself goes through the replaced operator new, so the counter
  // must rise.
  std::vector<double>* held = new std::vector<double>(100);
  EXPECT_GT(g_allocations, before);
  delete held;
}

// Marks whose values or places leave an axis to its scale row, or the picture unread in
// perspective, with the words that say why.
struct RefusedCase {
  std::string Name;
  AxisMarks Marks;
  bool XFromMarks, YFromMarks;
  std::string Notice;
};

// When both axes are refused, the reasons are joined by a newline, X's first. A lone mark gives no
// notice, and each axis is refused or kept on its own marks.
const RefusedCase kRefusedCases[] = {
    {"no marks", {}, false, false, ""},
    {"one X mark, which says nothing yet", {{XMark({100, 400}, 1970)}}, false, false, ""},
    {"two X marks at one place",
     {{XMark({100, 400}, 1970), XMark({100, 400}, 2010)}},
     false,
     false,
     "The X marks are all at one place: the axis keeps its scale"},
    {"two Y marks with one value",
     {{YMark({100, 400}, 50), YMark({100, 100}, 50)}},
     false,
     false,
     "The Y marks all have one value: the axis keeps its scale"},
    {"two X marks one above the other on an upright chart",
     {{XMark({100, 400}, 1970), XMark({100, 100}, 2010)}},
     false,
     false,
     "The X marks do not spread along their axis: the axis keeps its scale"},
    {"X marks and Y marks on parallel lines, X's reason first",
     {{XMark({100, 400}, 1970), XMark({130, 100}, 2010), YMark({200, 400}, 0),
       YMark({230, 100}, 100)}},
     false,
     false,
     "The X marks do not spread along their axis: the axis keeps its scale\n"
     "The Y marks do not spread along their axis: the axis keeps its scale"},
    {"logarithmic Y with a mark at 0, X from its marks",
     {{XMark({100, 400}, 1970), XMark({600, 400}, 2010), YMark({80, 400}, 0),
       YMark({80, 100}, 100)},
      false,
      true},
     true,
     false,
     "A logarithmic axis needs values above 0"},
    {"logarithmic X with a mark below 0 and a lone Y mark",
     {{XMark({100, 400}, -1), XMark({600, 400}, 10), YMark({80, 100}, 100)}, true, false},
     false,
     false,
     "A logarithmic axis needs values above 0"},
    {"four Both marks whose values are three on a line, clicked off it",
     {{BothMark({100, 400}, 1970, 0), BothMark({377.5, 398}, 1990, 0),
       BothMark({651, 401.5}, 2010, 0), BothMark({375, 150}, 1990, 80)}},
     true,
     true,
     "Three of the marks of both axes lie on one line: the picture is read without perspective"},
    {"four Both marks typed in crossed order",
     {{BothMark({100, 400}, 1970, 0), BothMark({650, 400}, 2010, 0), BothMark({650, 90}, 1970, 100),
       BothMark({100, 90}, 2030, 100)}},
     true,
     true,
     "The marks of both axes cross over: the picture is read without perspective"},
};

class RefusesTheMarks : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusesTheMarks, AndSaysWhy) {
  const RefusedCase& c = GetParam();
  const Calibration calibration = Calibration::Solve(c.Marks, {});
  EXPECT_EQ(calibration.XFromMarks(), c.XFromMarks);
  EXPECT_EQ(calibration.YFromMarks(), c.YFromMarks);
  EXPECT_EQ(calibration.Notice(), c.Notice);
  // An axis not from its marks reads NaN, which no caller can take for a value.
  const AxisUnits values = calibration.Values({300, 250});
  EXPECT_EQ(std::isnan(values.u), !c.XFromMarks);
  EXPECT_EQ(std::isnan(values.v), !c.YFromMarks);
}

INSTANTIATE_TEST_SUITE_P(Degenerate, RefusesTheMarks, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return TestName(info.param.Name); });

// Marks clicked up to a pixel off their ticks: fitted by least squares, all of them read the
// axis closer than its first and last alone do.
struct NoisyCase {
  std::string Name;
  bool Logarithmic;
  std::vector<double> Values;
  std::vector<PicturePoint> ClickErrors;
};

const NoisyCase kNoisyCases[] = {
    {"six X marks on a linear axis",
     false,
     {1970, 1980, 1990, 2000, 2010, 2020},
     {{0.9, 0.4}, {-0.4, -0.8}, {0.6, 0.1}, {-0.8, 0.7}, {0.3, -0.2}, {-0.7, 0.5}}},
    {"five X marks on a logarithmic axis",
     true,
     {0.1, 1, 10, 100, 1000},
     {{-0.8, 0.3}, {0.5, -0.6}, {0.2, 0.9}, {-0.6, -0.1}, {0.7, 0.4}}},
};

class NoisyMarks : public ::testing::TestWithParam<NoisyCase> {};

TEST_P(NoisyMarks, ReadAsTheirLeastSquaresLineAndCloserThanTheOuterTwo) {
  const NoisyCase& c = GetParam();
  // The ticks are 123.4 pixels apart, in value or in decades.
  const auto position = [&](double value) {
    // Ticks are 123.4 pixels apart: linearly every 10 years from 1970 at x = 100, or
    // logarithmically every decade from 0.1 at x = 100, putting 1 at 223.4.
    return 100.0 + 123.4 * (c.Logarithmic ? std::log10(value) + 1.0 : (value - 1970.0) / 10.0);
  };
  // Values are compared as log10 on a logarithmic axis, where the marks' fit is a straight line.
  const auto scaled = [&](double value) { return c.Logarithmic ? std::log10(value) : value; };
  AxisMarks all{{}, c.Logarithmic, false};
  for (std::size_t i = 0; i < c.Values.size(); ++i) {
    // Each click is moved off its tick by its error in x and in y about row 400.
    const PicturePoint click{position(c.Values[i]) + c.ClickErrors[i].x,
                             400.0 + c.ClickErrors[i].y};
    all.Marks.push_back(XMark(click, c.Values[i]));
  }
  // Only the first and last marks, for comparison with the fit over all of them.
  const AxisMarks outer{{all.Marks.front(), all.Marks.back()}, c.Logarithmic, false};

  // The textbook line of the values (log10 on a logarithmic axis) on x through every click:
  // b = (n Sxw - Sx Sw) / (n Sxx - Sx Sx), a = (Sw - b Sx) / n.
  double n = 0.0, sx = 0.0, sw = 0.0, sxx = 0.0, sxw = 0.0;
  for (const AxisMark& mark : all.Marks) {
    n += 1.0;
    sx += mark.At.x;
    sw += scaled(mark.X);
    sxx += mark.At.x * mark.At.x;
    sxw += mark.At.x * scaled(mark.X);
  }
  // The least-squares slope and intercept of the scaled value against pixel x, with sums over all
  // the clicks.
  const double b = (n * sxw - sx * sw) / (n * sxx - sx * sx), a = (sw - b * sx) / n;

  const Calibration fitted = Calibration::Solve(all, {});
  const Calibration outerTwo = Calibration::Solve(outer, {});
  ASSERT_TRUE(fitted.XFromMarks());
  ASSERT_TRUE(outerTwo.XFromMarks());
  double fittedWorst = 0.0, outerWorst = 0.0;
  for (const double value : c.Values) {
    const PicturePoint tick{position(value), 250.0};
    // Probes sit at y = 250, away from the clicks' row, so the reading is expected to depend on
    // pixel x alone.
    const double read = scaled(fitted.Values(tick).u);
    EXPECT_NEAR(read, a + b * tick.x, 1e-9) << "at " << value;
    fittedWorst = std::max(fittedWorst, std::abs(read - scaled(value)));
    outerWorst = std::max(outerWorst, std::abs(scaled(outerTwo.Values(tick).u) - scaled(value)));
  }
  // For these click errors, the fit over every mark must come closer to the true ticks than the
  // two outer marks alone.
  EXPECT_LT(fittedWorst, outerWorst);
}

INSTANTIATE_TEST_SUITE_P(Clicks, NoisyMarks, ::testing::ValuesIn(kNoisyCases),
                         [](const auto& info) { return TestName(info.param.Name); });

struct AboveZeroCase {
  std::string Name;
  AxisMarks Marks;
  AxisColumn Axis;
  bool Expected;
};

// 1e-300 counts as above 0. A Both mark's negative Y counts only when Y is the axis asked about.
const AboveZeroCase kAboveZeroCases[] = {
    {"no marks", {}, XAxis, true},
    {"X marks all above 0", {{XMark({0, 0}, 0.5), XMark({9, 0}, 1e-300)}}, XAxis, true},
    {"an X mark at 0", {{XMark({0, 0}, 5), XMark({9, 0}, 0)}}, XAxis, false},
    {"a Both mark below 0 for Y", {{YMark({0, 0}, 5), BothMark({9, 0}, 3, -2)}}, YAxis, false},
    {"a Both mark below 0 for Y only, read for X", {{BothMark({9, 0}, 3, -2)}}, XAxis, true},
    {"Y marks below 0 do not count for X", {{XMark({0, 0}, 5), YMark({9, 0}, -2)}}, XAxis, true},
    {"an X mark's unread Y below 0", {{XMark({0, 0}, 5)}}, YAxis, true},
};

class AboveZero : public ::testing::TestWithParam<AboveZeroCase> {};

TEST_P(AboveZero, ForTheAxisValuesOnly) {
  const AboveZeroCase& c = GetParam();
  AxisMarks marks = c.Marks;
  for (AxisMark& mark : marks.Marks) {
    // Setting an X mark's unread Y to -1 would make any check that wrongly looked at it fail for
    // Y.
    if (mark.Kind == MarkKind::X) mark.Y = -1.0;
  }
  EXPECT_EQ(AllAboveZero(marks, c.Axis), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Marks, AboveZero, ::testing::ValuesIn(kAboveZeroCases),
                         [](const auto& info) { return TestName(info.param.Name); });

struct TypedCase {
  std::string Name;
  std::string Text;
  std::optional<double> Value;
  std::string Error;
};

// The typeset minus is split off into its own literal because a hex escape reads every hex digit
// after it, so the "2" would become part of the escape. An empty or blank entry gets its own
// message. Any other failure quotes the text with surrounding spaces trimmed, as " abc " shows.
const TypedCase kTypedCases[] = {
    {"a year", "1970", 1970.0, ""},
    {"a full stop", "2.5", 2.5, ""},
    {"a comma", "2,5", 2.5, ""},
    {"a minus", "-2.5", -2.5, ""},
    {"a minus and a comma", "-0,125", -0.125, ""},
    {"a plus", "+7", 7.0, ""},
    {"a small exponent", "1e-3", 1e-3, ""},
    {"a capital exponent", "2.5E4", 25000.0, ""},
    {"an exponent with a plus", "4e+2", 400.0, ""},
    {"a comma and an exponent", "1,5e3", 1500.0, ""},
    {"a typeset minus, as copied from a PDF",
     "\xE2\x88\x92"
     "2,5",
     -2.5, ""},
    {"no digit before the separator", ".5", 0.5, ""},
    {"no digit after the separator", "5,", 5.0, ""},
    {"spaces and tabs around", " \t 12.5  ", 12.5, ""},
    {"the nearest double", "0.1", 0.1, ""},
    {"nothing", "", std::nullopt, "Type a number such as 1970, -2.5 or 1e-3"},
    {"only spaces", "   ", std::nullopt, "Type a number such as 1970, -2.5 or 1e-3"},
    {"two separators", "1.2.3", std::nullopt, "'1.2.3' is not a number such as 1970, -2.5 or 1e-3"},
    {"both separators", "1,2.3", std::nullopt,
     "'1,2.3' is not a number such as 1970, -2.5 or 1e-3"},
    {"letters", " abc ", std::nullopt, "'abc' is not a number such as 1970, -2.5 or 1e-3"},
    {"an exponent without digits", "1e", std::nullopt,
     "'1e' is not a number such as 1970, -2.5 or 1e-3"},
    {"an exponent without a mantissa", "e5", std::nullopt,
     "'e5' is not a number such as 1970, -2.5 or 1e-3"},
    {"two minus signs", "--1", std::nullopt, "'--1' is not a number such as 1970, -2.5 or 1e-3"},
    {"a separator alone", "-,", std::nullopt, "'-,' is not a number such as 1970, -2.5 or 1e-3"},
    {"a space inside", "1 000", std::nullopt, "'1 000' is not a number such as 1970, -2.5 or 1e-3"},
    {"infinity", "inf", std::nullopt, "'inf' is not a number such as 1970, -2.5 or 1e-3"},
    {"minus infinity", "-infinity", std::nullopt,
     "'-infinity' is not a number such as 1970, -2.5 or 1e-3"},
    {"not a number", "nan", std::nullopt, "'nan' is not a number such as 1970, -2.5 or 1e-3"},
    {"a hexadecimal number", "0x10", std::nullopt,
     "'0x10' is not a number such as 1970, -2.5 or 1e-3"},
    {"beyond the largest double", "1e400", std::nullopt,
     "'1e400' is too large or too small a number"},
    {"below the smallest double", "-2,5e-400", std::nullopt,
     "'-2,5e-400' is too large or too small a number"},
};

class TypedNumbers : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedNumbers, ReadAsTyped) {
  const TypedCase& c = GetParam();
  const TypedNumber read = ReadTypedNumber(c.Text);
  // A failed read expects no value, and std::optional compares equal to std::nullopt only when
  // empty.
  EXPECT_EQ(read.Value, c.Value);
  EXPECT_EQ(read.Error, c.Error);
}

INSTANTIATE_TEST_SUITE_P(Dialog, TypedNumbers, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return TestName(info.param.Name); });

}  // namespace
}  // namespace zelm
