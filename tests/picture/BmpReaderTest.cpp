/*
 * Tests the BMP reader on small files built in memory from BmpFields, each changed in one field
 * from the defaults: refused files, the pixel limit, every header size, where rows and colour
 * tables start, masks, run-length data, reading from disk, and the bounded ByteReader. Most checks
 * read the result back as palette indices (Indices) or RGB (rgbAt). Many tests read twice into the
 * same Bitmap and compare pixels() pointers. This shows that a read of the same size and depth
 * reuses the buffer, and that a failed read leaves it untouched. Round trips through EncodeBmp
 * show that what was read can be written again.
 */
#include "picture/BmpReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <span>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "ErrorOf.h"
#include "picture/BmpWriter.h"
#include "runtime/Error.h"

namespace zelm::test {
namespace {

// Errors are compared by their whole message text, so these strings must match the reader's
// exactly.
constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";
constexpr const char* kTooLarge = "Bitmap image is too large";

// Starts from the BmpFields defaults and applies one change, so each case names only the field it
// alters. As the header-kind tests read it, the default is a 4 x 2 picture at 8 bits.
std::vector<std::uint8_t> Build(const std::function<void(BmpFields&)>& change) {
  BmpFields f;
  change(f);
  return BuildBmp(f);
}

// Takes the vector by value and truncates the copy, modelling a file that ends after size bytes.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A file's bytes behind its file header, as an icon holds a picture, read through the reader's
// own steps: the information header first, then the rest. The rows must be where the file has
// them (right behind the colour table) and the picture the one the whole file gives.
void ExpectTheDibReadsAsTheFile(const BmpFields& f) {
  const auto file = BuildBmp(f);
  // The file header is 14 bytes; what follows begins with the information header, as a DIB inside
  // an icon does.
  const std::span<const std::uint8_t> dib = std::span(file).subspan(14);
  ByteReader reader(dib);
  const BmpInfoHeader header = ReadBmpInfoHeader(reader);
  // The offset counts from the start of the DIB and ignores the file header's offset field. It
  // must therefore equal everything before the rows (header, masks and table), which is the DIB
  // size minus the pixel bytes.
  EXPECT_EQ(dib.size() - f.pixels.size(), DibPixelOffset(header));
  Bitmap fromFile;
  Bitmap fromDib;
  ReadBmp(file, fromFile);
  ReadDib(dib, header, fromDib);
  ExpectSameBitmap(fromFile, fromDib);
}

// ---------------------------------------------------------------------------------------------
// Refused files: each row is a file with one fault. The bitmap read into already holds a
// picture of the same size and depth (so a successful read would reuse its memory); it must
// come out of every failure exactly as it went in.

struct Refusal {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Refusal> Refusals() {
  // Turns the defaults into a 12-byte OS/2 core header, which has no colour-count field, so the
  // count is cleared as well.
  const auto core = [](BmpFields& f) {
    f.headerSize = 12;
    f.colorsUsed.reset();
  };
  return {
      {"NoBmMagic", Build([](auto& f) { f.magic = "BA"; }), kNotValid},
      {"TwoPlanes", Build([](auto& f) { f.planes = 2; }), kNotValid},
      {"ZeroPlanes", Build([](auto& f) { f.planes = 0; }), kNotValid},
      {"Os2TwoPlanes", Build([&](auto& f) { core(f), f.planes = 2; }), kNotValid},
      {"TwoBitsPerPixel", Build([](auto& f) { f.bitsPerPixel = 2; }), kNotValid},
      {"ZeroBitsPerPixel", Build([](auto& f) { f.bitsPerPixel = 0; }), kNotValid},
      {"SixtyFourBitsPerPixel",
       Build([](auto& f) { f.bitsPerPixel = 64, f.table = {}, f.pixels.assign(64, 1); }),
       kNotValid},
      {"BitCount30000", Build([](auto& f) { f.bitsPerPixel = 30000; }), kNotValid},
      {"JpegInside", Build([](auto& f) { f.bitsPerPixel = 24, f.compression = 4; }), kNotValid},
      {"PngInside", Build([](auto& f) { f.bitsPerPixel = 24, f.compression = 5; }), kNotValid},
      {"Os2HuffmanAtOneBit",
       Build([](auto& f) { f.headerSize = 64, f.bitsPerPixel = 1, f.compression = 3; }), kNotValid},
      {"Os2Rle24",
       Build([](auto& f) { f.headerSize = 64, f.bitsPerPixel = 24, f.compression = 4; }),
       kNotValid},
      {"AlphaBitfields", Build([](auto& f) { f.bitsPerPixel = 32, f.compression = 6; }), kNotValid},
      {"UnknownCompression", Build([](auto& f) { f.compression = 0x12345678; }), kNotValid},
      {"MasksAtEightBits", Build([](auto& f) {
         // Masks are accepted only at 16 and 32 bits, so these two cases put them at 8 and 24
         // bits.
         f.compression = 3, f.masks = ColorMasks{0xE0, 0x1C, 0x03};
       }),
       kNotValid},
      {"MasksAtTwentyFourBits", Build([](auto& f) {
         f.bitsPerPixel = 24, f.compression = 3, f.masks = ColorMasks{0xFF, 0xFF00, 0xFF0000};
       }),
       kNotValid},
      {"Rle8AtFourBits", Build([](auto& f) { f.bitsPerPixel = 4, f.compression = 1; }), kNotValid},
      {"Rle4AtEightBits", Build([](auto& f) { f.compression = 2; }), kNotValid},
      {"ZeroWidth", Build([](auto& f) { f.width = 0; }), kNotValid},
      {"NegativeWidth", Build([](auto& f) { f.width = -4; }), kNotValid},
      {"Os2ZeroWidth", Build([&](auto& f) { core(f), f.width = 0; }), kNotValid},
      {"ZeroHeight", Build([](auto& f) { f.height = 0; }), kNotValid},
      {"HeightInt32Min",
       Build([](auto& f) { f.height = std::numeric_limits<std::int32_t>::min(); }), kNotValid},
      {"Rle8TopDown", Build([](auto& f) {
         // A negative height marks a top-down picture, and run-length data is refused in that
         // order.
         f.compression = 1, f.height = -2, f.pixels = {0, 1};
       }),
       kNotValid},
      {"HeaderSizeZero", Build([](auto& f) { f.headerSize = 0; }), kNotValid},
      {"HeaderSize16", Build([](auto& f) { f.headerSize = 16; }), kNotValid},
      {"HeaderSize39", Build([](auto& f) { f.headerSize = 39; }), kNotValid},

      {"OneByteFile", {'B'}, kReadError},
      {"EndsInsideFileHeader", Cut(Build([](auto&) {}), 13), kReadError},
      {"EndsInsideHeaderSize", Cut(Build([](auto&) {}), 16), kReadError},
      {"EndsInsideInfoHeader", Cut(Build([](auto&) {}), 40), kReadError},
      {"EndsInsideCoreHeader", Cut(Build(core), 20), kReadError},
      {"EndsInsideV5Header", Cut(Build([](auto& f) { f.headerSize = 124; }), 100), kReadError},
      {"HeaderSizeBeyondFile", Build([](auto& f) { f.headerSize = 0xFFFFFFF0; }), kReadError},
      {"MasksBehindHeaderCutOff",
       Cut(Build([](auto& f) {
             // With a 40-byte header the three masks occupy bytes 54 to 65, so cutting at 60
             // leaves 6 of their 12 bytes.
             f.bitsPerPixel = 16, f.compression = 3, f.table = {};
             f.masks = ColorMasks{0xF800, 0x07E0, 0x001F};
           }),
           14 + 40 + 6),
       kReadError},
      {"ColourTablePastEnd", Build([](auto& f) { f.colorsUsed = 256; }), kReadError},
      {"ColourCountHuge", Build([](auto& f) { f.colorsUsed = 0x12341234; }), kReadError},
      {"TableOfTrueColourPicturePastEnd",
       Build([](auto& f) { f.bitsPerPixel = 24, f.colorsUsed = 1000; }), kReadError},
      {"Os2FullTablePastEnd", Build([&](auto& f) { core(f), f.pixelOffset = 0; }), kReadError},

      {"ReallyBig",
       Build([](auto& f) { f.bitsPerPixel = 24, f.width = 3000000, f.height = 2000000; }),
       kTooLarge},
      {"WidestRowAtThirtyTwoBits", Build([](auto& f) {
         f.bitsPerPixel = 32, f.width = std::numeric_limits<std::int32_t>::max(), f.height = 1;
       }),
       kTooLarge},
      {"JustOverOneGiB", Build([](auto& f) { f.width = 32768, f.height = 32769; }), kTooLarge},
      {"TopDownJustOverOneGiB", Build([](auto& f) { f.width = 32768, f.height = -32769; }),
       kTooLarge},
      {"TallestAtOneBit", Build([](auto& f) {
         f.bitsPerPixel = 1, f.width = 65536, f.height = std::numeric_limits<std::int32_t>::max();
       }),
       kTooLarge},
  };
}

class RefusedFile : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedFile, ThrowsItsErrorAndKeepsTheOldBitmap) {
  // The old picture has the default size and depth, so a read that got far enough could write into
  // its buffer.
  Bitmap old;
  ReadBmp(Build([](auto& f) { f.pixels = {9, 8, 7, 6, 5, 4, 3, 2}; }), old);
  // The encoded bytes capture depth, table and pixels, so comparing them after the failure shows
  // that nothing changed.
  const std::vector<std::uint8_t> before = EncodeBmp(old);
  // Comparing the pointer after the failed read shows that the buffer was neither freed nor
  // replaced.
  const std::uint8_t* memory = old.pixels();

