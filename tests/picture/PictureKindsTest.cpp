// The picture kinds beyond BMP, icons and metafiles: every kind's fixture read pixel by pixel,
// annotated, saved and read back; the kept clean copy; the size limit; damaged files.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <QImage>

#include "BitmapTestSupport.h"
#include "ErrorOf.h"
#include "ForeignBuilder.h"
#include "TestPictures.h"
#include "picture/Canvas.h"
#include "picture/IconAndMetafileReaders.h"
#include "picture/MetafileDrawing.h"
#include "picture/Picture.h"
#include "picture/PictureKinds.h"
#include "picture/PictureReaders.h"
#include "picture/PixelBuffer.h"
#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm::test {
namespace {

std::string fixture(const std::string& name) {
  return std::string(ZELM_FIXTURES_DIR) + "/" + name;
}

using Reference = std::uint32_t (*)(int, int);

/// The largest difference of one channel between the bitmap and the reference.
int worstChannel(const Bitmap& bitmap, Reference reference) {
  int worst = 0;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const std::uint32_t got = bitmap.rgbAt(x, y);
      const std::uint32_t want = reference(x, y);
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>(got >> shift & 0xFF) -
                                         static_cast<int>(want >> shift & 0xFF)));
    }
  }
  return worst;
}

struct KindCase {
  const char* name;
  const char* file;
  Reference reference;
  int tolerance;  // per channel; JPEG's blocks blur a little at the cells' edges
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class EveryKind : public testing::TestWithParam<KindCase> {
 protected:
  TempDir dir;
};

TEST_P(EveryKind, LoadsAs24BitPictureOfItsPixels) {
  const KindCase& c = GetParam();
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture(c.file)));
  EXPECT_EQ(Picture::Kind::Bitmap, picture.kind());
  EXPECT_TRUE(picture.drawable());
  const Bitmap& b = picture.bitmap();
  ASSERT_EQ(kChartWidth, b.width());
  ASSERT_EQ(kChartHeight, b.height());
  EXPECT_EQ(24, b.bitsPerPixel());
  EXPECT_LE(worstChannel(b, c.reference), c.tolerance);
  // The window's view shows the same pixels without a copy.
  EXPECT_EQ(picture.image().constBits(), b.pixels());
}

