/*
 * Checks the export side of the coordinate list: tab-separated text and CSV records built from
 * converted points, whole CSV files with a unit header, RFC 4180 field quoting and the .csv name
 * test. The decimal separator is process-wide state set through SetDecimalSeparator, so each
 * fixture sets it per case and restores '.' in TearDown. A comma separator switches the CSV field
 * separator to a semicolon, while the tab-separated text keeps its tabs. The last fixture picks
 * pixel points, runs ListPoints on the example axes and reads the results back through
 * ListedPoints or through a file in a fresh temporary folder.
 */
#include "model/CoordinateExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ErrorOf.h"
#include "ExampleAxes.h"
#include "model/DigitizerState.h"
#include "runtime/Error.h"
#include "runtime/NumberText.h"

namespace zelm {
namespace {

using test::ErrorOf;

// 1/3 shows all 15 digits, -2.5 a sign and 0.00001 the scientific form; rounded they differ.
const std::vector<AxisUnits> kPoints = {{0.1, 0.2}, {1.0 / 3.0, -2.5}, {0.00001, 50}};

// One row of the copy table: text holds the expected tab-separated lines, each ending in "\n", and
// csv holds the same points as records, each ending in "\r\n".
struct CopyCase {
  const char* name;
  char decimalSeparator;
  bool rounded;
  std::vector<AxisUnits> points;
  std::string text;
  std::string csv;
};

// Google Test calls this overload to print a parameter, so failures name the case instead of
// dumping its fields.
void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

class CopyFormats : public ::testing::TestWithParam<CopyCase> {
 protected:
  // The separator must be set before the conversions run, because both functions read it rather
  // than take it as an argument.
  void SetUp() override { SetDecimalSeparator(GetParam().decimalSeparator); }
  // Restoring '.' keeps a comma case from leaking into tests that run later in the same process.
  void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_P(CopyFormats, TabSeparatedTextAndCsvRecordsInTheListsFormat) {
  const CopyCase& c = GetParam();
  EXPECT_EQ(PointsAsText(c.points, c.rounded), c.text);
  EXPECT_EQ(PointsAsCsvRecords(c.points, c.rounded), c.csv);
}

// Rounding keeps two decimals, so 1/3 lists as 0.33 and 0.00001 as 0, while full precision gives
// 15 significant digits and the E form 1E-5. The last argument names each generated test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFormats,
    ::testing::Values(CopyCase{"full_stop_full_precision", '.', false, kPoints,
                               "0.1\t0.2\n0.333333333333333\t-2.5\n1E-5\t50\n",
                               "0.1,0.2\r\n0.333333333333333,-2.5\r\n1E-5,50\r\n"},
                      CopyCase{"full_stop_rounded", '.', true, kPoints,
                               "0.1\t0.2\n0.33\t-2.5\n0\t50\n", "0.1,0.2\r\n0.33,-2.5\r\n0,50\r\n"},
                      CopyCase{"comma_full_precision_separates_fields_by_semicolons", ',', false,
                               kPoints, "0,1\t0,2\n0,333333333333333\t-2,5\n1E-5\t50\n",
                               "0,1;0,2\r\n0,333333333333333;-2,5\r\n1E-5;50\r\n"},
                      CopyCase{"comma_rounded", ',', true, kPoints, "0,1\t0,2\n0,33\t-2,5\n0\t50\n",
                               "0,1;0,2\r\n0,33;-2,5\r\n0;50\r\n"},
                      CopyCase{"nothing_listed_gives_nothing", ',', false, {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected bytes cover the header line and every record, each ending in "\r\n".
struct CsvCase {
  const char* name;
  char decimalSeparator;
  std::string xUnit;
  std::string yUnit;
  std::vector<AxisUnits> points;
  std::string bytes;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
  *os << c.name;
}

class CsvFile : public ::testing::TestWithParam<CsvCase> {
 protected:
  void SetUp() override { SetDecimalSeparator(GetParam().decimalSeparator); }
  void TearDown() override { SetDecimalSeparator('.'); }
};

// CoordinateCsv takes no rounding flag, so the file always carries full precision.
TEST_P(CsvFile, HeaderFromTheUnitsThenEveryPointInFullPrecision) {
  const CsvCase& c = GetParam();
  EXPECT_EQ(CoordinateCsv(c.points, c.xUnit, c.yUnit), c.bytes);
}

// An empty unit leaves the bare axis letter in the header; otherwise the unit goes in parentheses
// after it. A header field is quoted only when it holds the field separator, a quote, CR or LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvFile,
    ::testing::Values(
        CsvCase{"units_name_the_columns", '.', "s", "mV", kPoints,
                "x (s),y (mV)\r\n0.1,0.2\r\n0.333333333333333,-2.5\r\n1E-5,50\r\n"},
        CsvCase{"an_empty_unit_leaves_the_axis_letter_alone",
                '.',
                "",
                "mV",
                {{12.5, -1}},
                "x,y (mV)\r\n12.5,-1\r\n"},
        CsvCase{"comma_decimal_separator_and_semicolons", ',', "s", "", kPoints,
                "x (s);y\r\n0,1;0,2\r\n0,333333333333333;-2,5\r\n1E-5;50\r\n"},
        CsvCase{"a_unit_with_a_comma_is_quoted",
                '.',
                "m,s",
                "V",
                {{1, 2}},
                "\"x (m,s)\",y (V)\r\n1,2\r\n"},
        CsvCase{"under_semicolons_a_comma_needs_no_quotes_but_a_semicolon_does",
                ',',
                "m,s",
                "a;b",
                {{1.5, 2}},
                "x (m,s);\"y (a;b)\"\r\n1,5;2\r\n"},
        CsvCase{
            "quotes_are_doubled_inside_quotes", '.', "\"in\"", "", {}, "\"x (\"\"in\"\")\",y\r\n"},
        CsvCase{"line_breaks_in_a_unit_are_quoted",
                '.',
                "a\nb",
                "c\rd",
                {},
                "\"x (a\nb)\",\"y (c\rd)\"\r\n"},
        CsvCase{"letters_beyond_ascii_stay_utf8_without_a_byte_order_mark",
                ',',
                "\xC2\xB5s",
                "\xC2\xB0"
                "C",
                {{-0.5, 100}},
                "x (\xC2\xB5s);y (\xC2\xB0"
                "C)\r\n-0,5;100\r\n"},
        CsvCase{"nothing_listed_writes_the_header_alone", '.', "s", "mV", {}, "x (s),y (mV)\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether a character forces quotes depends on the separator passed: ';' stays plain under ',' but
// is quoted under ';'.
TEST(CsvFieldTest, QuotesOnlyWhatRfc4180Requires) {
  EXPECT_EQ(CsvField("", ','), "");
  EXPECT_EQ(CsvField("plain text", ','), "plain text");
  EXPECT_EQ(CsvField("a;b", ','), "a;b");
  EXPECT_EQ(CsvField("a;b", ';'), "\"a;b\"");
  // A single quote becomes four characters: the two enclosing quotes around the doubled one.
  EXPECT_EQ(CsvField("\"", ','), "\"\"\"\"");
  EXPECT_EQ(CsvField("line\r\n", ','), "\"line\r\n\"");
}

// Only the last extension counts, compared without regard to case. A folder name containing a dot
// does not matter, and "csv" without a dot is not enough.
TEST(CsvFileNameTest, EndsInCsvInAnyCase) {
  for (const char* name : {"chart.csv", "/tmp/a.b/CHART.CSV", "x.Csv", ".csv"})
    EXPECT_TRUE(IsCsvFileName(name)) << name;
  for (const char* name : {"chart.txt", "chart", "chart.csv.txt", "chartcsv", "csv", "", "a.cs"})
    EXPECT_FALSE(IsCsvFileName(name)) << name;
}

// The worked example's axes with every scale setting 1: a point's units are its pixel distances
// from the axes' crossing.
class ListedPointsTest : public ::testing::Test {
 protected:
  ListedPointsTest() {
    state.XDiv = state.YDiv = state.XPix = state.YPix = 1.0;
    SetExampleAxes(state);
  }
  // Appends a picked point, in pixels, at the end of the table and counts it.
  void addPoint(double x, double y) { state.PointTable[state.PointCount++] = {x, y}; }
  void TearDown() override {
    SetDecimalSeparator('.');
    // Only a folder made by makeFolder is removed, so tests that never made one leave the
    // temporary directory alone.
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }
  std::string makeFolder() {
    std::string pattern = ::testing::TempDir() + "zelm-csv-XXXXXX";
    // mkdtemp replaces the XXXXXX in place; on failure, the empty result lets the caller's ASSERT
    // stop the test.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    folder = pattern;
    return folder;
  }
  static std::string contents(const std::string& file) {
    // Binary mode keeps the "\r\n" line ends exactly as written.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  DigitizerState state;
  MemoryCoordinateList list;
  std::string folder;
};

TEST_F(ListedPointsTest, EveryPointInPickingOrderThroughTheListsConversion) {
  addPoint(300, 100);
  addPoint(150, 180);
  addPoint(40, 300);
  // ListedPoints reads the converted points from the state after the listing, not from the list's
  // text.
  ListPoints(state, list, false);
  const std::vector<AxisUnits> points = ListedPoints(state);
  // One pixel a unit from the example axes' crossing at (100, 280), up counting positive.
  const double expected[3][2] = {{200, 180}, {50, 100}, {-60, -20}};
  // (300, 100) gives 300 - 100 = 200 across and 280 - 100 = 180 up.
  ASSERT_EQ(points.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i].u, expected[i][0]) << i;
    EXPECT_EQ(points[i].v, expected[i][1]) << i;
  }
  // Whole numbers print without a decimal part.
  EXPECT_EQ(PointsAsText(points, false), "200\t180\n50\t100\n-60\t-20\n");
}

TEST_F(ListedPointsTest, PointsThatCannotBeConvertedListNothingAsTheEmptiedListShows) {
  addPoint(150, 180);
  EXPECT_TRUE(HasPointsToSave(state));
  // A zero pixel setting makes every x conversion divide by zero.
  state.XPix = 0;
  EXPECT_THROW(ListPoints(state, list, false), Error);
  // The failed listing clears the list instead of keeping earlier lines.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(ListedPoints(state).empty());
  EXPECT_FALSE(HasPointsToSave(state));
  // Another curve's points are work to save whatever the current one lists.
  AddCurve(state, "Curve 2", 0);
  EXPECT_TRUE(HasPointsToSave(state));
}

TEST_F(ListedPointsTest, TheCsvFileIsWrittenWithTheStatesUnitsAndTheTextFilesErrors) {
  const std::string dir = makeFolder();
  ASSERT_FALSE(dir.empty());
  SetDecimalSeparator(',');
  state.XUnit = "s";
  // Under the comma separator the fields are split by ';', so the comma in "m,V" needs no quotes.
  state.YUnit = "m,V";
  addPoint(150, 180);
  // (101, 279.5) converts to 1 and 0.5, which the comma separator writes as 0,5.
  addPoint(101, 279.5);
  ListPoints(state, list, true);
  const std::string file = dir + "/chart.csv";
  WriteCoordinateCsv(state, file);
  // The round switch does not reach the file.
  EXPECT_EQ(contents(file), "x (s);y (m,V)\r\n50;100\r\n1;0,5\r\n");

  // With several curves a point that cannot be converted leaves the old file as it was.
  AddCurve(state, "Curve 2", 0);
  state.XPix = 0;
  // The conversion fails before the old file is touched.
  EXPECT_THROW(WriteCoordinateCsv(state, file), Error);
  EXPECT_EQ(contents(file), "x (s);y (m,V)\r\n50;100\r\n1;0,5\r\n");

  const std::string missing = dir + "/missing/chart.csv";
  state.XPix = 1;
  // The message carries the full path exactly as it was passed.
  EXPECT_EQ(ErrorOf([&] { WriteCoordinateCsv(state, missing); }), "Cannot create file " + missing);
}

TEST_F(ListedPointsTest, AFullDeviceIsAStreamWriteError) {
  addPoint(150, 180);
  ListPoints(state, list, false);
  // /dev/full opens normally but every write to it fails, which brings out the stream's error;
  // where the device is absent, the test is skipped.
  std::ifstream probe("/dev/full");
  if (!probe) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(ErrorOf([&] { WriteCoordinateCsv(state, "/dev/full"); }), "Stream write error");
}

}  // namespace
}  // namespace zelm