  EXPECT_EQ(GetParam().message, ErrorOf([&] { ReadBmp(GetParam().bytes, old); }));

  EXPECT_EQ(before, EncodeBmp(old));
  EXPECT_EQ(memory, old.pixels());
}

INSTANTIATE_TEST_SUITE_P(FailureTable, RefusedFile, testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader given less room than the default (as the fuzz targets are) holds a picture to it,
// padding included, from memory and from a file alike.
TEST(PixelLimit, APictureOfExactlyTheLimitReadsAndOneRowMoreIsTooLarge) {
  TempDir dir;
  // 5 pixels at 24 bits: rows of 15 bytes padded to 16.
  const auto picture = [](std::int32_t height) {
    return Build([height](auto& f) {
      f.bitsPerPixel = 24, f.width = 5, f.height = height, f.table = {};
      // 5 pixels at 3 bytes are 15 bytes, padded to 16; 4 rows make 64 bytes, exactly the limit
      // passed below.
      f.pixels.assign(16 * static_cast<std::size_t>(std::abs(height)), 0x42);
    });
  };
  // A top-down picture has a negative height, and its size comes from the absolute value, so both
  // orders must land on the same 64 bytes.
  for (const std::int32_t height : {4, -4}) {
    Bitmap b;
    ReadBmp(picture(height), b, 64);
    EXPECT_EQ(64u, b.pixelBytes());
    WriteFileBytes(dir.file("p.bmp"), picture(height));
    ReadBmpFile(dir.file("p.bmp"), b, 64);
    EXPECT_EQ(64u, b.pixelBytes());
    // One byte less room makes the same picture too large, from memory and from the file; the
    // failed reads leave b with its earlier 64 bytes.
    EXPECT_EQ(kTooLarge, ErrorOf([&] { ReadBmp(picture(height), b, 63); }));
    EXPECT_EQ(kTooLarge, ErrorOf([&] { ReadBmpFile(dir.file("p.bmp"), b, 63); }));
    EXPECT_EQ(64u, b.pixelBytes());
  }
}

// ---------------------------------------------------------------------------------------------
// Header kinds: the same 8-bit picture, and a 32-bit picture with masks, behind every header
// size a reader meets.

struct HeaderKindCase {
  const char* name;
  std::uint32_t headerSize;
};

void PrintTo(const HeaderKindCase& c, std::ostream* os) {
  *os << c.name;
}

class HeaderKind : public testing::TestWithParam<HeaderKindCase> {};

TEST_P(HeaderKind, ReadsTheEightBitPicture) {
  const std::uint32_t size = GetParam().headerSize;
  BmpFields f;
  f.headerSize = size;
  // The 12-byte core header has no colour-count field.
  if (size == 12) f.colorsUsed.reset();
  f.table = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);

  // Only two kinds are reported: Os2Core for the 12-byte header and Windows for every other size,
  // 64 included.
  EXPECT_EQ(size == 12 ? BmpHeaderKind::Os2Core : BmpHeaderKind::Windows, b.headerKind());
  EXPECT_EQ(4, b.width());
  EXPECT_EQ(2, b.height());
  EXPECT_EQ(8, b.bitsPerPixel());
  EXPECT_EQ(f.table, b.colorTable());
  EXPECT_FALSE(b.hasMasks());
  // The file's first row is the bottom row.
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{3, 2, 1, 0}, {0, 1, 2, 3}}), Indices(b));
  // x = 2 on the top row holds index 1, which the table maps to 0x405060.
  EXPECT_EQ(0x405060u, b.rgbAt(2, 0));
}

