// A line's shares to runs with their weighted centres, and the columns and rows read for them.
#include "model/analysis/Runs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"

namespace zelm {
namespace {

using test::kInk;
using test::kPaper;
using test::PixelTable;

/// The shares a line drawn in the ink legend holds; 'b', blue, is another colour.
std::vector<float> SharesOf(const std::string& line) {
  // Each character becomes one share: '#', '+', 'o' and '-' give 1, 0.75, 0.5 and 0.25, 'b' gives
  // the StrokeShare::kOtherColor marker, and any other character, '.' or 'g' among them, gives 0.
  std::vector<float> shares;
  for (const char c : line) {
    shares.push_back(c == '#'   ? 1.0f
                     : c == '+' ? 0.75f
                     : c == 'o' ? 0.5f
                     : c == '-' ? 0.25f
                     : c == 'b' ? StrokeShare::kOtherColor
                                : 0.0f);
  }
  return shares;
}

// Name is printed by PrintTo and becomes the test's name when the suite is instantiated, so each
// one has to be unique and made only of letters, digits or underscores.
struct RunCase {
  std::string Name;
  std::string Line;
  std::vector<Run> Runs;
};
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.Name;
}

// A Run reads begin, end past the last pixel, centre, weight as the sum of the shares, and flags
// for a run that meets the line's ends or another colour; for "TwoRuns" the run "oo" at 3 and 4
// weighs 0.5 + 0.5 = 1 and centres at (3 x 0.5 + 4 x 0.5) / 1 = 3.5.
const std::vector<RunCase> kRunCases = {
    {"EmptyLine", ".....", {}},
    {"OnePixel", "..#..", {{2, 3, 2.0, 1.0}}},
    // (0.25 x 2 + 3 + 0.75 x 4) / 2
    {"AntiAliasedEdgesMoveTheCentre", "..-#+..", {{2, 5, 3.25, 2.0}}},
    {"TwoRuns", "#..oo", {{0, 1, 0.0, 1.0, true, false}, {3, 5, 3.5, 1.0, false, true}}},
    {"RunToTheEndOfTheLine", "...##", {{3, 5, 3.5, 2.0, false, true}}},
    {"WholeLine", "-##-", {{0, 4, 1.5, 2.5, true, true}}},
    // (0.5 x 1 + 0.25 x 2) / 0.75
    {"FaintRun", ".o-.", {{1, 3, 1.0 / 0.75, 0.75}}},
    {"AnotherColourIsNoRun", "bb.bb", {}},
    {"HiddenUnderAnotherColourBefore", ".b##.", {{2, 4, 2.5, 2.0, true, false}}},
    {"HiddenUnderAnotherColourAfter", ".##b.", {{1, 3, 1.5, 2.0, false, true}}},
    {"PaperBetweenHidesNothing", "b.#.b", {{2, 3, 2.0, 1.0}}},
    {"HiddenOnBothSides", ".#b#b", {{1, 2, 1.0, 1.0, false, true}, {3, 4, 3.0, 1.0, true, true}}},
};

class Runs : public ::testing::TestWithParam<RunCase> {};

TEST_P(Runs, HoldTheirWeightedCentres) {
  const RunCase& c = GetParam();
  const std::vector<float> shares = SharesOf(c.Line);
  const std::vector<zelm::Run> runs = RunsOf(shares);
  ASSERT_EQ(runs.size(), c.Runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].begin, c.Runs[i].begin) << "run " << i;
    EXPECT_EQ(runs[i].end, c.Runs[i].end) << "run " << i;
    EXPECT_DOUBLE_EQ(runs[i].centre, c.Runs[i].centre) << "run " << i;
    EXPECT_DOUBLE_EQ(runs[i].weight, c.Runs[i].weight) << "run " << i;
    EXPECT_EQ(runs[i].hiddenBefore, c.Runs[i].hiddenBefore) << "run " << i;
    EXPECT_EQ(runs[i].hiddenAfter, c.Runs[i].hiddenAfter) << "run " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, Runs, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return info.param.Name; });

