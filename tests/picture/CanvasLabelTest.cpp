// Labels: aliased text in the font colour, clipped to the picture, at the size the point rule
// gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <QFontInfo>
#include <QFontMetrics>

#include "PixelFormats.h"
#include "picture/Canvas.h"
#include "picture/FontSetup.h"

namespace zelm {
namespace {

using testing::PixelFormat;

// The outermost 64-bit coordinates, passed to DrawLabel in the off-picture cases.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};

// Counts the pixels of each kind inside and outside the box.
struct Census {
  // Paper outside the box is not counted at all. `other` counts any pixel that is neither ink nor
  // paper, wherever it lies.
  int inkInside = 0, inkOutside = 0, paperInside = 0, other = 0;
};

Census Count(const Bitmap& bitmap, std::uint32_t ink, std::uint32_t paper, Box box) {
  Census census;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const std::uint32_t v = testing::PixelAt(bitmap, x, y);
      const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (v == ink) {
        ++(inside ? census.inkInside : census.inkOutside);
      } else if (v == paper) {
        if (inside) ++census.paperInside;
      } else {
        ++census.other;
      }
    }
  }
  return census;
}

class LabelFormatTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(LabelFormatTest, DrawsGlyphPixelsInTheFontColourInsideTheTextCell) {
  const PixelFormat& format = GetParam();
  // The picture is filled with the format's white value. The clear brush leaves the cell
  // background alone, so only glyph pixels can change.
  Bitmap bitmap = testing::MakeBitmap(format, 61, 40, format.whiteValue);
  Canvas canvas(bitmap);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontColor(MakeColor(255, 0, 0));
  canvas.SetFontSize(20);
  canvas.DrawLabel(5, 4, "P0");

  const QFontMetrics metrics(canvas.font());
  // The cell is one column wider than the advance of "P0", and as tall as the font's line height.
  const Box cell{5, 4, 5 + metrics.horizontalAdvance("P0") + 1, 4 + metrics.height()};
  const Census census = Count(bitmap, format.redValue, format.whiteValue, cell);
  // Glyph strokes two or more pixels wide at 27 pixels, holes in the P and the 0.
  EXPECT_GT(census.inkInside, 60);
  // Ink stays below paper inside the cell because of the holes in P and 0 and the gaps between
  // strokes.
  EXPECT_GT(census.paperInside, census.inkInside);
  EXPECT_EQ(census.inkOutside, 0);
  EXPECT_EQ(census.other, 0) << "aliased text has no blended pixels";
  EXPECT_TRUE(testing::PaddingUntouched(bitmap));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, LabelFormatTest, ::testing::ValuesIn(testing::AllFormats()),
                         [](const ::testing::TestParamInfo<PixelFormat>& info) {
                           return info.param.name;
                         });

// A 24-bit white picture for the cases that do not depend on the format.
class LabelTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: kFormat, then bitmap, then canvas. So the picture
  // exists before the canvas that refers to it.
  LabelTest() : bitmap(testing::MakeBitmap(kFormat, 61, 40, 0xFFFFFF)), canvas(bitmap) {
    canvas.SetBrushStyle(BrushStyle::Clear);
    canvas.SetFontColor(MakeColor(0, 0, 255));
  }
  // An empty box puts every ink pixel outside, so inkOutside is the total count of blue pixels.
  int Ink() const { return Count(bitmap, 0x0000FF, 0xFFFFFF, {0, 0, 0, 0}).inkOutside; }

  const PixelFormat kFormat{"Bits24", 24, false, {}, {}, 0xFFFFFF, 0xFF0000};
  Bitmap bitmap;
  Canvas canvas;
};