TEST_P(HeaderKind, ReadsTheSamePictureWithoutAFileHeader) {
  BmpFields f;
  f.headerSize = GetParam().headerSize;
  if (f.headerSize == 12) f.colorsUsed.reset();
  // A full table of 3-byte entries for the OS/2 header, whose table fills the room before the
  // rows.
  if (f.headerSize == 12) f.table.resize(256, 0x123456);
  ExpectTheDibReadsAsTheFile(f);
}

INSTANTIATE_TEST_SUITE_P(
    AllSizes, HeaderKind,
    testing::Values(HeaderKindCase{"Os2Core12", 12}, HeaderKindCase{"Info40", 40},
                    HeaderKindCase{"Info44", 44}, HeaderKindCase{"V2Info52", 52},
                    HeaderKindCase{"V3Info56", 56}, HeaderKindCase{"Os2V2_64", 64},
                    HeaderKindCase{"V4_108", 108}, HeaderKindCase{"V5_124", 124}),
    [](const auto& info) { return std::string(info.param.name); });

// Masks follow a header of fewer than 52 bytes and are its bytes 40 to 51 from 52 bytes on.
class MaskHeaderKind : public testing::TestWithParam<HeaderKindCase> {};

TEST_P(MaskHeaderKind, ReadsMasksWhereTheHeaderPutsThem) {
  const std::uint32_t size = GetParam().headerSize;
  BmpFields f;
  f.headerSize = size;
  f.bitsPerPixel = 32;
  f.compression = 3;
  f.width = 2;
  f.height = 1;
  f.table = {};
  // Blue in the top byte, green in the next, red in the one below it.
  f.masks = ColorMasks{0x0000FF00, 0x00FF0000, 0xFF000000};
  // Each 32-bit pixel is little-endian, so bytes 00 11 22 33 form 0x33221100. The red mask picks
  // 0x11, green 0x22 and blue 0x33, giving 0x112233. Bytes 00 FF 00 80 form 0x8000FF00, which
  // gives 0xFF0080.
  f.pixels = {0x00, 0x11, 0x22, 0x33, 0x00, 0xFF, 0x00, 0x80};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);

  ASSERT_TRUE(b.hasMasks());
  EXPECT_EQ(*f.masks, b.masks());
  EXPECT_EQ(0x112233u, b.rgbAt(0, 0));
  EXPECT_EQ(0xFF0080u, b.rgbAt(1, 0));
}

