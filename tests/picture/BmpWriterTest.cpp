/*
 * Checks that BMP encoding and file writing give back exactly the bytes of a file the reader
 * accepted, across bit depths, header sizes and row orders. Each round-trip case builds a file
 * with BuildBmp and reads it into a Bitmap with ReadBmp. It then compares both EncodeBmp's output
 * and the file WriteBmpFile produces with the original bytes. Further tests read single header
 * fields from the encoded bytes. Others check that writing an empty picture, or writing to a path
 * that cannot be created, leaves only the expected entries in a temporary folder.
 */
#include "picture/BmpWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "ErrorOf.h"
#include "picture/BmpReader.h"
#include "runtime/Error.h"

namespace zelm::test {
namespace {

namespace fs = std::filesystem;

// Collects the bare file names in a folder, so a test can show that a write left no other file
// beside its target.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename());
  return names;
}

// Compression value 3 is the BMP bitfields mode, so the reader takes the three colour masks from
// the file instead of the default channel layout.
BmpFields WithMasks(BmpFields f, ColorMasks masks) {
  f.compression = 3;
  f.masks = masks;
  return f;
}

struct RoundTrip {
  const char* name;
  BmpFields file;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.name;
}

class ByteIdenticalRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The same bytes must come back twice: from EncodeBmp in memory and from WriteBmpFile on disk. The
// folder check shows that out.bmp is the only entry the write left.
TEST_P(ByteIdenticalRoundTrip, EncodeAndWriteGiveTheFileBack) {
  const std::vector<std::uint8_t> bytes = BuildBmp(GetParam().file);
  Bitmap b;
  ReadBmp(bytes, b);
  EXPECT_EQ(bytes, EncodeBmp(b));

  TempDir dir;
  WriteBmpFile(b, dir.file("out.bmp"));
  EXPECT_EQ(bytes, ReadFileBytes(dir.file("out.bmp")));
  EXPECT_EQ(std::set<std::string>{"out.bmp"}, FilesIn(dir.path()));
}

// The 12 of the Os2 cases is the short OS/2 header size, and a negative height marks a top-down
// file. Widths such as 13 pixels at one bit leave padding after each row, so padding must
// round-trip too.
INSTANTIATE_TEST_SUITE_P(
    PixelFormats, ByteIdenticalRoundTrip,
    testing::Values(
        RoundTrip{"OneBit", Pattern(40, 1, 13, 3, {0x000000, 0xFFFFFF})},
        RoundTrip{"FourBit", Pattern(40, 4, 7, 3, Ramp(16))},
        RoundTrip{"EightBit", Pattern(40, 8, 5, 3, Ramp(256))},
        RoundTrip{"EightBitShortTableWithReservedBytes", Pattern(40, 8, 6, 2, Ramp(3, 0x7F))},
        RoundTrip{"Sixteen555", Pattern(40, 16, 3, 2, {})},
        RoundTrip{"Sixteen565Masks",
                  WithMasks(Pattern(40, 16, 3, 2, {}), {0xF800, 0x07E0, 0x001F})},
        RoundTrip{"TwentyFour", Pattern(40, 24, 5, 3, {})},
        RoundTrip{"ThirtyTwo", Pattern(40, 32, 3, 2, {})},
        RoundTrip{"ThirtyTwoMasks",
                  WithMasks(Pattern(40, 32, 3, 2, {}), {0x0000FF00, 0x00FF0000, 0xFF000000})},
        RoundTrip{"Os2OneBit", Pattern(12, 1, 9, 2, {0x102030, 0x405060})},
        RoundTrip{"Os2EightBit", Pattern(12, 8, 5, 3, Ramp(256))},
        RoundTrip{"Os2TwentyFour", Pattern(12, 24, 5, 3, {})},
        RoundTrip{"TopDownEightBit", Pattern(40, 8, 5, -3, Ramp(256))},
        RoundTrip{"TopDownTwentyFour", Pattern(40, 24, 5, -3, {})},
        RoundTrip{"TopDownSixteenMasks",
                  WithMasks(Pattern(40, 16, 3, -2, {}), {0x7C00, 0x03E0, 0x001F})},
        RoundTrip{"DensityAndImportantColours", [] {
                    // Density and important-colour fields get nonzero values here, so the encoder
                    // must keep them rather than write defaults.
                    BmpFields f = Pattern(40, 8, 4, 2, Ramp(20));
                    f.xPelsPerMeter = 3780;
                    f.yPelsPerMeter = 2835;
                    f.colorsImportant = 7;
                    return f;
                  }()}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads a little-endian 32-bit field, so bytes 0x42 0 0 0 give 66. The top byte is widened before
// the shift by 24, because a promoted int would overflow for bytes of 0x80 and up.
std::uint32_t Field32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

TEST(Writer, LongerHeadersAreWrittenAsTheFortyByteHeaderWithMasksBehindIt) {
  BmpFields f = WithMasks(Pattern(124, 32, 2, 2, {}), {0x00FF0000, 0x0000FF00, 0x000000FF});
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  const std::vector<std::uint8_t> out = EncodeBmp(b);
  // A 14-byte file header, a 40-byte info header, three 4-byte masks and 2×2 pixels of 4 bytes
  // make 82 bytes. The pixels therefore start at 14 + 40 + 12 = 66.
  ASSERT_EQ(14u + 40 + 12 + 16, out.size());
  EXPECT_EQ(out.size(), Field32(out, 2));  // file size
  EXPECT_EQ(0u, Field32(out, 6));          // reserved words
  EXPECT_EQ(66u, Field32(out, 10));        // pixel offset
  EXPECT_EQ(40u, Field32(out, 14));        // header size
  // Offset 30 is the compression field; 54 and 62 are the first and third masks, directly after
  // the 40-byte header.
  EXPECT_EQ(3u, Field32(out, 30));         // three colour masks
  EXPECT_EQ(0x00FF0000u, Field32(out, 54));
  EXPECT_EQ(0x000000FFu, Field32(out, 62));
  Bitmap again;
  ReadBmp(out, again);
  ExpectSameBitmap(b, again);
}

TEST(Writer, TableIsWrittenOnlyAtEightBitsOrFewer) {
  // A 16-bit picture is given a 256-entry table, which the encoder drops. Pixels then start at 54,
  // and the file holds a single 4-byte row of two 16-bit pixels.
  BmpFields f = Pattern(40, 16, 2, 1, Ramp(256));
  Bitmap b;
  ReadBmp(BuildBmp(f), b);
  const std::vector<std::uint8_t> out = EncodeBmp(b);
  EXPECT_EQ(54u, Field32(out, 10));
  EXPECT_EQ(0u, Field32(out, 46));  // colours used
  EXPECT_EQ(54u + 4, out.size());
}

TEST(Writer, EmptyPictureIsAFileOfNoBytesReplacingTheOldOne) {
  TempDir dir;
  // A 3-byte file already at the path shows that the empty write truncates it rather than leaving
  // it.
  WriteFileBytes(dir.file("p.bmp"), {1, 2, 3});
  const Bitmap empty;
  EXPECT_TRUE(EncodeBmp(empty).empty());
  WriteBmpFile(empty, dir.file("p.bmp"));
  EXPECT_EQ(0u, fs::file_size(dir.file("p.bmp")));
  EXPECT_EQ(std::set<std::string>{"p.bmp"}, FilesIn(dir.path()));
}

TEST(Writer, FileThatCannotBeCreatedNamesItselfAndLeavesNothingBehind) {
  TempDir dir;
  Bitmap b;
  ReadBmp(BuildBmp(Pattern(40, 8, 2, 2, Ramp(2))), b);
  // Two failing paths are tried: one in a folder that does not exist, and one naming an existing
  // folder. Both report the path in the message.
  const std::string inMissingFolder = dir.file("missing/p.bmp");
  EXPECT_EQ("Cannot create file " + inMissingFolder,
            ErrorOf([&] { WriteBmpFile(b, inMissingFolder); }));

  fs::create_directory(dir.path() / "folder");
  const std::string folder = dir.file("folder");
  EXPECT_EQ("Cannot create file " + folder, ErrorOf([&] { WriteBmpFile(b, folder); }));
  // Neither failure may leave a file behind, either in the top folder or inside the folder it
  // tried to write over.
  EXPECT_EQ(std::set<std::string>{"folder"}, FilesIn(dir.path()));
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace zelm::test
