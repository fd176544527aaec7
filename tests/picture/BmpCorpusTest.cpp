// The external BMP Suite corpus: every good file matches its reference picture, every bad file
// gives an error or a picture, and the questionable ones behave as the reading rules say.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <set>

#include <QImage>
#include <QString>

#include "BitmapTestSupport.h"
#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "runtime/Error.h"

namespace zelm::test {
namespace {

namespace fs = std::filesystem;

// The corpus folder comes from the build definition ZELM_BMPSUITE_DIR; both fixtures skip when it
// is absent, so a build without the corpus passes these tests as skipped.
const fs::path kSuite = ZELM_BMPSUITE_DIR;

/// How the loaded picture is compared with its reference.
enum class Compare {
  Exact,         // every pixel's red, green and blue within the tolerance
  OpaqueOnly,    // as Exact, but only where the reference is opaque (its alpha is not ours)
  SwapRedGreen,  // the file's colour profile swaps red and green, which we do not apply
  NoReference,   // the picture loads; there is no reference to match
};

// One row of the table below. A refused file needs only a name and its exact error text, and the
// defaults fill the rest. A loading file also names its reference PNG, how it is compared, the
// largest per-channel difference allowed and the depth the loaded bitmap must report.
struct Expectation {
  const char* file;                 // under the corpus folder
  const char* error;                // nullptr: the file loads
  const char* reference = nullptr;  // under ref/
  Compare compare = Compare::Exact;
  int tolerance = 0;
  int bitsPerPixel = 0;
};

// Lets gtest name a failing parameter by its file instead of dumping the struct's bytes.
void PrintTo(const Expectation& e, std::ostream* os) {
  *os << e.file;
}

constexpr const char* kNotValid = "Bitmap image is not valid";

// Comparison is on colours, not indices, so files that encode one picture differently share a
// reference; for example pal1wb.bmp and pal1.bmp both match pal1.png. EveryFileHasAnExpectation
// requires every file of the g, q, b and x folders to appear here.
const Expectation kExpectations[] = {
    {"g/pal1.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"g/pal1bg.bmp", nullptr, "pal1bg.png", Compare::Exact, 0, 1},
    {"g/pal1wb.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"g/pal4.bmp", nullptr, "pal4.png", Compare::Exact, 0, 4},
    {"g/pal4gs.bmp", nullptr, "pal4gs.png", Compare::Exact, 0, 4},
    {"g/pal4rle.bmp", nullptr, "pal4.png", Compare::Exact, 0, 4},
    {"g/pal8-0.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8gs.bmp", nullptr, "pal8gs.png", Compare::Exact, 0, 8},
    {"g/pal8nonsquare.bmp", nullptr, "pal8nonsquare-e.png", Compare::Exact, 0, 8},
    {"g/pal8os2.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8rle.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8topdown.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8v4.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8v5.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"g/pal8w124.bmp", nullptr, "pal8w124.png", Compare::Exact, 0, 8},
    {"g/pal8w125.bmp", nullptr, "pal8w125.png", Compare::Exact, 0, 8},
    {"g/pal8w126.bmp", nullptr, "pal8w126.png", Compare::Exact, 0, 8},
    {"g/rgb16-565.bmp", nullptr, "rgb16-565.png", Compare::Exact, 0, 16},
    {"g/rgb16-565pal.bmp", nullptr, "rgb16-565.png", Compare::Exact, 0, 16},
    {"g/rgb16.bmp", nullptr, "rgb16.png", Compare::Exact, 0, 16},
    {"g/rgb16bfdef.bmp", nullptr, "rgb16.png", Compare::Exact, 0, 16},
    {"g/rgb24.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 24},
    {"g/rgb24pal.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 24},
    {"g/rgb32.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 32},
    {"g/rgb32bf.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 32},
    {"g/rgb32bfdef.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 32},

    {"q/pal1huffmsb.bmp", kNotValid},
    {"q/pal1p1.bmp", nullptr, "pal1p1.png", Compare::Exact, 0, 1},
    {"q/pal2.bmp", kNotValid},
    {"q/pal2color.bmp", kNotValid},
    // Pixels the run-length data skips keep index 0, as the "-0" references show them.
    {"q/pal4rlecut.bmp", nullptr, "pal4rlecut-0.png", Compare::Exact, 0, 4},
    {"q/pal4rletrns.bmp", nullptr, "pal4rletrns-0.png", Compare::Exact, 0, 4},
    {"q/pal8offs.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8os2-hs.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8os2-sz.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8os2sp.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8os2v2-16.bmp", kNotValid},
    {"q/pal8os2v2-40sz.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8os2v2-sz.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8os2v2.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8oversizepal.bmp", nullptr, "pal8.png", Compare::Exact, 0, 8},
    {"q/pal8rlecut.bmp", nullptr, "pal8rlecut-0.png", Compare::Exact, 0, 8},
    {"q/pal8rletrns.bmp", nullptr, "pal8rletrns-0.png", Compare::Exact, 0, 8},
    {"q/rgb16-231.bmp", nullptr, "rgb16-231.png", Compare::Exact, 0, 16},
    {"q/rgb16-3103.bmp", nullptr, "rgb16-3103.png", Compare::Exact, 0, 16},
    {"q/rgb16faketrns.bmp", nullptr, "rgb16.png", Compare::Exact, 0, 16},
    {"q/rgb24jpeg.bmp", kNotValid},
    {"q/rgb24largepal.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 24},
    {"q/rgb24lprof.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 24},
    {"q/rgb24png.bmp", kNotValid},
    {"q/rgb24prof.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 24},
    {"q/rgb24prof2.bmp", nullptr, "rgb24.png", Compare::SwapRedGreen, 0, 24},
    {"q/rgb24rle24.bmp", kNotValid},
    // Eleven bits of red scaled to eight land within one of the reference.
    {"q/rgb32-111110.bmp", nullptr, "rgb24.png", Compare::Exact, 1, 32},
    {"q/rgb32-7187.bmp", nullptr, "rgb32-7187.png", Compare::Exact, 0, 32},
    {"q/rgb32-xbgr.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 32},
    {"q/rgb32fakealpha.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 32},
    {"q/rgb32h52.bmp", nullptr, "rgb24.png", Compare::Exact, 0, 32},
    {"q/rgba16-1924.bmp", nullptr, "rgba16-1924.png", Compare::OpaqueOnly, 0, 16},
    {"q/rgba16-4444.bmp", nullptr, "rgba16-4444.png", Compare::OpaqueOnly, 0, 16},
    {"q/rgba16-5551.bmp", nullptr, "rgba16-5551.png", Compare::OpaqueOnly, 0, 16},
    {"q/rgba32-1.bmp", nullptr, "rgba32.png", Compare::OpaqueOnly, 0, 32},
    {"q/rgba32-1010102.bmp", nullptr, "rgba32-1010102.png", Compare::OpaqueOnly, 0, 32},
    {"q/rgba32-2.bmp", nullptr, "rgba32.png", Compare::OpaqueOnly, 0, 32},
    {"q/rgba32-61754.bmp", nullptr, "rgba32-61754.png", Compare::OpaqueOnly, 0, 32},
    {"q/rgba32-81284.bmp", nullptr, "rgba32-81284.png", Compare::OpaqueOnly, 0, 32},
    {"q/rgba32abf.bmp", kNotValid},
    {"q/rgba32h56.bmp", nullptr, "rgba32.png", Compare::OpaqueOnly, 0, 32},
    {"q/rgba64.bmp", kNotValid},

    {"b/badbitcount.bmp", kNotValid},
    {"b/badbitssize.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"b/baddens1.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"b/baddens2.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"b/badfilesize.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"b/badheadersize.bmp", nullptr, "pal1.png", Compare::Exact, 0, 1},
    {"b/badpalettesize.bmp", "Stream read error"},
    {"b/badplanes.bmp", kNotValid},
    {"b/badrle.bmp", nullptr, nullptr, Compare::NoReference, 0, 8},
    {"b/badrle4.bmp", nullptr, nullptr, Compare::NoReference, 0, 4},
    {"b/badrle4bis.bmp", nullptr, nullptr, Compare::NoReference, 0, 4},
    {"b/badrle4ter.bmp", nullptr, nullptr, Compare::NoReference, 0, 4},
    {"b/badrlebis.bmp", nullptr, nullptr, Compare::NoReference, 0, 8},
    {"b/badrleter.bmp", nullptr, nullptr, Compare::NoReference, 0, 8},
    {"b/badwidth.bmp", kNotValid},
    {"b/pal8badindex.bmp", nullptr, nullptr, Compare::NoReference, 0, 8},
    {"b/reallybig.bmp", "Bitmap image is too large"},
    {"b/rgb16-880.bmp", nullptr, "rgb16-880.png", Compare::Exact, 0, 16},
    {"b/rletopdown.bmp", kNotValid},
    {"b/shortfile.bmp", nullptr, nullptr, Compare::NoReference, 0, 1},

    {"x/ba-bm.bmp", kNotValid},
};

// The skip in SetUp ends the test before its body touches the corpus.
class Corpus : public testing::TestWithParam<Expectation> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kSuite)) GTEST_SKIP() << "BMP corpus not found at " << kSuite;
  }
};

// The expected QRgb carries alpha in its top byte, which the mask drops, so 0xFF102030 prints as
// 102030; the reader's value is already 0xRRGGBB.
std::string Describe(const QRgb expected, std::uint32_t actual) {
  char text[64];
  std::snprintf(text, sizeof text, "expected %06X, got %06X", expected & 0xFFFFFFu, actual);
  return text;
}

TEST_P(Corpus, LoadsAsExpected) {
  const Expectation& e = GetParam();
  Bitmap b;
  std::string error;
  // Both outcomes end as one string: empty on success, the Error's message otherwise, so one
  // EXPECT_EQ covers refusals and loads.
  try {
    ReadBmpFile((kSuite / e.file).string(), b);
  } catch (const Error& caught) {
    error = caught.message();
  }
  if (e.error) {
    EXPECT_EQ(e.error, error);
    // A refused file must leave the freshly made bitmap empty, not half filled.
    EXPECT_TRUE(b.empty());
    return;
  }
  // ASSERT rather than EXPECT: after an unexpected error there is no picture to measure or
  // compare.
  ASSERT_EQ("", error);
  EXPECT_EQ(e.bitsPerPixel, b.bitsPerPixel());
  // Every picture of the suite is 127 x 64 or smaller.
  EXPECT_LE(b.width(), 127);
  EXPECT_LE(b.height(), 64);

  // What is written back reads as the same picture.
  Bitmap again;
  // Writing back and reading again catches depths, tables or masks the writer cannot reproduce,
  // including for the damaged b files.
  ReadBmp(EncodeBmp(b), again);
  ExpectSameBitmap(b, again);

  // Files without a reference stop after the depth, size and round-trip checks.
  if (e.compare == Compare::NoReference) return;
  QImage ref(QString::fromStdString((kSuite / "ref" / e.reference).string()));
  ASSERT_FALSE(ref.isNull()) << e.reference;
  // ARGB32 gives pixel() one layout for palette, grey and RGB references alike, so qRed, qGreen
  // and qBlue apply to all of them.
  ref = ref.convertToFormat(QImage::Format_ARGB32);
  // Equal sizes are asserted first so that the loop below never asks the reference for a pixel
  // outside it.
  ASSERT_EQ(ref.width(), b.width());
  ASSERT_EQ(ref.height(), b.height());
  int differing = 0;
  std::string first;
  // Every mismatch is counted but only the first is described, so a failure reports a place and a
  // total without flooding the log.
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      QRgb want = ref.pixel(x, y);
      // Where the reference is not fully opaque its colour need not be the one stored in the BMP,
      // so those pixels are left out.
      if (e.compare == Compare::OpaqueOnly && qAlpha(want) != 255) continue;
      if (e.compare == Compare::SwapRedGreen) want = qRgb(qGreen(want), qRed(want), qBlue(want));
      // rgbAt returns 0xRRGGBB; the shifts below take red from bits 16 to 23, green from 8 to 15
      // and blue from 0 to 7.
      const std::uint32_t got = b.rgbAt(x, y);
      const int dr = std::abs(qRed(want) - static_cast<int>(got >> 16 & 0xFF));
      const int dg = std::abs(qGreen(want) - static_cast<int>(got >> 8 & 0xFF));
      const int db = std::abs(qBlue(want) - static_cast<int>(got & 0xFF));
      // A pixel differs when its worst channel exceeds the tolerance: with tolerance 1, a red of
      // 254 against 255 passes and 253 fails. The post-increment tests the count before adding, so
      // first is written only once.
      if (std::max({dr, dg, db}) > e.tolerance && differing++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + Describe(want, got);
    }
  }
  EXPECT_EQ(0, differing) << "first at " << first;
}

// Test names may hold only letters, digits and underscores, so "g/pal8-0.bmp" becomes
// "g_pal8_0_bmp".
std::string NameOf(const testing::TestParamInfo<Expectation>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, Corpus, testing::ValuesIn(kExpectations), NameOf);

// Plain fixture with the same skip, for tests that walk the corpus folders themselves instead of
// one table row.
class CorpusFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kSuite)) GTEST_SKIP() << "BMP corpus not found at " << kSuite;
  }
};

// Each file found in the four folders must be listed as "folder/name"; a new corpus file without a
// row fails here instead of going untested.
TEST_F(CorpusFolder, EveryFileHasAnExpectation) {
  std::set<std::string> listed;
  for (const Expectation& e : kExpectations)
    listed.insert(e.file);
  for (const char* folder : {"g", "q", "b", "x"}) {
    for (const auto& entry : fs::directory_iterator(kSuite / folder)) {
      EXPECT_TRUE(listed.count(std::string(folder) + "/" + entry.path().filename().string()))
          << entry.path();
    }
  }
}

// shortfile.bmp must agree with pal1.bmp byte for byte as far as its data reaches, and every byte
// after that must be zero.
TEST_F(CorpusFolder, ShortFileKeepsTheRowsItDoesNotReachZero) {
  Bitmap b;
  ReadBmpFile((kSuite / "b/shortfile.bmp").string(), b);
  Bitmap whole;
  ReadBmpFile((kSuite / "g/pal1.bmp").string(), whole);
  // 211 of the 1024 pixel bytes are there: the 13 bottom rows and 3 bytes of the next.
  for (int y = 0; y < 64; ++y) {
    // Rows are stored bottom-up, so picture row y is file row 63 - y, and at is the byte's offset
    // in the file's pixel data. With a stride of 16 (1024 / 64), y = 50 is file row 13 at offsets
    // 208 to 223, and only 208, 209 and 210 come from the file.
    const int fileRow = 63 - y;
    for (std::size_t i = 0; i < b.stride(); ++i) {
      const std::size_t at = static_cast<std::size_t>(fileRow) * b.stride() + i;
      EXPECT_EQ(at < 211 ? whole.row(y)[i] : 0, b.row(y)[i]) << "row " << y << " byte " << i;
    }
  }
}

// Reading every damaged file may not raise the peak resident size by 32 * 1024 kilobytes (32 MiB)
// or more; reallybig.bmp in particular must be refused without reserving the size it declares.
TEST_F(CorpusFolder, BadFilesNeedNoMoreMemoryThanTheirPictures) {
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  // Errors are swallowed: only memory is measured here, and the Corpus rows check each outcome.
  for (const auto& entry : fs::directory_iterator(kSuite / "b")) {
    Bitmap b;
    try {
      ReadBmpFile(entry.path().string(), b);
    } catch (const Error&) {
    }
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the process's peak resident set size, reported in kilobytes here, so the
  // difference is how far reading these files raised the peak.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes";
}

}  // namespace
}  // namespace zelm::test