TEST_F(LabelTest, LabelsOutsideThePictureDrawNothing) {
  int changes = 0;
  canvas.setChangeHandler([&changes] { ++changes; });
  // Covers extreme corners and far-off values. It also tries points just past the right edge (x =
  // 61) and bottom edge (y = 40), and points far enough left or above that the default-size label
  // misses the picture.
  for (auto [x, y] : std::vector<std::pair<std::int64_t, std::int64_t>>{{kMin, 0},
                                                                        {kMax, 0},
                                                                        {0, kMin},
                                                                        {0, kMax},
                                                                        {kMin, kMin},
                                                                        {kMax, kMax},
                                                                        {-1'000'000'000'000, 5},
                                                                        {61, 5},
                                                                        {5, 40},
                                                                        {-200, 5},
                                                                        {5, -200}}) {
    canvas.DrawLabel(x, y, "P0");
  }
  // Even at the largest font size, labels placed at the far corner or at (100,100) must stay off
  // the picture.
  canvas.SetFontSize(std::numeric_limits<int>::max());
  canvas.DrawLabel(kMax, kMax, "P0");
  canvas.DrawLabel(100, 100, "P0");
  EXPECT_EQ(Ink(), 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(LabelTest, LabelCutByTheEdgeKeepsItsVisiblePart) {
  canvas.SetFontSize(20);
  // The cut label at (-6, -8) must match the whole label drawn at (0, 0), shifted by the same
  // amount, pixel for pixel, over the region both show.
  canvas.DrawLabel(-6, -8, "P0");
  Bitmap whole = testing::MakeBitmap(kFormat, 61, 40, 0xFFFFFF);
  Canvas reference(whole);
  reference.SetBrushStyle(BrushStyle::Clear);
  reference.SetFontColor(MakeColor(0, 0, 255));
  reference.SetFontSize(20);
  reference.DrawLabel(0, 0, "P0");
  int compared = 0;
  for (int y = 8; y < 40; ++y) {
    for (int x = 6; x < 61; ++x) {
      ASSERT_EQ(testing::PixelAt(bitmap, x - 6, y - 8), testing::PixelAt(whole, x, y))
          << "at " << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(Ink(), 0);
  EXPECT_GT(compared, 0);
}

TEST_F(LabelTest, SolidBrushPaintsTheTextCell) {
  // Uses a grey background with the default solid white brush. Here the cell is exactly the
  // advance wide: each of its pixels turns blue or white, and no white lands outside it.
  Bitmap grey = testing::MakeBitmap(kFormat, 61, 40, 0x808080);
  Canvas solid(grey);
  solid.SetFontColor(MakeColor(0, 0, 255));
  solid.DrawLabel(3, 2, "P0");
  const QFontMetrics metrics(solid.font());
  const Box cell{3, 2, 3 + metrics.horizontalAdvance("P0"), 2 + metrics.height()};
  const Census blue = Count(grey, 0x0000FF, 0xFFFFFF, cell);
  const Census white = Count(grey, 0xFFFFFF, 0x808080, cell);
  EXPECT_GT(blue.inkInside, 0);
  EXPECT_EQ(blue.inkInside + white.inkInside, (cell.right - cell.left) * (cell.bottom - cell.top));
  EXPECT_EQ(white.inkOutside, 0);
}

TEST_F(LabelTest, InvalidUtf8DrawsReplacementGlyphsWithoutHarm) {
  // Five bytes that are not valid UTF-8. Drawing them must still leave only blue or white pixels.
  canvas.DrawLabel(2, 2, std::string("\xff\xfe P\xc3", 5));
  EXPECT_EQ(Count(bitmap, 0x0000FF, 0xFFFFFF, {0, 0, 0, 0}).other, 0);
}

// Labels larger than the picture: a point inside the stem of an "l" lies in its ink whatever
// the size, so a picture placed there turns wholly into the font colour. Sizes above what Qt
// rasterises are drawn from scaled outlines, and the mask never exceeds the picture.
class HugeLabelTest : public LabelTest, public ::testing::WithParamInterface<int> {};

TEST_P(HugeLabelTest, PictureInsideAStemIsFilled) {
  const int points = GetParam();
  canvas.SetFontSize(points);
  // The point size becomes a pixel height. Above kMaxGlyphPixels the outline is measured at that
  // cap and then scaled by height / glyphPixels.
  const std::int64_t height = CharacterHeightFor(points);
  const int glyphPixels = static_cast<int>(std::min<std::int64_t>(height, kMaxGlyphPixels));
  const QFontMetrics metrics(LabelFont(glyphPixels));
  // boundingRect is measured from the baseline, so shifting it down by the ascent gives
  // coordinates from the top of the text cell.
  const QRect stem = metrics.boundingRect("l").translated(0, metrics.ascent());
  const double scale = double(height) / glyphPixels;
  const auto centreX = static_cast<std::int64_t>((stem.left() + stem.width() / 2.0) * scale);
  const auto centreY = static_cast<std::int64_t>((stem.top() + stem.height() / 2.0) * scale);
  // The stem is more than three picture widths wide, so the rounded scaled centre still leaves the
  // whole picture inside it.
  ASSERT_GT(stem.width() * scale, 3 * 61) << "the stem must be wider than the picture";
  // Places the stem centre at (30, 20), near the middle of the 61×40 picture, so every pixel must
  // turn blue.
  canvas.DrawLabel(30 - centreX, 20 - centreY, "l");
  EXPECT_EQ(Count(bitmap, 0x0000FF, 0xFFFFFF, {0, 0, 61, 40}).inkInside, 61 * 40);
}

// At the default 96 pixels per inch, 3000 points gives 4000 pixels and 100'000'000 points about
// 133 million.
INSTANTIATE_TEST_SUITE_P(Sizes, HugeLabelTest, ::testing::Values(3000, 60000, 100'000'000));

TEST(LabelBandTest, BandsOfAHugeLabelJoinWithoutASeam) {
  // A label this large is rasterised a band of rows at a time; the straight stems of "ll" must
  // cross the picture as identical rows, through the band boundaries.
  const PixelFormat format{"Bits8", 8, false, {}, {0xFFFFFF, 0x0000FF}, 0, 1};
  // Table entry 0 is white and entry 1 is blue, so PixelAt reads 0 for paper and nonzero for ink.
  Bitmap bitmap = testing::MakeBitmap(format, 1900, 3100, 0);
  Canvas canvas(bitmap);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetFontColor(MakeColor(0, 0, 255));
  canvas.SetFontSize(3000);  // 4000 pixels
  canvas.DrawLabel(0, -500, "ll");
  const auto row = [&](int y) {
    std::string ink;
    for (int x = 0; x < bitmap.width(); ++x)
      ink += testing::PixelAt(bitmap, x, y) ? 'X' : '.';
    return ink;
  };
  const std::string stems = row(400);
  // Searching for "X." after the first ink pixel finds where a stem ends inside the picture. This
  // shows the row is not solid ink.
  EXPECT_NE(stems.find("X.", stems.find('X')), std::string::npos) << "two stems expected";
  for (int y = 400; y <= 3000; y += 1)
    ASSERT_EQ(row(y), stems) << "row " << y;
}

struct HeightCase {
  std::string name;
  int pixelsPerInch;
  int points;
  std::int64_t height;
};

void PrintTo(const HeightCase& c, std::ostream* os) {
  *os << c.name;
}

class CharacterHeightTest : public ::testing::TestWithParam<HeightCase> {
 protected:
  // Restores 96 pixels per inch after each case, because SetScreenPixelsPerInch changes a value
  // that later tests read.
  ~CharacterHeightTest() override { SetScreenPixelsPerInch(96); }
};

TEST_P(CharacterHeightTest, IsPointsTimesPixelsPerInchOver72Rounded) {
  const HeightCase& c = GetParam();
  SetScreenPixelsPerInch(c.pixelsPerInch);
  EXPECT_EQ(CharacterHeightFor(c.points), c.height);
}

// Expected heights follow points × ppi / 72, rounded. So 20 × 96 / 72 = 26.67 gives 27, 15 × 84 /
// 72 = 17.5 gives 18, and 8 × 1 / 72 = 0.11 is raised to 1. 2147483647 × 96 / 72 = 2863311529.3,
// which is past int range, hence the 64-bit result. Size 0 counts as 8 points, a negative size
// counts by its magnitude, and 0 pixels per inch leaves 96 in force.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CharacterHeightTest,
    ::testing::Values(HeightCase{"TwentyPointsAt96", 96, 20, 27},
                      HeightCase{"EightPointsAt96", 96, 8, 11},
                      HeightCase{"ZeroIsTheDefaultEightPoints", 96, 0, 11},
                      HeightCase{"NinePointsAt96IsExact", 96, 9, 12},
                      HeightCase{"TwentyPointsAt120", 120, 20, 33},
                      HeightCase{"HalfRoundsUp", 84, 15, 18},
                      HeightCase{"NegativeSizeByMagnitude", 96, -20, 27},
                      HeightCase{"LargestSizeDoesNotOverflow", 96, 2147483647, 2863311529},
                      HeightCase{"ZeroPixelsPerInchIgnored", 0, 20, 27},
                      HeightCase{"NeverBelowOnePixel", 1, 8, 1}),
    [](const ::testing::TestParamInfo<HeightCase>& info) { return info.param.name; });

TEST(LabelFontTest, SizeTwentyIsAFontOfTwentySevenPixelsInTheStandIn) {
  Bitmap bitmap;
  Canvas canvas(bitmap);
  // Size 20 at the default 96 pixels per inch gives the 27-pixel font. NoAntialias in the style
  // strategy is what keeps labels free of blended pixels.
  canvas.SetFontSize(20);
  const QFontInfo info(canvas.font());
  EXPECT_EQ(info.pixelSize(), 27);
  EXPECT_EQ(info.family(), LabelFontSubstitute());
  EXPECT_FALSE(info.bold());
  EXPECT_FALSE(info.italic());
  EXPECT_EQ(canvas.font().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

TEST(LabelFontTest, MsSansSerifResolvesToTheStandIn) {
  // Liberation Sans comes with the program's font dependencies.
  EXPECT_EQ(LabelFontSubstitute(), "Liberation Sans");
  // Qt's font matching must map kLabelFontFamily onto the same family that LabelFontSubstitute
  // names.
  QFont asked(QString::fromLatin1(kLabelFontFamily));
  EXPECT_EQ(QFontInfo(asked).family(), "Liberation Sans");
}

}  // namespace
}  // namespace zelm
