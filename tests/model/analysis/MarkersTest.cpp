// Blobs of a stroke colour found row by row, split into touching markers, and the scatter
// markers like the one nearest a point, on pictures drawn as rows of characters ('#' ink, 'o'
// half ink, '-' a quarter, 'b' blue).
#include "model/analysis/Markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "PixelTable.h"
#include "model/analysis/Blobs.h"

namespace zelm {
namespace {

using test::FunctionPixels;
using test::kInk;
using test::kPaper;
using test::PixelTable;

void ExpectPoints(const std::vector<PicturePoint>& actual,
                  const std::vector<PicturePoint>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
  }
}

// A comb whose teeth join in its last row, an arch on two legs, a V whose arms join in its point,
// a faint dot and a bar on the right edge.
// clang-format off
const std::vector<std::string> kBlobs = {
    "#.#.#.###.#",
    "#.#.#.#.#.#",
    "#####......",
    ".......#.#.",
    "-.......#..",
};
// clang-format on

std::vector<Blob> Scanned(const PixelTable& table, PixelRect area,
                          std::optional<PixelPosition> mark = std::nullopt) {
  std::vector<Blob> blobs;
  ScanBlobs(table, area, StrokeShare(kInk, kPaper), mark,
            [&](const Blob& blob) { blobs.push_back(blob); });
  std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) {
    return a.first.y < b.first.y || (a.first.y == b.first.y && a.first.x < b.first.x);
  });
  return blobs;
}

struct ExpectedBlob {
  double Weight;
  PixelRect Bounds;
  PixelPosition First;
  PicturePoint Centre;
  bool HoldsMark = false;
};

void ExpectBlobs(const std::vector<Blob>& actual, const std::vector<ExpectedBlob>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].weight, expected[i].Weight) << "blob " << i;
    EXPECT_EQ(actual[i].bounds, expected[i].Bounds) << "blob " << i;
    EXPECT_EQ(actual[i].first, expected[i].First) << "blob " << i;
    EXPECT_DOUBLE_EQ(actual[i].centre().x, expected[i].Centre.x) << "blob " << i;
    EXPECT_DOUBLE_EQ(actual[i].centre().y, expected[i].Centre.y) << "blob " << i;
    EXPECT_EQ(actual[i].holdsMark, expected[i].HoldsMark) << "blob " << i;
  }
}

TEST(Blobs, AreJoinedWhereverTheirRowsTouch) {
  const PixelTable table(kBlobs);
  ExpectBlobs(Scanned(table, {0, 0, 11, 5}, PixelPosition{8, 4}),
              {{11.0, {0, 0, 5, 3}, {0, 0}, {2.0, 13.0 / 11.0}},
               {5.0, {6, 0, 9, 2}, {6, 0}, {7.0, 0.4}},
               {2.0, {10, 0, 11, 2}, {10, 0}, {10.0, 0.5}},
               {3.0, {7, 3, 10, 5}, {7, 3}, {8.0, 10.0 / 3.0}, true},
               {0.25, {0, 4, 1, 5}, {0, 4}, {0.0, 4.0}}});
}

TEST(Blobs, AreCutByTheRectangleScanned) {
  const PixelTable table(kBlobs);
  ExpectBlobs(Scanned(table, {0, 0, 3, 2}),
              {{2.0, {0, 0, 1, 2}, {0, 0}, {0.0, 0.5}}, {2.0, {2, 0, 3, 2}, {2, 0}, {2.0, 0.5}}});
  EXPECT_EQ(table.pixelsRead(), 6u);
}

TEST(Blobs, HaveTheirPixels) {
  const PixelTable table(kBlobs);
  std::vector<BlobPixel> pixels =
      BlobPixels(table, {7, 3, 10, 5}, {7, 3}, StrokeShare(kInk, kPaper));
  std::sort(pixels.begin(), pixels.end(), [](const BlobPixel& a, const BlobPixel& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
  });
  ASSERT_EQ(pixels.size(), 3u);
  EXPECT_EQ(pixels[0].x, 7);
  EXPECT_EQ(pixels[1].x, 9);
  EXPECT_EQ(pixels[2].x, 8);
  EXPECT_EQ(pixels[2].y, 4);
  EXPECT_EQ(table.pixelsRead(), 6u);
}

struct SplitCase {
  std::string Name;
  std::vector<std::string> Rows;
  int Count;
  std::vector<PicturePoint> Centres;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.Name;
}