TEST_P(MaskHeaderKind, ReadsTheSameMasksWithoutAFileHeader) {
  BmpFields f;
  f.headerSize = GetParam().headerSize;
  f.bitsPerPixel = 16;
  f.compression = 3;
  f.width = 2;
  f.height = 1;
  f.table = {0x112233};  // a table behind the masks, which the pixels do not use
  f.masks = ColorMasks{0xF800, 0x07E0, 0x001F};
  // In little-endian order these are 0xF800 (full red) and 0x07E0 (full green) in the 5-6-5
  // layout.
  f.pixels = {0x00, 0xF8, 0xE0, 0x07};
  ExpectTheDibReadsAsTheFile(f);
}

INSTANTIATE_TEST_SUITE_P(WindowsSizes, MaskHeaderKind,
                         testing::Values(HeaderKindCase{"Info40", 40}, HeaderKindCase{"Info44", 44},
                                         HeaderKindCase{"V2Info52", 52},
                                         HeaderKindCase{"V3Info56", 56},
                                         HeaderKindCase{"V4_108", 108},
                                         HeaderKindCase{"V5_124", 124}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Where the pixels start.

TEST(PixelOffset, IsHonouredAcrossAGapBehindTheTable) {
  Bitmap b;
  // A 100-byte gap lies between the table and the rows; the pixel offset points past it, and the
  // gap bytes must not be read as pixels.
  ReadBmp(Build([](auto& f) { f.gap = 100; }), b);
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{3, 2, 1, 0}, {0, 1, 2, 3}}), Indices(b));
}

TEST(PixelOffset, PointingIntoTheTableOrPastTheFileMeansRightBehindTheTable) {
  // 0 and 0x7FFFFFFF point before the headers' end and past the file. The two middle values point
  // into the colour table, which starts at byte 14 + 40 = 54. All four must fall back to the rows
  // right behind the table.
  for (const std::uint32_t offset : {0u, 14u + 40u + 4u, 14u + 40u + 15u, 0x7FFFFFFFu}) {
    Bitmap b;
    ReadBmp(Build([&](auto& f) { f.pixelOffset = offset; }), b);
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{3, 2, 1, 0}, {0, 1, 2, 3}}), Indices(b))
        << "offset " << offset;
  }
}

TEST(PixelOffset, Os2TableFillsTheRoomBeforeIt) {
  BmpFields f;
  f.headerSize = 12;
  f.colorsUsed.reset();
  f.table.clear();
  // Without a count field, the number of OS/2 entries comes from the room between the 26 header
  // bytes and the pixel offset: 252 entries of 3 bytes.
  for (std::uint32_t i = 0; i < 252; ++i)
    f.table.push_back(i * 0x010101);
  f.pixels = {251, 1, 2, 3, 3, 2, 1, 0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_EQ(252u, b.colorTable().size());
  // The bottom row's first pixel has index 251, and 251 * 0x010101 = 0xFBFBFB.
  EXPECT_EQ(0xFBFBFBu, b.rgbAt(0, 1));
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{3, 2, 1, 0}, {251, 1, 2, 3}}), Indices(b));
}

TEST(PixelOffset, Os2TableStopsAtOneEntryPerPixelValue) {
  // Two entries for a 1-bit picture, then 30 unused bytes before the rows.
  BmpFields f;
  f.headerSize = 12;
  f.bitsPerPixel = 1;
  f.colorsUsed.reset();
  f.table = {0x000000, 0xFFFFFF};
  f.gap = 30;
  // Each 4-pixel 1-bit row fits in one byte and is padded to 4. 0xA0 gives 1 0 1 0 on the bottom
  // row and 0x50 gives 0 1 0 1 on the top.
  f.pixels = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  // The 30-byte gap would hold 10 more 3-byte entries, but a 1-bit picture's table stops at 2.
  EXPECT_EQ(f.table, b.colorTable());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{0, 1, 0, 1}, {1, 0, 1, 0}}), Indices(b));
}

TEST(PixelOffset, Os2OffsetInsideTheHeadersGivesTheFullTable) {
  BmpFields f;
  f.headerSize = 12;
  f.bitsPerPixel = 1;
  f.colorsUsed.reset();
  f.table = {0x112233, 0x445566};
  // Offset 10 lies inside the 14 + 12 header bytes, so the table is taken as full (2 entries at 1
  // bit) and the rows follow right behind it.
  f.pixelOffset = 10;
  f.pixels = {0x50, 0, 0, 0, 0xA0, 0, 0, 0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_EQ(f.table, b.colorTable());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{1, 0, 1, 0}, {0, 1, 0, 1}}), Indices(b));
}

// ---------------------------------------------------------------------------------------------
// The colour table.

