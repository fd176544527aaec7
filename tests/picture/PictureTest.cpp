/*
 * Tests how Picture loads, shows, draws on and saves bitmap, icon and metafile files, and how it
 * reports errors. The fixture gives Picture a surface factory that returns a CountingSurface, so
 * tests can count the surfaces made and the drawing calls through two integers the fixture owns.
 * Each test writes bytes built by the test helpers into a temporary folder and calls LoadFromFile.
 * It then checks the kind, size, generation, QImage view, saved bytes, or the message that ErrorOf
 * returns. Parameterised suites cover file extensions, pixel formats, malformed icons and metafile
 * headers. The last test uses a default-constructed Picture so that drawing reaches real pixels.
 */
#include "picture/Picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "ErrorOf.h"
#include "ForeignBuilder.h"
#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "runtime/Error.h"

namespace zelm::test {
namespace {

// Starts from the default fields and applies one change, so each failing file differs from a valid
// one in a single field.
BmpFields With(const std::function<void(BmpFields&)>& change) {
  BmpFields f;
  change(f);
  return f;
}

/// A surface that only counts what it is asked to do.
class CountingSurface final : public DrawingSurface {
 public:
  // Keeps a reference to the fixture's counter, so the counter must outlive the surface. Settings
  // are ignored, and only the three drawing calls add to the count.
  explicit CountingSurface(int& operations) : m_operations(operations) {}
  void SetPenColor(Color) override {}
  void SetPenWidth(int) override {}
  void SetPenMode(PenMode) override {}
  void SetBrushStyle(BrushStyle) override {}
  void SetFontColor(Color) override {}
  void SetFontSize(int) override {}
  void SetPenPosition(std::int64_t, std::int64_t) override {}
  void DrawLineTo(std::int64_t, std::int64_t) override { ++m_operations; }
  void DrawEllipse(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {
    ++m_operations;
  }
  void DrawLabel(std::int64_t, std::int64_t, const std::string&) override { ++m_operations; }

 private:
  int& m_operations;
};

class PictureTest : public testing::Test {
 protected:
  // The factory ignores the Bitmap it is given and records each call in surfacesMade. The tests
  // below show it runs at most once per load, on the first Canvas call, and never for icons or
  // metafiles.
  PictureTest()
      : picture([this](Bitmap&) {
          ++surfacesMade;
          return std::make_unique<CountingSurface>(operations);
        }) {}

  // Returns the full path of the file it wrote, so the result can go straight to LoadFromFile.
  std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file(name);
    WriteFileBytes(path, bytes);
    return path;
  }

  /// Everything a failed load must leave as it was.
  struct Snapshot {
    Picture::Kind kind;
    int width;
    int height;
    std::uint64_t generation;
    QImage image;
    // QImage equality compares pixel contents, so two separate copies of the same picture compare
    // equal.
    friend bool operator==(const Snapshot& a, const Snapshot& b) {
      return a.kind == b.kind && a.width == b.width && a.height == b.height &&
             a.generation == b.generation && a.image == b.image;
    }
  };
  // copy() takes a deep copy of the view, so later drawing on the picture's pixels cannot change
  // the snapshot being compared.
  Snapshot snapshot() const {
    return {picture.kind(), picture.width(), picture.height(), picture.generation(),
            picture.image().copy()};
  }