TEST(RunsIn, AWindowHoldsTheLinesRunsAndTellsWhichItCuts) {
  const std::vector<float> shares = SharesOf("#..oo.-#+.b##.");
  const std::vector<zelm::Run> whole = RunsOf(shares);
  ASSERT_EQ(whole.size(), 4u);
  // Pixels 4 .. 11: the run at 3 .. 4 and the one from 11 on go on past the window.
  const WindowRuns window = RunsIn(shares, 4, 12);
  // Runs lie at 0..1, 3..5, 6..9 and 11..13; the window 4..12 drops the first, clips 3..5 to 4..5
  // and 11..13 to 11..12, which it marks as cut, and keeps 6..9 whole.
  ASSERT_EQ(window.runs.size(), 3u);
  EXPECT_EQ(window.cut, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(window.runs[1], whole[2]);
  EXPECT_EQ(window.runs[0].begin, 4);
  EXPECT_EQ(window.runs[2].end, 12);
  // At the line's ends a run reaching the window's edge is whole.
  const WindowRuns ends = RunsIn(shares, 0, 14);
  EXPECT_EQ(ends.runs, whole);
  EXPECT_EQ(ends.cut, std::vector<bool>(4, false));
}

// Nine columns: bands of two, the last one column wide.
// clang-format off
const std::vector<std::string> kNineColumns = {
    "#.o-.+#.b",
    ".#.o-b+#.",
    "b.#.o-.+#",
};
// clang-format on

std::string ColumnOf(const std::vector<std::string>& rows, std::size_t x) {
  // Reads character x of every row, top to bottom; row[x] is unchecked, so x must be less than the
  // length of each row.
  std::string column;
  for (const std::string& row : rows)
    column += row[x];
  return column;
}

// Columns are asked for out of order, hopping between bands of two, so bands are dropped and read
// again; y = x % 3 mixes a row read in after each column.
TEST(LineShares, ReadEveryColumnAndRow) {
  const PixelTable table(kNineColumns);
  LineShares lines(table, StrokeShare(kInk, kPaper));
  for (std::int32_t x : {0, 5, 8, 1, 7, 2, 6, 3, 4}) {
    const std::span<const float> column = lines.column(x);
    const std::vector<float> expected = SharesOf(ColumnOf(kNineColumns, std::size_t(x)));
    EXPECT_EQ(std::vector<float>(column.begin(), column.end()), expected) << "column " << x;
    const std::int32_t y = x % 3;
    const std::span<const float> row = lines.row(y);
    EXPECT_EQ(std::vector<float>(row.begin(), row.end()), SharesOf(kNineColumns[std::size_t(y)]))
        << "row " << y;
  }
}

TEST(LineShares, ReadEachPixelOnceForColumnsInOrder) {
  const PixelTable table(kNineColumns);
  LineShares lines(table, StrokeShare(kInk, kPaper));
  for (std::int32_t x = 0; x < 9; ++x)
    lines.column(x);
  // Nine columns of three pixels: going forward through the bands, no pixel is read twice.
  EXPECT_EQ(table.pixelsRead(), 27u);
  // Going back, columns 7 down to 0 fill four bands again: 8 columns of 3 pixels, the 24 checked
  // below.
  for (std::int32_t x = 8; x >= 0; --x)
    lines.column(x);
  // Back again, every band but the last one, which is still held.
  EXPECT_EQ(table.pixelsRead(), 27u + 24u);
}

TEST(LineShares, ReadOnlyTheWindowAskedFor) {
  // clang-format off
  const std::vector<std::string> rows = {
      "#.o-.+#.",
      ".#.o-b+#",
      "b.#.o-.+",
      "#.o-.+#.",
      ".#.o-b+#",
      "b.#.o-.+",
  };
  // clang-format on
  const PixelTable table(rows);
  LineShares lines(table, StrokeShare(kInk, kPaper));
  const std::vector<float> column = SharesOf(ColumnOf(rows, 3));
  // Asks for rows 2 and 3 of column 3, read from a band that covers columns 2 and 3.
  std::span<const float> read = lines.column(3, 2, 4);
  EXPECT_EQ(table.pixelsRead(), 2u * 2u);  // rows 2 and 3 of the band of columns 2 and 3
  // The span is indexed from row 0 of the column, so the rows asked for sit at offsets 2 and 3;
  // entries outside the window are not compared.
  EXPECT_EQ(std::vector<float>(read.begin() + 2, read.begin() + 4),
            std::vector<float>(column.begin() + 2, column.begin() + 4));
  // Widened: only the rows not yet read.
  read = lines.column(2, 1, 5);
  EXPECT_EQ(table.pixelsRead(), 4u + 2u * 2u);
  const std::vector<float> left = SharesOf(ColumnOf(rows, 2));
  EXPECT_EQ(std::vector<float>(read.begin() + 1, read.begin() + 5),
            std::vector<float>(left.begin() + 1, left.begin() + 5));
  // The whole column now needs only rows 0 and 5 of the band, 2 x 2 pixels, 12 in all.
  read = lines.column(3);
  EXPECT_EQ(table.pixelsRead(), 8u + 2u * 2u);
  EXPECT_EQ(std::vector<float>(read.begin(), read.end()), column);

  const std::vector<float> row = SharesOf(rows[4]);
  // A row window reads just its 2 pixels, at columns 5 and 6.
  read = lines.row(4, 5, 7);
  EXPECT_EQ(table.pixelsRead(), 12u + 2u);
  EXPECT_EQ(std::vector<float>(read.begin() + 5, read.begin() + 7),
            std::vector<float>(row.begin() + 5, row.begin() + 7));
  read = lines.row(4);
  // The whole row reads its 6 other pixels: the ones at 5 and 6 are not read again, while those at
  // columns 2 and 3, already read for the column band, are.
  EXPECT_EQ(table.pixelsRead(), 14u + 6u);
  EXPECT_EQ(std::vector<float>(read.begin(), read.end()), row);
}

}  // namespace
}  // namespace zelm