TEST(ColourTable, KeepsOnlyTheEntriesAPixelCanNameButSkipsAllOfThem) {
  BmpFields f;
  f.bitsPerPixel = 1;
  f.table = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005};
  // Only the first 2 of the 5 entries can be named at 1 bit. All 5 are skipped before the rows, so
  // the pixels read as 0x80 and 0x40 and not as table bytes.
  f.pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), b.colorTable());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{0, 1, 0, 0}, {1, 0, 0, 0}}), Indices(b));
}

TEST(ColourTable, OfATrueColourPictureIsSkipped) {
  BmpFields f;
  f.bitsPerPixel = 24;
  f.width = 1;
  f.height = 1;
  f.table = {1, 2, 3};
  // Pixels are stored blue, green, red, so 30 20 10 reads as 0x102030; the fourth byte is row
  // padding.
  f.pixels = {0x30, 0x20, 0x10, 0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_TRUE(b.colorTable().empty());
  EXPECT_EQ(0x102030u, b.rgbAt(0, 0));
}

TEST(ColourTable, ZeroCountMeansOneEntryPerPixelValueAndReservedBytesAreKept) {
  BmpFields f;
  f.bitsPerPixel = 4;
  // A count of 0 means 2^4 = 16 entries at 4 bits. The reserved top byte 0xAB survives in
  // colorTable, but rgbAt drops it.
  f.colorsUsed = 0;
  f.table.clear();
  for (std::uint32_t i = 0; i < 16; ++i)
    f.table.push_back(0xAB000000 | i);
  // 0xF0 puts index 15 first on the bottom row, and 0x0E puts index 14 second on the top row.
  f.pixels = {0xF0, 0, 0, 0, 0x0E, 0, 0, 0};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_EQ(f.table, b.colorTable());
  EXPECT_EQ(0x00000Fu, b.rgbAt(0, 1));
  EXPECT_EQ(0x00000Eu, b.rgbAt(1, 0));
}

TEST(ColourTable, IndexBeyondTheTableIsBlack) {
  Bitmap b;
  // Index 200 with a one-entry table must come out as black (0) from rgbAt.
  ReadBmp(Build([](auto& f) { f.table = {0xFFFFFF}, f.pixels = {0, 200, 0, 0, 0, 0, 0, 0}; }), b);
  EXPECT_EQ(0xFFFFFFu, b.rgbAt(0, 1));
  EXPECT_EQ(0u, b.rgbAt(1, 1));
}

// ---------------------------------------------------------------------------------------------
// Rows, depths and masks.

TEST(Rows, TopDownFileKeepsItsOrder) {
  Bitmap b;
  // A negative height marks a top-down file. The height is reported as positive and rowOrder keeps
  // the order, so row 0 is the file's first row.
  ReadBmp(Build([](auto& f) { f.height = -2; }), b);
  EXPECT_EQ(RowOrder::TopDown, b.rowOrder());
  EXPECT_EQ(2, b.height());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{0, 1, 2, 3}, {3, 2, 1, 0}}), Indices(b));
}

TEST(Rows, PaddingToFourBytesIsSkippedAndKept) {
  BmpFields f;
  f.bitsPerPixel = 24;
  f.width = 1;
  f.height = 2;
  f.table = {};
  // Each 1-pixel row has 3 colour bytes and 1 padding byte; 0xAA and 0xBB are the padding.
  f.pixels = {1, 2, 3, 0xAA, 4, 5, 6, 0xBB};
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_EQ(4u, b.stride());
  EXPECT_EQ(0x060504u, b.rgbAt(0, 0));
  EXPECT_EQ(0x030201u, b.rgbAt(0, 1));
  // Row 0 is the top row, which is the file's second, so its padding byte is 0xBB.
  EXPECT_EQ(0xBB, b.row(0)[3]);
}

TEST(Rows, PixelDataMissingAtTheEndIsZeroAlsoInAReusedBitmap) {
  // 5 of the 8 pixel bytes are present: the whole bottom row and one byte of the top row.
  const auto shortFile = Build([](auto& f) { f.pixels = {5, 6, 7, 8, 9}; });
  Bitmap fresh;
  ReadBmp(shortFile, fresh);
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{9, 0, 0, 0}, {5, 6, 7, 8}}), Indices(fresh));

  Bitmap reused;
  // Filling the reused buffer with 0xFF makes any byte the short read leaves alone show up as
  // non-zero.
  ReadBmp(Build([](auto& f) { f.pixels.assign(8, 0xFF); }), reused);
  const std::uint8_t* memory = reused.pixels();
  ReadBmp(shortFile, reused);
  EXPECT_EQ(memory, reused.pixels());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{9, 0, 0, 0}, {5, 6, 7, 8}}), Indices(reused));

  // 14 + 40 + 16 + 3 bytes keep the headers, the 16-byte table and 3 pixel bytes; in top-down
  // order those start the top row, and everything after them must be zero.
  ReadBmp(Cut(Build([](auto& f) { f.height = -2; }), 14 + 40 + 16 + 3), reused);
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{0, 1, 2, 0}, {0, 0, 0, 0}}), Indices(reused));
}