TEST_P(EveryKind, IsAnnotatedInExactColoursAndSavesAsBmpAndPng) {
  const KindCase& c = GetParam();
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture(c.file)));
  DrawingSurface& canvas = picture.Canvas();
  canvas.SetPenColor(MakeColor(255, 0, 0));
  canvas.SetPenPosition(0, 20);
  canvas.DrawLineTo(47, 20);
  EXPECT_EQ(0xFF0000u, picture.bitmap().rgbAt(10, 20));

  for (const char* name : {"out.bmp", "out.png"}) {
    picture.SaveToFile(dir.file(name));
    Picture back;
    ASSERT_TRUE(back.Open(dir.file(name))) << name;
    EXPECT_EQ(0xFF0000u, back.bitmap().rgbAt(10, 20)) << name;
    // Both are lossless: every pixel comes back.
    for (int y = 0; y < kChartHeight; ++y)
      for (int x = 0; x < kChartWidth; ++x)
        ASSERT_EQ(picture.bitmap().rgbAt(x, y), back.bitmap().rgbAt(x, y)) << name;
  }
  // The BMP is the 24-bit file of the bitmap; the PNG starts with PNG's signature.
  const auto bmp = ReadFileBytes(dir.file("out.bmp"));
  ASSERT_GT(bmp.size(), 30u);
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ(24, bmp[28]);
  const auto png = ReadFileBytes(dir.file("out.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0x89, png[0]);
  EXPECT_EQ('P', png[1]);
}

TEST_P(EveryKind, RedrawStartsAgainFromTheCleanPictureInMemory) {
  const KindCase& c = GetParam();
  // The file is a copy that goes away: the redraw must not read it again.
  const std::string copy = dir.file(std::string("copy.") + ExtensionOf(c.file));
  WriteFileBytes(copy, ReadFileBytes(fixture(c.file)));
  Picture picture;
  ASSERT_TRUE(picture.Open(copy));
  std::vector<std::uint32_t> clean;
  for (int y = 0; y < kChartHeight; ++y)
    for (int x = 0; x < kChartWidth; ++x)
      clean.push_back(picture.bitmap().rgbAt(x, y));
  std::filesystem::remove(copy);

  for (int round = 0; round < 2; ++round) {
    picture.Canvas().SetPenPosition(0, 5 + round);
    picture.Canvas().DrawLineTo(47, 5 + round);
    picture.LoadFromFile(copy);
    std::size_t i = 0;
    for (int y = 0; y < kChartHeight; ++y)
      for (int x = 0; x < kChartWidth; ++x)
        ASSERT_EQ(clean[i++], picture.bitmap().rgbAt(x, y)) << "round " << round;
  }
  // Another name is read from its file, which is gone.
  EXPECT_EQ("Cannot open file " + dir.file("other.png"),
            ErrorOf([&] { picture.LoadFromFile(dir.file("other.png")); }));
}

TEST_P(EveryKind, ItsSourceIsItsFileWhichReadsBackAsTheSamePicture) {
  const KindCase& c = GetParam();
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture(c.file)));
  // Drawing on it changes nothing of its source.
  picture.Canvas().SetPenPosition(0, 5);
  picture.Canvas().DrawLineTo(47, 5);
  const Picture::Source source = picture.SourceFile(fixture(c.file));
  EXPECT_EQ(ReadFileBytes(fixture(c.file)), source.bytes);
  EXPECT_EQ(std::string(c.file), source.fileName);
  EXPECT_FALSE(source.page.has_value());

  Picture back;
  back.OpenBytes(source.bytes, source.fileName, std::nullopt, kChartWidth, kChartHeight);
  EXPECT_LE(worstChannel(back.bitmap(), c.reference), c.tolerance);
  EXPECT_EQ(source.bytes, back.SourceFile("").bytes);
  // It has no file: a redraw starts again from its clean copy in memory.
  back.Canvas().SetPenPosition(0, 5);
  back.Canvas().DrawLineTo(47, 5);
  back.LoadFromFile("");
  EXPECT_LE(worstChannel(back.bitmap(), c.reference), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EveryKind,
    testing::Values(KindCase{"Png", "chart.png", ChartPixel, 0},
                    KindCase{"PngSixteenBit", "chart-16bit.png", ChartPixel, 0},
                    KindCase{"PngPalette", "chart-palette.png", ChartPixel, 0},
                    KindCase{"PngInterlaced", "chart-interlaced.png", ChartPixel, 0},
                    KindCase{"PngAlphaOnWhite", "alpha.png", AlphaPixel, 0},
                    KindCase{"Jpeg", "chart.jpg", ChartPixel, 12},
                    KindCase{"GifFirstFrame", "chart-frames.gif", ChartPixel, 0},
                    KindCase{"Gif", "chart.gif", ChartPixel, 0},
                    KindCase{"GifInterlaced", "chart-interlaced.gif", ChartPixel, 0},
                    KindCase{"TiffFirstPage", "chart-pages.tif", ChartPixel, 0},
                    KindCase{"Tiff", "chart.tif", ChartPixel, 0},
                    KindCase{"WebpLossless", "chart.webp", ChartPixel, 0},
                    KindCase{"Ppm", "chart.ppm", ChartPixel, 0},
                    KindCase{"PgmGrey", "grey.pgm", GreyPixel, 0},
                    KindCase{"PbmBlackAndWhite", "checker.pbm", CheckerPixel, 0},
                    KindCase{"Svg", "chart.svg", ChartPixel, 0},
                    KindCase{"SvgCompressed", "chart.svgz", ChartPixel, 0},
                    KindCase{"SvgInMillimetres", "chart-mm.svg", ChartPixel, 0},
                    KindCase{"SvgViewBoxOnly", "chart-no-size.svg", ChartPixel, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The chart at ten times its size: every cell's edge falls on a JPEG block's edge.
constexpr std::uint32_t LargeChartPixel(int x, int y) {
  return ChartPixel(x / 10, y / 10);
}

class LargeJpeg : public testing::TestWithParam<KindCase> {};

TEST_P(LargeJpeg, LoadsWhole) {
  const KindCase& c = GetParam();
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture(c.file)));
  ASSERT_EQ(10 * kChartWidth, picture.bitmap().width());
  ASSERT_EQ(10 * kChartHeight, picture.bitmap().height());
  EXPECT_LE(worstChannel(picture.bitmap(), c.reference), c.tolerance);
}

// Some cameras and scanners end a JPEG without its end marker: every row is there.
TEST_P(LargeJpeg, LoadsWholeWithoutItsEndMarker) {
  const KindCase& c = GetParam();
  auto bytes = ReadFileBytes(fixture(c.file));
  ASSERT_EQ(0xD9, bytes.back());
  bytes.resize(bytes.size() - 2);
  TempDir dir;
  const std::string path = dir.file("no-end.jpg");
  WriteFileBytes(path, bytes);
  Picture picture;
  ASSERT_TRUE(picture.Open(path));
  ASSERT_EQ(10 * kChartHeight, picture.bitmap().height());
  EXPECT_LE(worstChannel(picture.bitmap(), c.reference), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LargeJpeg,
    testing::Values(KindCase{"Baseline", "chart-large.jpg", LargeChartPixel, 12},
                    KindCase{"Progressive", "chart-progressive.jpg", LargeChartPixel, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The table.

TEST(PictureKindTable, FindsEveryExtensionInAnyCaseAndNothingElse) {
  for (const char* e : {"png", "PNG", "jpg", "JPEG", "jpe", "gif", "tif", "TIFF", "webp", "pbm",
                        "pgm", "ppm", "svg", "SVGZ", "pdf", "bmp", "ico", "wmf", "emf"})
    EXPECT_NE(nullptr, FindPictureKind(e)) << e;
  for (const char* e : {"", "txt", "jp", "pngx", "svg.gz", "xcf"})
    EXPECT_EQ(nullptr, FindPictureKind(e)) << e;
}

TEST(PictureKindTable, OpenFilterStartsWithTheBitmapAndOffersEveryKind) {
  const std::string filter = OpenPictureFilter();
  EXPECT_EQ(0u, filter.find("Windows Bitmap (*.bmp)|*.bmp|"));
  for (const char* pattern :
       {"*.png", "*.jpg", "*.jpeg", "*.jpe", "*.gif", "*.tif", "*.tiff", "*.webp", "*.pbm", "*.pgm",
        "*.ppm", "*.svg", "*.svgz", "*.pdf", "*.ico", "*.wmf", "*.emf"})
    EXPECT_NE(std::string::npos, filter.find(pattern)) << pattern;
  EXPECT_EQ("Windows Bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png", SavePictureFilter());
}

TEST(PictureKindTable, DesktopEntryListsTheTablesMimeTypes) {
  std::ifstream entry(ZELM_DESKTOP_ENTRY);
  ASSERT_TRUE(entry) << ZELM_DESKTOP_ENTRY;
  std::string line;
  std::string mimeTypes;
  while (std::getline(entry, line))
    if (line.rfind("MimeType=", 0) == 0) mimeTypes = line.substr(9);
  EXPECT_EQ(PictureMimeTypes(), mimeTypes);
  EXPECT_NE(std::string::npos, mimeTypes.find("image/png;"));
  EXPECT_NE(std::string::npos, mimeTypes.find("application/pdf;"));
}

// ---------------------------------------------------------------------------------------------
// BMP files are read again at every redraw, as before.

TEST(PictureRedraw, BitmapFileIsReadAgainAndAPasteFromMemory) {
  TempDir dir;
  QImage white(4, 3, QImage::Format_RGB32);
  white.fill(Qt::white);
  Picture picture;
  picture.Paste(white);
  picture.SaveToFile(dir.file("a.bmp"));
  ASSERT_TRUE(picture.Open(dir.file("a.bmp")));
  // A change of the file shows at the next reload.
  QImage black(4, 3, QImage::Format_RGB32);
  black.fill(Qt::black);
  Picture other;
  other.Paste(black);
  other.SaveToFile(dir.file("a.bmp"));
  picture.LoadFromFile(dir.file("a.bmp"));
  EXPECT_EQ(0u, picture.bitmap().rgbAt(1, 1));

  // A pasted picture is named "" and restored from memory.
  picture.Paste(white);
  picture.Canvas().SetPenPosition(0, 1);
  picture.Canvas().DrawLineTo(3, 1);
  EXPECT_EQ(0u, picture.bitmap().rgbAt(1, 1));
  picture.LoadFromFile("");
  EXPECT_EQ(0xFFFFFFu, picture.bitmap().rgbAt(1, 1));
}

TEST(PictureRedraw, NothingLoadedStillRefusesTheEmptyName) {
  Picture picture;
  EXPECT_EQ("Unknown picture file extension (.)", ErrorOf([&] { picture.LoadFromFile(""); }));
}

TEST(PicturePaste, LaysTransparentPixelsOnWhite) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(200, 100, 0, 0));
  image.setPixel(1, 0, qRgba(200, 100, 0, 128));
  Picture picture;
  picture.Paste(image);
  EXPECT_EQ(24, picture.bitmap().bitsPerPixel());
  EXPECT_EQ(0xFFFFFFu, picture.bitmap().rgbAt(0, 0));
  // (c * 128 + 255 * 127 + 127) / 255 per channel.
  EXPECT_EQ(0xE3B17Fu, picture.bitmap().rgbAt(1, 0));
}

TEST(PictureSource, ABmpFileIsReadAgainAndAPasteIsAPngOfItsCleanPixels) {
  TempDir dir;
  QImage image(5, 4, QImage::Format_ARGB32);
  image.fill(qRgba(10, 200, 30, 255));
  image.setPixel(2, 1, qRgba(200, 100, 0, 128));
  Picture pasted;
  pasted.Paste(image);
  pasted.Canvas().SetPenPosition(0, 0);
  pasted.Canvas().DrawLineTo(4, 3);
  const Picture::Source source = pasted.SourceFile("");
  EXPECT_EQ("pasted.png", source.fileName);
  Picture back;
  back.OpenBytes(source.bytes, source.fileName, std::nullopt, 5, 4);
  // Lossless, and without the line drawn on the paste.
  pasted.LoadFromFile("");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      ASSERT_EQ(pasted.bitmap().rgbAt(x, y), back.bitmap().rgbAt(x, y)) << x << "," << y;

  // A BMP file's source is the file as a redraw reads it, in its own format.
  pasted.SaveToFile(dir.file("a.bmp"));
  Picture bmp;
  ASSERT_TRUE(bmp.Open(dir.file("a.bmp")));
  EXPECT_EQ(ReadFileBytes(dir.file("a.bmp")), bmp.SourceFile(dir.file("a.bmp")).bytes);
  Picture fromBytes;
  fromBytes.OpenBytes(ReadFileBytes(dir.file("a.bmp")), "a.bmp", std::nullopt, 5, 4);
  EXPECT_EQ(24, fromBytes.bitmap().bitsPerPixel());
  EXPECT_EQ(bmp.bitmap().rgbAt(2, 1), fromBytes.bitmap().rgbAt(2, 1));
  EXPECT_EQ(ReadFileBytes(dir.file("a.bmp")), fromBytes.SourceFile("").bytes);

  // A refused BMP leaves the bitmap it would have been read into as it was, lines and all.
  fromBytes.Canvas().SetPenColor(MakeColor(255, 0, 0));
  fromBytes.Canvas().SetPenPosition(0, 0);
  fromBytes.Canvas().DrawLineTo(4, 0);
  std::vector<std::uint8_t> badPlanes = ReadFileBytes(dir.file("a.bmp"));
  badPlanes[26] = 2;  // the colour planes
  EXPECT_EQ("Bitmap image is not valid",
            ErrorOf([&] { fromBytes.OpenBytes(badPlanes, "a.bmp", std::nullopt, 5, 4); }));
  std::vector<std::uint8_t> cut = ReadFileBytes(dir.file("a.bmp"));
  cut.resize(40);
  EXPECT_EQ("Stream read error",
            ErrorOf([&] { fromBytes.OpenBytes(cut, "a.bmp", std::nullopt, 5, 4); }));
  EXPECT_EQ(kPictureSizeDiffers, ErrorOf([&] {
              fromBytes.OpenBytes(ReadFileBytes(dir.file("a.bmp")), "a.bmp", std::nullopt, 4, 5);
            }));
  EXPECT_EQ(0xFF0000u, fromBytes.bitmap().rgbAt(2, 0));
  EXPECT_EQ(bmp.bitmap().rgbAt(2, 1), fromBytes.bitmap().rgbAt(2, 1));
}

TEST(PictureSource, BytesOfAnotherSizeOrKindLeaveThePictureAsItWas) {
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture("chart.png")));
  const std::vector<std::uint8_t> png = ReadFileBytes(fixture("chart.png"));
  EXPECT_EQ(kPictureSizeDiffers,
            ErrorOf([&] { picture.OpenBytes(png, "chart.png", std::nullopt, kChartWidth, 1); }));
  EXPECT_EQ("PNG image is not valid", ErrorOf([&] {
              picture.OpenBytes({png.begin(), png.begin() + 60}, "chart.png", std::nullopt,
                                kChartWidth, kChartHeight);
            }));
  EXPECT_EQ("Unknown picture file extension (.zelm)",
            ErrorOf([&] { picture.OpenBytes(png, "a.zelm", std::nullopt, 1, 1); }));
  EXPECT_EQ(kChartWidth, picture.width());
  EXPECT_LE(worstChannel(picture.bitmap(), ChartPixel), 0);
  EXPECT_EQ(png, picture.SourceFile(fixture("chart.png")).bytes);
  // A project file is no picture of its own.
  EXPECT_EQ("Unknown picture file extension (.zelm)",
            ErrorOf([&] { picture.Open(fixture("chart.zelm")); }));
}

// ---------------------------------------------------------------------------------------------
// PDF pages.

struct ScriptedChooser {
  std::optional<PageChoice> answer;
  int calls = 0;
  int pageCount = 0;
  QSizeF firstPageSize;
  QImage preview;
  PageChooser chooser() {
    return [this](const std::string&, const PagedDocument& document) {
      ++calls;
      pageCount = document.pageCount();
      firstPageSize = document.pageSize(1);
      preview = document.preview(2 <= pageCount ? 2 : 1, 24);
      return answer;
    };
  }
};

TEST(PdfPage, ChosenPageAndResolutionAreDrawn) {
  ScriptedChooser script;
  script.answer = PageChoice{2, 72};
  const PageChooser chooser = script.chooser();
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture("chart.pdf"), &chooser));
  EXPECT_EQ(1, script.calls);
  EXPECT_EQ(2, script.pageCount);
  EXPECT_EQ(QSizeF(48, 32), script.firstPageSize);
  EXPECT_EQ(24, std::max(script.preview.width(), script.preview.height()));
  ASSERT_EQ(48, picture.width());
  EXPECT_LE(worstChannel(picture.bitmap(), SecondPixel), 1);

  script.answer = PageChoice{1, 150};
  ASSERT_TRUE(picture.Open(fixture("chart.pdf"), &chooser));
  EXPECT_EQ(100, picture.width());
  EXPECT_EQ(67, picture.height());
}