// clang-format off
const std::vector<SplitCase> kSplitCases = {
    {"TwoSideBySide",
     {"######",
      "######"},
     2, {{1, 0.5}, {4, 0.5}}},
    {"ThreeInAColumn",
     {"##",
      "##",
      "##",
      "##",
      "##",
      "##"},
     3, {{0.5, 0.5}, {0.5, 2.5}, {0.5, 4.5}}},
    {"TwoCornerToCorner",
     {"##..",
      "##..",
      "..##",
      "..##"},
     2, {{0.5, 0.5}, {2.5, 2.5}}},
    // The faint pixels weigh a quarter: (0 + 1 + 2 x 0.25) / 2.25 across the first.
    {"FaintEdgesCountByTheirShare",
     {"##-.##-"},
     2, {{1.5 / 2.25, 0}, {(4 + 5 + 6 * 0.25) / 2.25, 0}}},
    {"OneGroupIsTheCentroid",
     {"###",
      "#.."},
     1, {{0.75, 0.25}}},
    {"FewerPixelsThanGroupsIsTheCentroid", {"##"}, 3, {{0.5, 0}}},
};
// clang-format on

class SplitsBlobs : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitsBlobs, IntoTheirGroups) {
  const SplitCase& c = GetParam();
  std::vector<BlobPixel> pixels;
  for (std::size_t y = 0; y < c.Rows.size(); ++y) {
    for (std::size_t x = 0; x < c.Rows[y].size(); ++x) {
      const char ch = c.Rows[y][x];
      if (ch != '.') pixels.push_back({std::int32_t(x), std::int32_t(y), ch == '#' ? 1.0f : 0.25f});
    }
  }
  ExpectPoints(SplitBlob(pixels, c.Count), c.Centres);
}

INSTANTIATE_TEST_SUITE_P(Blobs, SplitsBlobs, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return info.param.Name; });

TEST(SplitsBlobs, NothingIntoNothing) {
  EXPECT_TRUE(SplitBlob({}, 2).empty());
}

// Squares of 3 x 3: one at (2, 2); one with a column of half ink on its right; a ring; two side
// by side; a blue one; a 4 x 4 one; two corner to corner; a dot; a line; another square.
// clang-format off
const std::vector<std::string> kMarkers = {
    "..........................................",
    ".###.......###o.......###...............#.",
    ".###.......###o.......#.#....######.....#.",
    ".###.......###o.......###....######.....#.",
    ".............................######.....#.",
    "..bbb...........####....................#.",
    "..bbb...........####.....###............#.",
    "..bbb...........####.....###.......#....#.",
    "................####.....###............#.",
    "............................###.........#.",
    ".......###..................###.........#.",
    ".......###..................###...........",
    ".......###................................",
};
// clang-format on

// Left to right: the first square; the last; the half-inked one, (11 + 12 + 13 + 0.5 x 14) / 3.5
// across; the 4 x 4; the ring; the corner-to-corner pair; the side-by-side pair.
const std::vector<PicturePoint> kMarkerCentres = {
    {2, 2}, {8, 11}, {43.0 / 3.5, 2}, {17.5, 6.5}, {23, 2}, {26, 7}, {29, 10}, {30, 3}, {33, 3},
};

struct MarkerCase {
  std::string Name;
  PicturePoint Near;
  std::vector<PicturePoint> Markers;
};
void PrintTo(const MarkerCase& c, std::ostream* os) {
  *os << c.Name;
}

const std::vector<MarkerCase> kMarkerCases = {
    {"NearTheFirstSquare", {0, 0}, kMarkerCentres},
    {"OnTheRing", {23, 2}, kMarkerCentres},
    {"NearTheLastSquare", {8, 12}, kMarkerCentres},
    {"NothingWithinTheSearchRadius", {12, 8}, {}},
};

class FindsMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(FindsMarkers, LikeTheNearestOne) {
  const PixelTable table(kMarkers);
  MarkerSettings settings;
  settings.searchRadius = 3.0;
  ExpectPoints(FindMarkers(table, GetParam().Near, kInk, kPaper, settings), GetParam().Markers);
}

INSTANTIATE_TEST_SUITE_P(Points, FindsMarkers, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return info.param.Name; });

TEST(FindsMarkers, OfTheAreasAllowed) {
  // Only the areas of 0.9 to 1.5 times the first square's 9: the squares, the half-inked one
  // (10.5) and the ring (8 is too small) are left; the 4 x 4 (16) is too large, and no pair of
  // 18 is split unless two may touch.
  const PixelTable table(kMarkers);
  MarkerSettings settings;
  settings.smallestArea = 0.9;
  settings.largestArea = 1.5;
  settings.mostTouching = 1;
  ExpectPoints(FindMarkers(table, {2, 2}, kInk, kPaper, settings),
               {{2, 2}, {8, 11}, {43.0 / 3.5, 2}});
}

TEST(FindsMarkers, NotInABlobTooLargeForAMarker) {
  const FunctionPixels picture(300, 300, [](std::int32_t x, std::int32_t y) {
    return (x - 150) * (x - 150) + (y - 150) * (y - 150) < 100 * 100 ? kInk : kPaper;
  });
  EXPECT_TRUE(FindMarkers(picture, {150, 50}, kInk, kPaper).empty());
}

}  // namespace
}  // namespace zelm