TEST(Rows, ANewBitmapInMemoryAnotherReleasedStillHasZeroWhereDataIsMissing) {
  const std::uint8_t* released = nullptr;
  {
    Bitmap old;
    ReadBmp(Build([](auto& f) { f.pixels.assign(8, 0xFF); }), old);
    released = old.pixels();
  }
  Bitmap fresh;
  ReadBmp(Build([](auto& f) { f.pixels = {5, 6, 7, 8, 9}; }), fresh);
  // The released buffer filled with 0xFF comes back at the same address, so the zeros must come
  // from the reader rather than from fresh memory.
  EXPECT_EQ(released, fresh.pixels());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{9, 0, 0, 0}, {5, 6, 7, 8}}), Indices(fresh));

  // Run-length data that stops early leaves the rest of a reused buffer zero too.
  {
    Bitmap old;
    ReadBmp(Build([](auto& f) { f.pixels.assign(8, 0xFF); }), old);
  }
  Bitmap rle;
  // {2, 7} writes two 7s and {0, 1} ends the bitmap; the six bytes never reached must be zero, not
  // the old 0xFF.
  ReadBmp(Build([](auto& f) { f.compression = 1, f.pixels = {2, 7, 0, 1}; }), rle);
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{0, 0, 0, 0}, {7, 7, 0, 0}}), Indices(rle));
}

TEST(Rows, PixelsEntirelyMissingGiveAZeroPicture) {
  Bitmap b;
  // 20000 x 20000 one-byte pixels is 400000000 bytes, within the default limit; with no data at
  // all the far corners must still read 0.
  ReadBmp(Build([](auto& f) { f.width = 20000, f.height = 20000, f.pixels = {}; }), b);
  EXPECT_EQ(20000, b.width());
  EXPECT_EQ(0u, IndexAt(b, 19999, 0));
  EXPECT_EQ(0u, IndexAt(b, 0, 19999));
}

TEST(Rows, ReloadOfTheSameSizeKeepsThePixelMemory) {
  Bitmap b;
  ReadBmp(Build([](auto&) {}), b);
  const std::uint8_t* memory = b.pixels();
  // Same size and depth as the first read, so the buffer stays and only its contents change.
  ReadBmp(Build([](auto& f) { f.pixels = {1, 1, 1, 1, 2, 2, 2, 2}; }), b);
  EXPECT_EQ(memory, b.pixels());
  EXPECT_EQ((std::vector<std::vector<unsigned>>{{2, 2, 2, 2}, {1, 1, 1, 1}}), Indices(b));
}