TEST(PdfPage, TheChosenPageGoesWithTheSourceAndIsDrawnFromIt) {
  ScriptedChooser script;
  script.answer = PageChoice{2, 72.5};
  const PageChooser chooser = script.chooser();
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture("chart.pdf"), &chooser));
  const Picture::Source source = picture.SourceFile(fixture("chart.pdf"));
  ASSERT_TRUE(source.page.has_value());
  EXPECT_EQ((PageChoice{2, 72.5}), *source.page);
  EXPECT_EQ(ReadFileBytes(fixture("chart.pdf")), source.bytes);
  Picture back;
  back.OpenBytes(source.bytes, source.fileName, source.page, picture.width(), picture.height());
  ASSERT_EQ(picture.width(), back.width());
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      ASSERT_EQ(picture.bitmap().rgbAt(x, y), back.bitmap().rgbAt(x, y));
  EXPECT_EQ(source.page, back.SourceFile("").page);
  // Without a question the first page at the default resolution is shown, and recorded.
  ASSERT_TRUE(picture.Open(fixture("chart-one-page.pdf")));
  EXPECT_EQ(PageChoice{}, picture.SourceFile(fixture("chart-one-page.pdf")).page);
}

TEST(PdfPage, CancelledQuestionChangesNothing) {
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture("chart.png")));
  const std::uint64_t generation = picture.generation();
  ScriptedChooser script;
  const PageChooser chooser = script.chooser();
  EXPECT_FALSE(picture.Open(fixture("chart.pdf"), &chooser));
  EXPECT_EQ(generation, picture.generation());
  EXPECT_EQ(0, worstChannel(picture.bitmap(), ChartPixel));
}