  TempDir dir;
  int surfacesMade = 0;
  int operations = 0;
  // Declared after the counters and destroyed before them, so the counters that the surfaces point
  // at stay alive as long as the picture does.
  Picture picture;
};

// ---------------------------------------------------------------------------------------------
// The kind comes from the extension.

struct ExtensionCase {
  const char* name;
  const char* fileName;  // inside the test folder; every name exists as a valid BMP file
  const char* error;     // nullptr: loads as a bitmap
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
  *os << c.name;
}

class Extension : public PictureTest, public testing::WithParamInterface<ExtensionCase> {};

TEST_P(Extension, ChoosesTheKindOrNamesTheExtension) {
  const ExtensionCase& c = GetParam();
  // Makes a folder whose own name ends in .bmp, for the case that puts an extensionless file
  // inside it. That case shows that only the file's own name decides the kind.
  std::filesystem::create_directories(dir.path() / "folder.bmp");
  // Every case holds the same valid BMP bytes, so any failure comes from the name alone. The
  // default fields give a bitmap 4 pixels wide, as checked below.
  const std::string path = file(c.fileName, BuildBmp({}));
  if (c.error) {
    EXPECT_EQ(c.error, ErrorOf([&] { picture.LoadFromFile(path); }));
    EXPECT_EQ(Picture::Kind::Empty, picture.kind());
  } else {
    picture.LoadFromFile(path);
    EXPECT_EQ(Picture::Kind::Bitmap, picture.kind());
    EXPECT_EQ(4, picture.width());
  }
}

// The messages keep the extension as typed, for example ".Txt". A name with nothing after its last
// full stop, or with no full stop, reports "(.)". In "chart.bmp.png" the PNG reader is chosen and
// then refuses the BMP bytes.
INSTANTIATE_TEST_SUITE_P(
    ByFileName, Extension,
    testing::Values(
        ExtensionCase{"LowerCase", "chart.bmp", nullptr},
        ExtensionCase{"UpperCase", "CHART.BMP", nullptr},
        ExtensionCase{"MixedCase", "chart.bMp", nullptr},
        ExtensionCase{"OnlyTheLastFullStopCounts", "chart.gif.bmp", nullptr},
        ExtensionCase{"NameThatIsOnlyAnExtension", ".bmp", nullptr},
        ExtensionCase{"OtherExtensionAsTyped", "chart.Txt",
                      "Unknown picture file extension (.Txt)"},
        ExtensionCase{"BmpThenAnother", "chart.bmp.xcf", "Unknown picture file extension (.xcf)"},
        ExtensionCase{"BmpBytesUnderAnotherKnownKind", "chart.bmp.png", "PNG image is not valid"},
        ExtensionCase{"NoExtension", "chart", "Unknown picture file extension (.)"},
        ExtensionCase{"TrailingFullStop", "chart.", "Unknown picture file extension (.)"},
        ExtensionCase{"FullStopOnlyInTheFolder", "folder.bmp/chart",
                      "Unknown picture file extension (.)"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty name is reported the same way as a name with no extension.
TEST_F(PictureTest, EmptyFileNameIsAnUnknownExtension) {
  EXPECT_EQ("Unknown picture file extension (.)", ErrorOf([&] { picture.LoadFromFile(""); }));
}

// Each of these extensions is known, so the missing file is what gets reported, with the full
// path. An unknown extension such as .xcf is refused before any open, as the next test shows with
// a file that does not exist.
TEST_F(PictureTest, FileThatCannotBeOpenedNamesItselfForEveryKind) {
  for (const char* name :
       {"gone.bmp", "gone.ico", "gone.wmf", "gone.EMF", "gone.png", "gone.JPG", "gone.gif",
        "gone.tiff", "gone.webp", "gone.ppm", "gone.svg", "gone.pdf"}) {
    const std::string path = dir.file(name);
    EXPECT_EQ("Cannot open file " + path, ErrorOf([&] { picture.LoadFromFile(path); }));
  }
}

// ---------------------------------------------------------------------------------------------
// A failed load changes nothing.

TEST_F(PictureTest, EveryFailedLoadKeepsTheOldPictureAndItsSurface) {
  // Takes the surface before any failure, so the loop can check that the same object survives.
  picture.LoadFromFile(file("good.bmp", BuildBmp({})));
  DrawingSurface& surface = picture.Canvas();
  const Snapshot before = snapshot();
  // Each entry fails at a different stage. The stages are an unknown extension, a missing file, a
  // bad planes field, a three-byte file, a 100000 by 100000 size, an icon header whose type is not
  // 1, and a metafile built with its last flag false.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {dir.file("picture.xcf"), "Unknown picture file extension (.xcf)"},
      {dir.file("missing.bmp"), "Cannot open file " + dir.file("missing.bmp")},
      {file("bad.bmp", BuildBmp(With([](auto& f) { f.planes = 3; }))), "Bitmap image is not valid"},
      {file("short.bmp", {'B', 'M', 0}), "Stream read error"},
      {file("big.bmp", BuildBmp(With([](auto& f) { f.width = f.height = 100000; }))),
       "Bitmap image is too large"},
      {file("bad.ico", {0, 0, 2, 0, 1, 0}), "Icon image is not valid"},
      {file("bad.wmf", PlaceableWmf(100, 100, 96, false)), "Metafile is not valid"},
  };
  for (const auto& [name, message] : failures) {
    EXPECT_EQ(message, ErrorOf([&] { picture.LoadFromFile(name); }));
    EXPECT_TRUE(before == snapshot()) << name;
    EXPECT_EQ(&surface, &picture.Canvas()) << name;
  }
  // Only the surface taken before the failures was ever made, so no failed load asked the factory
  // for a new one.
  EXPECT_EQ(1, surfacesMade);
}

// ---------------------------------------------------------------------------------------------
// Surfaces and generations.

TEST_F(PictureTest, EveryLoadGivesAFreshSurface) {
  const std::string name = file("a.bmp", BuildBmp({}));
  picture.LoadFromFile(name);
  // A second Canvas call in the same load reuses the surface instead of making another.
  picture.Canvas();
  picture.Canvas();
  EXPECT_EQ(1, surfacesMade);
  // Reloading the same file discards the old surface, so the next Canvas call builds a second one.
  picture.LoadFromFile(name);
  picture.Canvas();
  EXPECT_EQ(2, surfacesMade);
}

TEST_F(PictureTest, GenerationCountsLoadsAndDrawingButNotSettings) {
  int notified = 0;
  // Set before the load, so the load's change is notified too.
  picture.setChangeHandler([&] { ++notified; });
  const std::uint64_t start = picture.generation();
  picture.LoadFromFile(file("a.bmp", BuildBmp({})));
  EXPECT_EQ(start + 1, picture.generation());
  DrawingSurface& surface = picture.Canvas();
  surface.SetPenColor(MakeColor(1, 2, 3));
  surface.SetPenWidth(3);
  surface.SetPenPosition(1, 1);
  EXPECT_EQ(start + 1, picture.generation());
  surface.DrawLineTo(3, 1);
  surface.DrawEllipse(0, 0, 2, 2);
  surface.DrawLabel(0, 0, "P0");
  // One load and three drawing calls give start + 4, and the handler ran once for each of those
  // changes. The pen settings added nothing.
  EXPECT_EQ(start + 4, picture.generation());
  EXPECT_EQ(3, operations);
  EXPECT_EQ(4, notified);
}

TEST_F(PictureTest, IconsAndMetafilesCannotBeDrawnOn) {
  picture.LoadFromFile(file("a.ico", BuildIco({{16, FourBitDib(16)}})));
  // Fails before the factory is asked, which the zero count below confirms.
  EXPECT_EQ("Can only modify an image if it contains a bitmap", ErrorOf([&] { picture.Canvas(); }));
  picture.LoadFromFile(file("a.wmf", PlaceableWmf(96, 48, 96)));
  EXPECT_EQ("Can only modify an image if it contains a bitmap", ErrorOf([&] { picture.Canvas(); }));
  EXPECT_EQ(0, surfacesMade);
  // A bitmap loaded afterwards can again.
  picture.LoadFromFile(file("a.bmp", BuildBmp({})));
  picture.Canvas().DrawLineTo(1, 1);
  EXPECT_EQ(1, operations);
}

TEST_F(PictureTest, NothingLoadedHasAnEmptySurfaceAndSavesNoBytes) {
  EXPECT_EQ(Picture::Kind::Empty, picture.kind());
  EXPECT_EQ(0, picture.width());
  EXPECT_TRUE(picture.image().isNull());
  // An empty picture hands out a surface without throwing, unlike an icon. The drawing leaves
  // nothing behind, since the saved file is zero bytes long.
  picture.Canvas().DrawLineTo(5, 5);
  picture.SaveToFile(dir.file("empty.bmp"));
  EXPECT_EQ(0u, std::filesystem::file_size(dir.file("empty.bmp")));
}

// ---------------------------------------------------------------------------------------------
// The window's view of a bitmap.

struct ViewCase {
  const char* name;
  BmpFields file;
  bool sharesPixels;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds a 5 by 3 picture whose row stride comes from Bitmap::strideFor. Compression is 3 when
// masks are given and 0 otherwise. The pixel bytes run i * 53 + 7 truncated to a byte, for example
// 7, 60, 113, so neighbouring pixels take different values across the whole stride.
BmpFields ViewPicture(std::uint16_t bits, std::vector<std::uint32_t> table = {},
                      std::optional<ColorMasks> masks = {}) {
  BmpFields f;
  f.bitsPerPixel = bits;
  f.width = 5;
  f.height = 3;
  f.table = std::move(table);
  f.masks = masks;
  f.compression = masks ? 3 : 0;
  f.pixels.clear();
  for (std::uint64_t i = 0; i < Bitmap::strideFor(5, bits) * 3; ++i)
    f.pixels.push_back(static_cast<std::uint8_t>(i * 53 + 7));
  return f;
}

// Entry i is i * 0x0A0B0C modulo 0xFFFFFF, for example 0x000000, 0x0A0B0C, 0x141618, so the
// entries differ and are easy to tell apart.
std::vector<std::uint32_t> Colours(int n) {
  std::vector<std::uint32_t> table;
  for (int i = 0; i < n; ++i)
    table.push_back(static_cast<std::uint32_t>(i) * 0x0A0B0C % 0xFFFFFF);
  return table;
}

class View : public PictureTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(View, ShowsEveryPixelInItsColour) {
  picture.LoadFromFile(file("v.bmp", BuildBmp(GetParam().file)));
  const QImage image = picture.image();
  const Bitmap& b = picture.bitmap();
  ASSERT_EQ(b.width(), image.width());
  ASSERT_EQ(b.height(), image.height());
  // Qt widens 5- and 6-bit channels by repeating their top bits, which lands within one of the
  // exact scaling.
  const int tolerance = b.bitsPerPixel() == 16 ? 1 : 0;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      // rgbAt returns 0xRRGGBB, which the three checks split into channels and compare with Qt's.
      const std::uint32_t want = b.rgbAt(x, y);
      const QRgb got = image.pixel(x, y);
      EXPECT_LE(std::abs(static_cast<int>(want >> 16) - qRed(got)), tolerance) << x << ", " << y;
      EXPECT_LE(std::abs(static_cast<int>(want >> 8 & 0xFF) - qGreen(got)), tolerance);
      EXPECT_LE(std::abs(static_cast<int>(want & 0xFF) - qBlue(got)), tolerance);
    }
  }
  // Checks whether the view wraps the bitmap's own buffer or a converted copy. In this table, the
  // 4-bit case and the cases with other masks get a copy, and all the others share.
  EXPECT_EQ(GetParam().sharesPixels, image.constBits() == b.pixels());
}

INSTANTIATE_TEST_SUITE_P(
    PixelFormats, View,
    testing::Values(ViewCase{"OneBit", ViewPicture(1, {0x123456, 0xABCDEF}), true},
                    ViewCase{"OneBitShortTable", ViewPicture(1, {0xFFFFFF}), true},
                    ViewCase{"FourBit", ViewPicture(4, Colours(16)), false},
                    ViewCase{"EightBit", ViewPicture(8, Colours(256)), true},
                    ViewCase{"EightBitShortTable", ViewPicture(8, Colours(7)), true},
                    ViewCase{"Sixteen555", ViewPicture(16), true},
                    ViewCase{"Sixteen565", ViewPicture(16, {}, ColorMasks{0xF800, 0x07E0, 0x1F}),
                             true},
                    ViewCase{"SixteenOtherMasks",
                             ViewPicture(16, {}, ColorMasks{0xF000, 0x0F00, 0x00F0}), false},
                    ViewCase{"TwentyFour", ViewPicture(24), true},
                    ViewCase{"ThirtyTwo", ViewPicture(32), true},
                    ViewCase{"ThirtyTwoOtherMasks",
                             ViewPicture(32, {}, ColorMasks{0xFF, 0xFF00, 0xFF0000}), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Saving.

TEST_F(PictureTest, BitmapSavesAsItsBmpFile) {
  const BmpFields f = ViewPicture(8, Colours(256));
  picture.LoadFromFile(file("v.bmp", BuildBmp(f)));
  picture.SaveToFile(dir.file("out.bmp"));
  // Saving a loaded bitmap writes back exactly the bytes it was read from.
  EXPECT_EQ(BuildBmp(f), ReadFileBytes(dir.file("out.bmp")));
}

TEST_F(PictureTest, IconAndMetafileSaveAsTheirOwnFiles) {
  const auto ico = BuildIco({{16, FourBitDib(16)}});
  picture.LoadFromFile(file("a.ico", ico));
  // The .bmp save name does not change the format, because an icon is written as its original icon
  // bytes.
  picture.SaveToFile(dir.file("saved.bmp"));
  EXPECT_EQ(ico, ReadFileBytes(dir.file("saved.bmp")));
  const auto emf = Emf(2540, 1270);
  picture.LoadFromFile(file("a.emf", emf));
  picture.SaveToFile(dir.file("saved.bmp"));
  EXPECT_EQ(emf, ReadFileBytes(dir.file("saved.bmp")));
}

// ---------------------------------------------------------------------------------------------
// Icons.

TEST_F(PictureTest, IconShowsItsBiggestImageWithItsMask) {
  // Of the two images, the 32-pixel one is shown. The expected transparent and red pixels follow
  // from the mask and colours that FourBitDib builds.
  picture.LoadFromFile(file("two.ico", BuildIco({{16, FourBitDib(16)}, {32, FourBitDib(32)}})));
  EXPECT_EQ(Picture::Kind::Icon, picture.kind());
  EXPECT_EQ(32, picture.width());
  EXPECT_EQ(32, picture.height());
  const QImage image = picture.image();
  EXPECT_EQ(0, qAlpha(image.pixel(0, 5)));
  EXPECT_EQ(qRgba(0xFF, 0, 0, 0xFF), image.pixel(1, 5));
  EXPECT_EQ(qRgba(0xFF, 0, 0, 0xFF), image.pixel(31, 31));
}

TEST_F(PictureTest, IconMayHoldAPngImage) {
  QImage png(48, 40, QImage::Format_ARGB32);
  png.fill(qRgba(10, 20, 30, 255));
  png.setPixel(3, 4, qRgba(0, 0, 0, 0));
  picture.LoadFromFile(file("png.ico", BuildIco({{16, FourBitDib(16)}, {48, PngOf(png)}})));
  // The PNG's own 48 by 40 size is used, not the 48 given in the directory entry, as the height 40
  // shows.
  EXPECT_EQ(48, picture.width());
  EXPECT_EQ(40, picture.height());
  EXPECT_EQ(qRgba(10, 20, 30, 255), picture.image().pixel(0, 0));
  EXPECT_EQ(0, qAlpha(picture.image().pixel(3, 4)));
}

TEST_F(PictureTest, ThirtyTwoBitIconImageUsesItsAlpha) {
  std::vector<std::uint8_t> dib;
  // Writes a 40-byte header with width 2 and height 4, that is two image rows followed by their
  // mask. The sizes add up as 4 + 4 + 4 + 2 + 2 plus six zero fields of 4 bytes, 40 in all.
  put32(dib, 40);
  put32(dib, 2);
  put32(dib, 4);
  put16(dib, 1);
  put16(dib, 32);
  for (int i = 0; i < 6; ++i)
    put32(dib, 0);
  // Bottom row, then top row: blue, green, red, alpha.
  for (const std::uint32_t pixel : {0x80102030u, 0xFF405060u, 0x00000000u, 0xFF708090u})
    put32(dib, pixel);
  for (int i = 0; i < 2; ++i)
    put32(dib, 0);  // mask rows, ignored when there is alpha
  picture.LoadFromFile(file("alpha.ico", BuildIco({{2, dib}})));
  // The first value 0x80102030 is stored little-endian as bytes 30 20 10 80, read as blue 0x30,
  // green 0x20, red 0x10 and alpha 0x80. Because rows run bottom-up, it lands at (0, 1).
  EXPECT_EQ(qRgba(0x10, 0x20, 0x30, 0x80), picture.image().pixel(0, 1));
  EXPECT_EQ(0, qAlpha(picture.image().pixel(0, 0)));
  EXPECT_EQ(qRgba(0x70, 0x80, 0x90, 0xFF), picture.image().pixel(1, 0));
}

struct BadIcon {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* error;
};

void PrintTo(const BadIcon& c, std::ostream* os) {
  *os << c.name;
}

class HostileIcon : public PictureTest, public testing::WithParamInterface<BadIcon> {};

TEST_P(HostileIcon, IsRefused) {
  EXPECT_EQ(GetParam().error,
            ErrorOf([&] { picture.LoadFromFile(file("x.ico", GetParam().bytes)); }));
  EXPECT_EQ(Picture::Kind::Empty, picture.kind());
}

// Overwrites a little-endian 32-bit field at a byte offset. After the 6-byte header, an entry's
// size is at 8 and its image offset at 12.
std::vector<std::uint8_t> WithDirectoryField(std::vector<std::uint8_t> ico, std::size_t at,
                                             std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    ico[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return ico;
}

// Byte 4 of the image header is the width, which this sets to 100000.
std::vector<std::uint8_t> HugeDib() {
  auto dib = FourBitDib(4);
  for (int i = 0; i < 4; ++i)
    dib[4 + i] = static_cast<std::uint8_t>(100000 >> (8 * i));
  return dib;
}

// The cases fail at the file header, the directory, the entry bounds, the image size and the image
// content. A read past the end gives "Stream read error", and a well-formed but unacceptable image
// gives "Icon image is not valid".
INSTANTIATE_TEST_SUITE_P(
    Files, HostileIcon,
    testing::Values(
        BadIcon{"Empty", {}, "Stream read error"},
        BadIcon{"CursorNotIcon", BuildIco({{16, FourBitDib(16)}}, 2), "Icon image is not valid"},
        BadIcon{"NoImages", BuildIco({}), "Icon image is not valid"},
        BadIcon{"DirectoryPastTheEnd", {0, 0, 1, 0, 0xFF, 0xFF, 0}, "Stream read error"},
        BadIcon{"ImageOffsetPastTheEnd",
                WithDirectoryField(BuildIco({{16, FourBitDib(16)}}), 6 + 12, 0xFFFFFFF0),
                "Stream read error"},
        BadIcon{"ImageSizePastTheEnd",
                WithDirectoryField(BuildIco({{16, FourBitDib(16)}}), 6 + 8, 0x7FFFFFFF),
                "Stream read error"},
        BadIcon{"HugeImage", BuildIco({{16, HugeDib()}}), "Icon image is not valid"},
        BadIcon{"BrokenPng", BuildIco({{16, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1}}}),
                "Icon image is not valid"},
        BadIcon{"NeitherPngNorBmp", BuildIco({{16, std::vector<std::uint8_t>(40, 0)}}),
                "Icon image is not valid"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Metafiles.

struct MetafileCase {
  const char* name;
  const char* fileName;
  std::vector<std::uint8_t> bytes;
  int width;  // -1: refused with "Metafile is not valid"
  int height;
};

void PrintTo(const MetafileCase& c, std::ostream* os) {
  *os << c.name;
}

class Metafile : public PictureTest, public testing::WithParamInterface<MetafileCase> {};

// A metafile is shown as a white picture of its computed size, and the bottom-right pixel checks
// that the full size is filled.
TEST_P(Metafile, ShowsABlankPictureOfItsSize) {
  const MetafileCase& c = GetParam();
  const std::string path = file(c.fileName, c.bytes);
  if (c.width < 0) {
    EXPECT_EQ("Metafile is not valid", ErrorOf([&] { picture.LoadFromFile(path); }));
    EXPECT_EQ(Picture::Kind::Empty, picture.kind());
    return;
  }
  picture.LoadFromFile(path);
  EXPECT_EQ(Picture::Kind::Metafile, picture.kind());
  EXPECT_EQ(c.width, picture.width());
  EXPECT_EQ(c.height, picture.height());
  EXPECT_EQ(qRgb(255, 255, 255), picture.image().pixel(c.width - 1, c.height - 1));
}

// A WMF box is scaled to 96 per inch, so 1440 by 720 at 1440 per inch gives 96 by 48. An EMF frame
// is in hundredths of a millimetre, so 2540 is one inch, 96 pixels, and 5080 gives 192. A box of
// 32767 units at 1 per inch would be far too large and is refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, Metafile,
    testing::Values(
        MetafileCase{"WmfAtItsOwnUnitsPerInch", "a.wmf", PlaceableWmf(1440, 720, 1440), 96, 48},
        MetafileCase{"WmfUpperCaseExtension", "a.WMF", PlaceableWmf(300, 150, 96), 300, 150},
        MetafileCase{"WmfBadChecksum", "a.wmf", PlaceableWmf(96, 96, 96, false), -1, 0},
        MetafileCase{"WmfZeroUnitsPerInch", "a.wmf", PlaceableWmf(96, 96, 0), -1, 0},
        MetafileCase{"WmfWithoutPlaceableHeader", "a.wmf", std::vector<std::uint8_t>(40, 1), -1, 0},
        MetafileCase{"WmfHugeBox", "a.wmf", PlaceableWmf(32767, 32767, 1), -1, 0},
        MetafileCase{"EmfFrameInHundredthsOfAMillimetre", "a.emf", Emf(2540, 5080), 96, 192},
        MetafileCase{"EmfBadSignature", "a.emf", Emf(2540, 2540, 0x12345678), -1, 0},
        MetafileCase{"EmfHugeFrame", "a.emf", Emf(0x7FFFFFFF, 0x7FFFFFFF), -1, 0},
        MetafileCase{"EmfCutShort", "a.emf",
                     [] {
                       // Cut to 60 bytes, so the header that declared the frame ends early.
                       auto emf = Emf(10, 10);
                       emf.resize(60);
                       return emf;
                     }(),
                     -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// With the real drawing surface.

TEST(PictureWithCanvas, DrawsIntoTheBitmapAndStartsAfreshAfterEveryLoad) {
  TempDir dir;
  BmpFields f;
  f.bitsPerPixel = 24;
  f.width = 10;
  f.height = 10;
  f.table = {};
  // Every byte is 0xFF, so each pixel starts white.
  f.pixels.assign(Bitmap::strideFor(10, 24) * 10, 0xFF);
  const std::string name = dir.file("white.bmp");
  WriteFileBytes(name, BuildBmp(f));

  // No factory is given, so Canvas draws into the bitmap itself.
  Picture picture;
  picture.LoadFromFile(name);
  const std::uint64_t loaded = picture.generation();
  picture.Canvas().SetPenColor(MakeColor(255, 0, 0));
  picture.Canvas().SetPenPosition(0, 5);
  picture.Canvas().DrawLineTo(9, 5);
  // The red line from (0, 5) to (9, 5) passes through (3, 5). The bitmap and the image view both
  // show it.
  EXPECT_EQ(0xFF0000u, picture.bitmap().rgbAt(3, 5));
  EXPECT_EQ(qRgb(255, 0, 0), picture.image().pixel(3, 5));
  EXPECT_GT(picture.generation(), loaded);

  // The reload brings back the clean picture and a surface with the black pen of a fresh one.
  picture.LoadFromFile(name);
  // The reload reads the file again, so the red line is gone.
  EXPECT_EQ(0xFFFFFFu, picture.bitmap().rgbAt(3, 5));
  picture.Canvas().SetPenPosition(0, 2);
  picture.Canvas().DrawLineTo(9, 2);
  // The new surface does not keep the earlier red pen, so the second line is drawn black.
  EXPECT_EQ(0x000000u, picture.bitmap().rgbAt(3, 2));
}

}  // namespace
}  // namespace zelm::test