TEST(Rows, EmptyFileGivesAnEmptyPicture) {
  Bitmap b;
  ReadBmp(Build([](auto&) {}), b);
  // An empty input is not an error: it clears the bitmap to an empty picture of width and height
  // 0.
  ReadBmp({}, b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(0, b.width());
  EXPECT_EQ(0, b.height());
}

struct MaskCase {
  const char* name;
  std::uint16_t bits;
  std::uint32_t compression;
  std::optional<ColorMasks> masks;
  std::vector<std::uint8_t> pixel;
  std::uint32_t rgb;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << c.name;
}

class Masks : public testing::TestWithParam<MaskCase> {};

TEST_P(Masks, ScaleEachChannelToItsFullRange) {
  const MaskCase& c = GetParam();
  BmpFields f;
  f.bitsPerPixel = c.bits;
  f.compression = c.compression;
  f.masks = c.masks;
  f.width = 1;
  f.height = 1;
  f.table = {};
  f.pixels = c.pixel;
  // One pixel is padded to a full 4-byte row.
  f.pixels.resize(4);
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  EXPECT_EQ(c.masks.has_value(), b.hasMasks());
  EXPECT_EQ(c.rgb, b.rgbAt(0, 0));
}

// Channels scale to 8 bits. In Default555MidGrey, 0x4210 holds 16 of 31 in each channel, which
// becomes 0x84. In Bitfields231, 0x25 has red 2 of 3 (0xAA), green 2 of 7 (0x49) and blue 1 of 1
// (0xFF). In Bitfields101010, 0x200003FF has red 512 of 1023 (0x80). A zero mask gives 0.
INSTANTIATE_TEST_SUITE_P(
    SixteenAndThirtyTwoBits, Masks,
    testing::Values(
        MaskCase{"Default555", 16, 0, {}, {0xFF, 0x7F}, 0xFFFFFF},
        MaskCase{"Default555IgnoresTopBit", 16, 0, {}, {0x1F, 0x80}, 0x0000FF},
        MaskCase{"Default555MidGrey", 16, 0, {}, {0x10, 0x42}, 0x848484},
        MaskCase{"Bitfields565", 16, 3, ColorMasks{0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, 0x00FF00},
        MaskCase{"Bitfields231", 16, 3, ColorMasks{0x30, 0x0E, 0x01}, {0x25, 0}, 0xAA49FF},
        MaskCase{"BitfieldsZeroBlue", 16, 3, ColorMasks{0xFF00, 0x00FF, 0}, {0x80, 0x40}, 0x408000},
        MaskCase{"Default888IgnoresTopByte", 32, 0, {}, {0x01, 0x02, 0x03, 0xFF}, 0x030201},
        MaskCase{"Bitfields101010",
                 32,
                 3,
                 ColorMasks{0x3FF00000, 0x000FFC00, 0x000003FF},
                 {0xFF, 0x03, 0, 0x20},
                 0x8000FF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Details, DensityAndImportantColoursAreKept) {
  Bitmap b;
  // Density and important-colour count are kept as read, a negative density included.
  ReadBmp(
      Build([](auto& f) { f.xPelsPerMeter = 3780, f.yPelsPerMeter = -7, f.colorsImportant = 3; }),
      b);
  EXPECT_EQ(3780, b.details().xPelsPerMeter);
  EXPECT_EQ(-7, b.details().yPelsPerMeter);
  EXPECT_EQ(3u, b.details().colorsImportant);
}

// ---------------------------------------------------------------------------------------------
// Run-length data. Expected rows are listed top row first; the data starts at the bottom row.

struct RleCase {
  const char* name;
  std::uint16_t bits;
  std::int32_t width;
  std::vector<std::uint8_t> data;
  std::vector<std::vector<unsigned>> rows;  // two rows
};

void PrintTo(const RleCase& c, std::ostream* os) {
  *os << c.name;
}

class RunLength : public testing::TestWithParam<RleCase> {};

TEST_P(RunLength, DecodesIntoTheIndexFormat) {
  const RleCase& c = GetParam();
  BmpFields f;
  f.bitsPerPixel = c.bits;
  // Compression 1 is RLE8 and 2 is RLE4.
  f.compression = c.bits == 8 ? 1 : 2;
  f.width = c.width;
  f.height = 2;
  f.pixels = c.data;
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  // Decoded data keeps its depth as indices rather than being expanded to RGB.
  EXPECT_EQ(c.bits, b.bitsPerPixel());
  EXPECT_EQ(c.rows, Indices(b));
  // Written back uncompressed, it reads as the same picture.
  Bitmap again;
  ReadBmp(EncodeBmp(b), again);
  ExpectSameBitmap(b, again);
}

// A pair {n, v} writes n copies of v; in RLE4, v holds two indices used in turn. {0, 0} ends a row
// and {0, 1} ends the bitmap. {0, 2, dx, dy} moves right and up. {0, n} starts n literal pixels
// padded to an even byte count. For example, {3, 5, 1, 6, 0, 0, 2, 7, 0, 1} gives a bottom row of
// 5 5 5 6 and a top row of 7 7.
INSTANTIATE_TEST_SUITE_P(
    Rle8AndRle4, RunLength,
    testing::Values(
        RleCase{"Rle8RunsAndEndOfLine",
                8,
                4,
                {3, 5, 1, 6, 0, 0, 2, 7, 0, 1},
                {{7, 7, 0, 0}, {5, 5, 5, 6}}},
        RleCase{"Rle8AbsoluteRunPaddedToTwoBytes",
                8,
                4,
                {0, 3, 1, 2, 3, 0xEE, 1, 9, 0, 1},
                {{0, 0, 0, 0}, {1, 2, 3, 9}}},
        RleCase{
            "Rle8DeltaRightAndUp", 8, 4, {0, 2, 1, 1, 2, 4, 0, 1}, {{0, 4, 4, 0}, {0, 0, 0, 0}}},
        RleCase{"Rle8RunPastTheRowEndIsCut",
                8,
                4,
                {6, 5, 0, 0, 1, 7, 0, 1},
                {{7, 0, 0, 0}, {5, 5, 5, 5}}},
        RleCase{"Rle8AbsoluteRunPastTheRowEndIsCut",
                8,
                4,
                {0, 6, 1, 2, 3, 4, 5, 6, 1, 9, 0, 0, 1, 8},
                {{8, 0, 0, 0}, {1, 2, 3, 4}}},
        RleCase{
            "Rle8DeltaOutOfThePictureEnds", 8, 4, {0, 2, 0, 5, 1, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        RleCase{
            "Rle8DataEndsInsideAnAbsoluteRun", 8, 4, {0, 5, 1, 2}, {{0, 0, 0, 0}, {1, 2, 0, 0}}},
        RleCase{"Rle8DataEndsInsideADelta", 8, 4, {1, 3, 0, 2, 1}, {{0, 0, 0, 0}, {3, 0, 0, 0}}},
        RleCase{"Rle8WithoutEndOfBitmap", 8, 4, {2, 3}, {{0, 0, 0, 0}, {3, 3, 0, 0}}},
        RleCase{"Rle8EndOfLinePastTheLastRow",
                8,
                4,
                {0, 0, 0, 0, 0, 0, 1, 1},
                {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        RleCase{"Rle8EndOfBitmapStopsEarly", 8, 4, {0, 1, 4, 4}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        RleCase{"Rle4RunAlternatesTwoIndices",
                4,
                5,
                {5, 0x12, 0, 1},
                {{0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}}},
        RleCase{"Rle4AbsoluteRunOfNibblesPadded",
                4,
                6,
                {0, 5, 0x12, 0x34, 0x50, 0xEE, 2, 0x66, 0, 0, 1, 0x70},
                {{7, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}}},
        RleCase{"Rle4Delta",
                4,
                6,
                {0, 2, 3, 1, 1, 0xF0, 0, 1},
                {{0, 0, 0, 15, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        RleCase{"Rle4RunPastTheRowEndIsCut",
                4,
                6,
                {9, 0xAB, 0, 1},
                {{0, 0, 0, 0, 0, 0}, {10, 11, 10, 11, 10, 11}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Reading from a file: the same rules as in memory, rows read straight into place.

TEST(ReadBmpFile, ReadsTheSamePictureAsFromMemoryAlsoWhenCutShort) {
  TempDir dir;
  BmpFields f;
  f.width = 3;
  f.height = 3000;  // more rows than one read call takes
  f.pixels.clear();
  // 3 one-byte pixels pad to 4-byte rows, so 4 * 3000 bytes fill every row.
  for (int i = 0; i < 4 * 3000; ++i)
    f.pixels.push_back(static_cast<std::uint8_t>(i * 7));
  for (const std::int32_t height : {3000, -3000}) {
    f.height = height;
    const auto bytes = BuildBmp(f);
    // The second size drops 1500 rows and 2 more bytes, so the file ends in the middle of a row.
    for (const std::size_t size : {bytes.size(), bytes.size() - 4 * 1500 - 2}) {
      const auto cut = Cut(bytes, size);
      WriteFileBytes(dir.file("a.bmp"), cut);
      Bitmap fromMemory;
      Bitmap fromFile;
      ReadBmp(cut, fromMemory);
      ReadBmpFile(dir.file("a.bmp"), fromFile);
      ExpectSameBitmap(fromMemory, fromFile);
      // And once more into the same bitmap, which keeps its memory.
      const std::uint8_t* memory = fromFile.pixels();
      ReadBmpFile(dir.file("a.bmp"), fromFile);
      EXPECT_EQ(memory, fromFile.pixels());
      ExpectSameBitmap(fromMemory, fromFile);
    }
  }
}

TEST(ReadBmpFile, FileThatCannotBeOpenedNamesItself) {
  TempDir dir;
  Bitmap b;
  const std::string missing = dir.file("missing.bmp");
  // A missing file and a folder both fail to open, and the message carries the path given.
  EXPECT_EQ("Cannot open file " + missing, ErrorOf([&] { ReadBmpFile(missing, b); }));
  EXPECT_EQ("Cannot open file " + dir.path().string(),
            ErrorOf([&] { ReadBmpFile(dir.path().string(), b); }));
}

TEST(ReadBmpFile, RefusedFileKeepsTheOldBitmap) {
  TempDir dir;
  Bitmap b;
  ReadBmp(Build([](auto&) {}), b);
  const auto before = EncodeBmp(b);
  // 300 four-byte entries run past the end of the file, so the read fails after the headers have
  // been read.
  WriteFileBytes(dir.file("bad.bmp"), Build([](auto& f) { f.colorsUsed = 300; }));
  EXPECT_EQ(kReadError, ErrorOf([&] { ReadBmpFile(dir.file("bad.bmp"), b); }));
  EXPECT_EQ(before, EncodeBmp(b));
}

TEST(ReadBmpFile, EmptyFileGivesAnEmptyPicture) {
  TempDir dir;
  WriteFileBytes(dir.file("empty.bmp"), {});
  Bitmap b;
  ReadBmp(Build([](auto&) {}), b);
  // An empty file clears the bitmap like an empty buffer does, rather than raising an error.
  ReadBmpFile(dir.file("empty.bmp"), b);
  EXPECT_TRUE(b.empty());
}

// ---------------------------------------------------------------------------------------------
// The bounded byte reader the headers are read through.

TEST(ByteReader, NoReadPassesTheEndAndARefusedReadTakesNothing) {
  // Little-endian: 34 12 reads as 0x1234 and FE FF FF FF as -2, leaving one byte at position 6.
  const std::uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xAB};
  ByteReader r(bytes);
  EXPECT_TRUE(r.has(7));
  EXPECT_FALSE(r.has(8));
  // has() with the largest count must answer false rather than wrap around when added to the
  // position.
  EXPECT_FALSE(r.has(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(0x1234u, r.readU16());
  EXPECT_EQ(-2, r.readS32());
  // One byte left.
  EXPECT_EQ(kReadError, ErrorOf([&] { r.readU16(); }));
  EXPECT_EQ(kReadError, ErrorOf([&] { r.readU32(); }));
  EXPECT_EQ(kReadError, ErrorOf([&] { r.skip(2); }));
  EXPECT_EQ(kReadError, ErrorOf([&] { r.skip(std::numeric_limits<std::uint64_t>::max()); }));
  // Each refused read and skip left the position at 6, so the last byte is still there to read.
  EXPECT_EQ(6u, r.position());
  EXPECT_EQ(0xABu, r.readU8());
  EXPECT_FALSE(r.has(1));
  EXPECT_TRUE(r.has(0));
}

}  // namespace
}  // namespace zelm::test