TEST(PdfPage, WithoutAQuestionTheFirstPageAtTheDefaultResolution) {
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture("chart-one-page.pdf")));
  EXPECT_EQ(100, picture.width());
  EXPECT_EQ(67, picture.height());
}

TEST(PdfPage, ResolutionLimitFollowsThePixelLimit) {
  // A letter page: 612 x 792 points.
  const int dpi = MaxDotsPerInch(QSizeF(612, 792));
  const auto bytes = [](QSize s) {
    return Bitmap::strideFor(s.width(), 24) * static_cast<std::uint64_t>(s.height());
  };
  EXPECT_LE(bytes(PagePixelSize(QSizeF(612, 792), dpi)), kMaxPixelBytes);
  EXPECT_GT(bytes(PagePixelSize(QSizeF(612, 792), dpi + 1)), kMaxPixelBytes);
  EXPECT_EQ(QSize(1275, 1650), PagePixelSize(QSizeF(612, 792), 150));
}

struct PageSizeCase {
  const char* name;
  QSizeF points;
  double dotsPerInch;
};

void PrintTo(const PageSizeCase& c, std::ostream* os) {
  *os << c.name;
}

class UnsizablePage : public testing::TestWithParam<PageSizeCase> {};

// A page or a resolution that is not a finite number has no pixel size: it is refused, and no
// resolution limit is made of it.
TEST_P(UnsizablePage, IsRefusedAsTooLarge) {
  const PageSizeCase& c = GetParam();
  EXPECT_EQ("Bitmap image is too large", ErrorOf([&] { PagePixelSize(c.points, c.dotsPerInch); }));
  if (std::isfinite(c.dotsPerInch)) {
    EXPECT_EQ(1, MaxDotsPerInch(c.points));
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    NotFinite, UnsizablePage,
    testing::Values(PageSizeCase{"NaNWidth", QSizeF(kNaN, 792), 150},
                    PageSizeCase{"NaNHeight", QSizeF(612, kNaN), 150},
                    PageSizeCase{"InfiniteWidth", QSizeF(kInfinity, 792), 150},
                    PageSizeCase{"InfiniteHeight", QSizeF(612, -kInfinity), 150},
                    PageSizeCase{"NaNResolution", QSizeF(612, 792), kNaN},
                    PageSizeCase{"InfiniteResolution", QSizeF(612, 792), kInfinity}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Bad input: one clear sentence, and the old picture as it was.

std::vector<std::uint8_t> pngChunk(const char* type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  for (int shift : {24, 16, 8, 0})
    out.push_back(static_cast<std::uint8_t>(data.size() >> shift));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  const auto crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
  for (int shift : {24, 16, 8, 0})
    out.push_back(static_cast<std::uint8_t>(crc >> shift));
  return out;
}

/// A PNG of a few dozen bytes that declares 100000 x 100000 pixels.
std::vector<std::uint8_t> pngBomb() {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::vector<std::uint8_t> ihdr = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 2, 0, 0, 0};
  const std::vector<std::uint8_t> idat = {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1};
  for (const auto& chunk : {pngChunk("IHDR", ihdr), pngChunk("IDAT", idat), pngChunk("IEND", {})})
    out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

/// A GIF that declares the largest screen and image GIF can, 65535 x 65535 pixels.
std::vector<std::uint8_t> gifBomb() {
  return {'G',  'I', 'F',  '8', '9', 'a',  0xFF, 0xFF, 0xFF, 0xFF,
          0x80, 0,   0,    0,   0,   0,    255,  255,  255,      // colour table
          ',',  0,   0,    0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0,  // image descriptor
          2,    2,   0x44, 1,   0,                               // a few bytes of data
          ';'};
}

/// The JPEG fixture with its frame header saying 65500 x 65500 pixels.
std::vector<std::uint8_t> jpegBomb() {
  auto bytes = ReadFileBytes(fixture("chart.jpg"));
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      for (std::size_t at : {i + 5, i + 7}) {
        bytes[at] = 0xFF;
        bytes[at + 1] = 0xDC;
      }
      break;
    }
  }
  return bytes;
}

std::vector<std::uint8_t> cut(const std::string& name, std::size_t keep) {
  auto bytes = ReadFileBytes(fixture(name));
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

/// The fixture's first `percent` per cent of bytes.
std::vector<std::uint8_t> cutAt(const std::string& name, std::size_t percent) {
  auto bytes = ReadFileBytes(fixture(name));
  bytes.resize(bytes.size() * percent / 100);
  return bytes;
}

/// The large JPEG with its compressed pixels cut at about 55 % of the file and its end marker
/// put after them: the file ends as it should, the pixels' data before the picture does.
std::vector<std::uint8_t> jpegWithShortScan() {
  auto bytes = cutAt("chart-large.jpg", 55);
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
  return bytes;
}

std::vector<std::uint8_t> text(const std::string& content) {
  return {content.begin(), content.end()};
}

struct BadCase {
  const char* name;
  const char* fileName;
  std::function<std::vector<std::uint8_t>()> bytes;
  std::string error;  // "%s" stands for the file's full name
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GivesOneSentenceAndKeepsTheOldPicture) {
  const BadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file(c.fileName);
  WriteFileBytes(path, c.bytes());
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture("chart.png")));
  DrawingSurface& surface = picture.Canvas();
  const std::uint64_t generation = picture.generation();

  EXPECT_EQ(FormatMessage(c.error, path), ErrorOf([&] { picture.Open(path); }));
  EXPECT_EQ(generation, picture.generation());
  EXPECT_EQ(&surface, &picture.Canvas());
  EXPECT_EQ(0, worstChannel(picture.bitmap(), ChartPixel));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    testing::Values(
        BadCase{"PngBomb", "bomb.png", pngBomb, "Bitmap image is too large"},
        BadCase{"GifBomb", "bomb.gif", gifBomb, "Bitmap image is too large"},
        BadCase{"JpegBomb", "bomb.jpg", jpegBomb, "Bitmap image is too large"},
        BadCase{"PpmBomb", "bomb.ppm", [] { return text("P6\n100000 100000\n255\nxyz"); },
                "Bitmap image is too large"},
        BadCase{"PngCutShort", "cut.png", [] { return cut("chart.png", 100); },
                "PNG image is not valid"},
        BadCase{"PngNotPng", "x.png", [] { return text("GIF89a"); }, "PNG image is not valid"},
        BadCase{"PngEmpty", "x.png", [] { return text(""); }, "PNG image is not valid"},
        BadCase{"JpegCutShort", "cut.jpg", [] { return cut("chart.jpg", 200); },
                "JPEG image is not valid"},
        BadCase{"JpegCutInItsPixels", "cut.jpg", [] { return cutAt("chart-large.jpg", 55); },
                "JPEG image is not valid"},
        BadCase{"JpegProgressiveCutInItsPixels", "cut.jpg",
                [] { return cutAt("chart-progressive.jpg", 55); }, "JPEG image is not valid"},
        BadCase{"JpegPixelsEndBeforeThePicture", "short.jpg", jpegWithShortScan,
                "JPEG image is not valid"},
        BadCase{"JpegNotJpeg", "x.jpeg", [] { return text("not a jpeg at all"); },
                "JPEG image is not valid"},
        BadCase{"GifCutShort", "cut.gif", [] { return cut("chart.gif", 12); },
                "GIF image is not valid"},
        BadCase{"GifCutInItsPixels", "cut.gif", [] { return cutAt("chart.gif", 55); },
                "GIF image is not valid"},
        BadCase{"GifInterlacedCutInItsPixels", "cut.gif",
                [] { return cutAt("chart-interlaced.gif", 55); }, "GIF image is not valid"},
        BadCase{"TiffCutShort", "cut.tif", [] { return cut("chart.tif", 8); },
                "TIFF image is not valid"},
        BadCase{"WebpCutShort", "cut.webp", [] { return cut("chart.webp", 20); },
                "WebP image is not valid"},
        BadCase{"PpmCutShort", "cut.ppm", [] { return cut("chart.ppm", 12); },
                "PPM image is not valid"},
        BadCase{"PgmNotPgm", "x.pgm", [] { return text("P9 nonsense"); }, "PGM image is not valid"},
        BadCase{"PbmEmpty", "x.pbm", [] { return text(""); }, "PBM image is not valid"},
        BadCase{"SvgNotXml", "x.svg", [] { return text("<svg width='10' height="); },
                "SVG image is not valid"},
        BadCase{"SvgOtherXml", "x.svg", [] { return text("<html><body/></html>"); },
                "SVG image is not valid"},
        BadCase{"SvgzCutShort", "cut.svgz", [] { return cut("chart.svgz", 40); },
                "SVG image is not valid"},
        BadCase{"SvgHuge", "huge.svg",
                [] {
                  return text(
                      "<svg xmlns='http://www.w3.org/2000/svg' width='100000' "
                      "height='100000'/>");
                },
                "Bitmap image is too large"},
        BadCase{"PdfLocked", "locked.pdf", [] { return ReadFileBytes(fixture("locked.pdf")); },
                "The PDF document %s is protected by a password"},
        BadCase{"PdfNoPages", "none.pdf", [] { return ReadFileBytes(fixture("no-pages.pdf")); },
                "The PDF document %s has no pages"},
        BadCase{"PdfNotPdf", "x.pdf", [] { return text("%PDF-1.4 nothing else"); },
                "The PDF document %s is damaged and cannot be read"},
        BadCase{"PdfEmpty", "x.pdf", [] { return text(""); },
                "The PDF document %s is damaged and cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, PdfPageAskedAtTenThousandDotsPerInchIsRefused) {
  Picture picture;
  PageChooser chooser = [](const std::string&, const PagedDocument&) {
    return std::optional<PageChoice>(PageChoice{1, 10000});
  };
  EXPECT_EQ("Bitmap image is too large",
            ErrorOf([&] { picture.Open(fixture("letter.pdf"), &chooser); }));
  EXPECT_EQ(Picture::Kind::Empty, picture.kind());
}

// Holds this process's address space to `room` (by default 512 MiB) above what it has: an
// allocation near the size a hostile header claims then fails instead of succeeding unnoticed.
void HoldAddressSpaceNearWhatItIs(std::uint64_t room = std::uint64_t{512} << 20) {
  // The heap keeps what is freed from now on: a free that handed its top back to the system
  // (a trim) would leave room the limit is meant to deny. The size is read without the heap.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  char text[64] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
  if (fd >= 0) ::close(fd);
  const std::uint64_t pages = got > 0 ? std::strtoull(text, nullptr, 10) : 0;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = pages * 4096 + room;
  setrlimit(RLIMIT_AS, &limit);
}

// The bombs are refused before any pixel memory is asked for: with the address space held to a
// little above what the process has, an allocation of their size would fail differently.
TEST(BadInputDeathTest, BombsAskForNoMemoryOfTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps its own memory beyond any address-space limit";
#endif
  for (const auto& [name, bytes] :
       {std::pair{"bomb.png", pngBomb()}, {"bomb.gif", gifBomb()}, {"bomb.jpg", jpegBomb()}}) {
    TempDir dir;
    const std::string path = dir.file(name);
    WriteFileBytes(path, bytes);
    EXPECT_EXIT(
        {
          HoldAddressSpaceNearWhatItIs();
          Picture picture;
          std::exit(ErrorOf([&] { picture.Open(path); }) == "Bitmap image is too large" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << name;
  }
}

// Every kind read, and a paste, where the memory for the picture cannot be had: the address
// space is held to what the process has, so that every fresh mapping fails (the picture's own
// pixels, a metafile's shared drawing memory) while the small blocks the heap kept from a first
// reading of the same picture still serve the libraries. The error is the program's sentence,
// and the picture shown before keeps its generation and its pixels.
struct OutOfMemoryCase {
  const char* name;
  /// Reads the picture into `picture`; `dir` holds the files the row builds.
  std::function<void(Picture& picture, TempDir& dir)> read;
  /// The address space left beyond what the process has.
  std::uint64_t room = 0;
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* os) {
  *os << c.name;
}

OutOfMemoryCase openFixture(const char* name, const char* file) {
  return {name, [file](Picture& picture, TempDir&) { picture.Open(fixture(file)); }};
}

OutOfMemoryCase openBuilt(const char* name, const char* file,
                          std::vector<std::uint8_t> (*bytes)()) {
  return {name, [file, bytes](Picture& picture, TempDir& dir) {
            WriteFileBytes(dir.file(file), bytes());
            picture.Open(dir.file(file));
          }};
}

QImage chartImage() {
  QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
  for (int y = 0; y < kChartHeight; ++y)
    for (int x = 0; x < kChartWidth; ++x)
      image.setPixel(x, y, 0xFF000000u | CellColour(CellAt(x, y)));
  return image;
}

std::vector<std::uint8_t> chartBmp() {
  TempDir dir;
  Picture picture;
  picture.Paste(chartImage());
  picture.SaveToFile(dir.file("chart.bmp"));
  return ReadFileBytes(dir.file("chart.bmp"));
}

std::vector<std::uint8_t> fourBitIcon() {
  return BuildIco({{16, FourBitDib(16)}});
}

class OutOfMemoryDeathTest : public testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemoryDeathTest, IsTooLargeAndKeepsTheOldPicture) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps its own memory beyond any address-space limit";
#endif
  const OutOfMemoryCase& c = GetParam();
  EXPECT_EXIT(
      {
        TempDir dir;
        // The old picture has a size of its own, so that no reader can keep its memory.
        QImage old(5, 7, QImage::Format_RGB32);
        old.fill(qRgb(10, 20, 30));
        Picture picture;
        picture.Paste(old);
        const std::uint64_t generation = picture.generation();
        const std::vector<std::uint8_t> pixels(
            picture.bitmap().pixels(), picture.bitmap().pixels() + picture.bitmap().pixelBytes());
        {
          Picture first;
          c.read(first, dir);
        }
        PixelBuffer::releaseKeptMemory();
        HoldAddressSpaceNearWhatItIs(c.room);
        const std::string error = ErrorOf([&] { c.read(picture, dir); });
        const Bitmap& b = picture.bitmap();
        const bool untouched = picture.generation() == generation &&
                               picture.kind() == Picture::Kind::Bitmap && b.width() == 5 &&
                               b.height() == 7 && b.pixelBytes() == pixels.size() &&
                               std::memcmp(b.pixels(), pixels.data(), pixels.size()) == 0;
        std::fprintf(stderr, "error \"%s\", old picture %s\n", error.c_str(),
                     untouched ? "untouched" : "changed");
        std::exit(error == "Bitmap image is too large" && untouched ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindAndAPaste, OutOfMemoryDeathTest,
    testing::Values(openBuilt("Bmp", "chart.bmp", chartBmp), openFixture("Png", "chart.png"),
                    openFixture("Jpeg", "chart.jpg"), openFixture("Gif", "chart.gif"),
                    openFixture("Tiff", "chart.tif"), openFixture("Webp", "chart.webp"),
                    openFixture("Ppm", "chart.ppm"), openFixture("Svg", "chart.svg"),
                    // Poppler ends the process when a block of its own cannot be had: the page
                    // is asked at 400 dots per inch, 45 MB, with room for poppler but not for it.
                    OutOfMemoryCase{"Pdf",
                                    [](Picture& picture, TempDir&) {
                                      const PageChooser at400 = [](const std::string&,
                                                                   const PagedDocument&) {
                                        return std::optional<PageChoice>(PageChoice{1, 400});
                                      };
                                      picture.Open(fixture("letter.pdf"), &at400);
                                    },
                                    std::uint64_t{16} << 20},
                    openBuilt("Icon", "dib.ico", fourBitIcon), openFixture("Wmf", "chart.wmf"),
                    openFixture("Emf", "chart.emf"),
                    OutOfMemoryCase{"PastedImage", [](Picture& picture,
                                                      TempDir&) { picture.Paste(chartImage()); }},
                    OutOfMemoryCase{"PastedPngBytes",
                                    [](Picture& picture, TempDir&) {
                                      const auto bytes = ReadFileBytes(fixture("chart.png"));
                                      picture.Paste(bytes, *FindPictureKind("png"));
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelm::test

namespace zelm::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Metafiles are drawn, and still cannot be drawn on.

// The first of the chart's cells whose middle is not in the cell's colour, or -1 when all are;
// the cells' edges may be drawn a pixel either way.
int FirstCellOfAnotherColour(const QImage& image) {
  for (int i = 0; i < 24; ++i) {
    const int x = i % 6 * kCell + kCell / 2;
    const int y = i / 6 * kCell + kCell / 2;
    if (CellColour(i) != (image.pixel(x, y) & 0xFFFFFF)) return i;
  }
  return -1;
}

class MetafileDrawing : public testing::TestWithParam<const char*> {};

TEST_P(MetafileDrawing, ShowsItsDrawingAtItsSize) {
  Picture picture;
  ASSERT_TRUE(picture.Open(fixture(GetParam())));
  EXPECT_EQ(Picture::Kind::Metafile, picture.kind());
  EXPECT_FALSE(picture.drawable());
  EXPECT_EQ("Can only modify an image if it contains a bitmap", ErrorOf([&] { picture.Canvas(); }));
  const QImage image = picture.image();
  ASSERT_EQ(QSize(kChartWidth, kChartHeight), image.size());
  EXPECT_EQ(-1, FirstCellOfAnotherColour(image)) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MetafileDrawing, testing::Values("chart.wmf", "chart.emf"));

// A header may claim a longest record of any length; libwmf would ask for that much memory
// before it read a record. With the address space held to a little above what the process
// has, the chart is still drawn.
TEST(MetafileDrawingDeathTest, AHeaderClaimingAHugeRecordIsDrawnWithoutItsMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps its own memory beyond any address-space limit";
#endif
  TempDir dir;
  auto bytes = ReadFileBytes(fixture("chart.wmf"));
  ASSERT_GT(bytes.size(), 40u);
  // mtMaxRecord, after the placeable header: 0x5A140000 words, about 3 GB.
  const std::uint8_t huge[] = {0x00, 0x00, 0x14, 0x5A};
  std::copy(std::begin(huge), std::end(huge), bytes.begin() + 22 + 12);
  const std::string path = dir.file("huge-record.wmf");
  WriteFileBytes(path, bytes);
  EXPECT_EXIT(
      {
        HoldAddressSpaceNearWhatItIs();
        Picture picture;
        if (!picture.Open(path)) std::exit(2);
        std::exit(FirstCellOfAnotherColour(picture.image()) == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A square drawn alone in its frame, as a Windows metafile in units of several sizes and
// origins, is drawn on the same pixels as the enhanced metafile of the same square: the frame is
// the picture, not the box of what is drawn in it.
struct FramedWmf {
  const char* name;
  int unitsPerPixel;
  int originX;
  int originY;
};

void PrintTo(const FramedWmf& c, std::ostream* os) {
  *os << c.name;
}

class MetafileFrame : public testing::TestWithParam<FramedWmf> {};

QImage drawn(const std::vector<std::uint8_t>& bytes, MetafileFormat format) {
  return DrawMetafile(bytes, format, ReadMetafile(bytes, format));
}

TEST_P(MetafileFrame, WindowsMetafileDrawsTheSamePixelsAsTheEnhancedOne) {
  const FramedWmf& c = GetParam();
  const SquareInFrame square;
  const QImage wmf =
      drawn(SquareWmf(square, c.unitsPerPixel, c.originX, c.originY), MetafileFormat::Windows);
  const QImage emf = drawn(SquareEmf(square), MetafileFormat::Enhanced);
  ASSERT_EQ(QSize(square.frameWidth, square.frameHeight), wmf.size());
  ASSERT_EQ(wmf.size(), emf.size());
  // Each edge may land a pixel either way: libwmf fills a rectangle's right and bottom edge
  // pixels too, and the enhanced metafile's SVG is drawn antialiased, its edges a fraction of a
  // pixel off. Every pixel farther than a pixel from an edge is the square's colour inside it
  // and white outside, in both drawings.
  const auto nearLine = [](int v, int line) { return v >= line - 2 && v <= line + 1; };
  const auto onEdge = [&](int x, int y) {
    const bool acrossSquare = x >= square.left - 2 && x <= square.left + square.side + 1;
    const bool downSquare = y >= square.top - 2 && y <= square.top + square.side + 1;
    return (downSquare && (nearLine(x, square.left) || nearLine(x, square.left + square.side))) ||
           (acrossSquare && (nearLine(y, square.top) || nearLine(y, square.top + square.side)));
  };
  int inside = 0;
  for (int y = 0; y < wmf.height(); ++y) {
    for (int x = 0; x < wmf.width(); ++x) {
      if (onEdge(x, y)) continue;
      const bool in = x >= square.left && x < square.left + square.side && y >= square.top &&
                      y < square.top + square.side;
      inside += in;
      const QRgb want = in ? square.colour : 0xFFFFFFu;
      ASSERT_EQ(want, emf.pixel(x, y) & 0xFFFFFF) << "EMF at " << x << ", " << y;
      ASSERT_EQ(want, wmf.pixel(x, y) & 0xFFFFFF) << "WMF at " << x << ", " << y;
    }
  }
  EXPECT_EQ((square.side - 4) * (square.side - 4), inside);
}

INSTANTIATE_TEST_SUITE_P(Squares, MetafileFrame,
                         testing::Values(FramedWmf{"OneUnitAPixel", 1, 0, 0},
                                         FramedWmf{"FifteenUnitsAPixel", 15, 0, 0},
                                         FramedWmf{"FrameAwayFromTheOrigin", 15, 1000, -500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MetafileDrawing, OneTheLibraryCannotDrawKeepsItsBlankPicture) {
  TempDir dir;
  // A valid placeable header and standard header, and records that end before they begin.
  auto bytes = ReadFileBytes(fixture("chart.wmf"));
  bytes.resize(22 + 18 + 4);
  WriteFileBytes(dir.file("cut.wmf"), bytes);
  Picture picture;
  ASSERT_TRUE(picture.Open(dir.file("cut.wmf")));
  EXPECT_EQ(QSize(kChartWidth, kChartHeight), picture.image().size());
  EXPECT_EQ(0xFFFFFFu, picture.image().pixel(20, 20) & 0xFFFFFF);
}

}  // namespace
}  // namespace zelm::test
