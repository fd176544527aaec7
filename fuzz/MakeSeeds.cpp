// Writes the fuzz targets' first inputs, small files of each kind built the way the tests build
// them: fuzz_seeds <folder> makes <folder>/bmp, <folder>/icon and <folder>/metafile.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>

#include "BmpBuilder.h"
#include "ForeignBuilder.h"

namespace {

using zelm::test::BmpFields;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Opens with truncation and checks the stream only after writing. A file that cannot be opened or
// written ends the program with status 1.
void write(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

// One file for each BMP bit depth (1, 4, 8, 16, 24 and 32). The header sizes are 40, 12 for the
// OS/2 header and 124 for a V5 header. There are also the RLE8 and RLE4 encodings.
void bmpSeeds(const fs::path& folder) {
  write(folder / "8-bit.bmp", zelm::test::BuildBmp(BmpFields{}));
  write(folder / "1-bit.bmp",
        zelm::test::BuildBmp(zelm::test::Pattern(40, 1, 9, 3, zelm::test::Ramp(2))));
  // A negative height stores the rows top to bottom, as in the BMP format.
  write(folder / "4-bit-top-down.bmp",
        zelm::test::BuildBmp(zelm::test::Pattern(40, 4, 5, -3, zelm::test::Ramp(16))));
  write(folder / "24-bit.bmp", zelm::test::BuildBmp(zelm::test::Pattern(40, 24, 3, 2, {})));
  write(folder / "os2-8-bit.bmp",
        zelm::test::BuildBmp(zelm::test::Pattern(12, 8, 3, 2, zelm::test::Ramp(256))));
  BmpFields masks16 = zelm::test::Pattern(40, 16, 3, 2, {});
  // In BMP, compression 3 means bit-field masks, and 1 and 2 mean RLE8 and RLE4. Here the masks
  // split 16 bits as 5-6-5 for red, green and blue.
  masks16.compression = 3;
  masks16.masks = zelm::ColorMasks{0xF800, 0x07E0, 0x001F};
  write(folder / "16-bit-masks.bmp", zelm::test::BuildBmp(masks16));
  BmpFields v5 = zelm::test::Pattern(124, 32, 2, 2, {});
  v5.compression = 3;
  v5.masks = zelm::ColorMasks{0xFF0000, 0x00FF00, 0x0000FF};
  write(folder / "32-bit-v5.bmp", zelm::test::BuildBmp(v5));
  BmpFields rle8 = zelm::test::Pattern(40, 8, 4, 2, zelm::test::Ramp(4));
  rle8.compression = 1;
  rle8.pixels = {2, 1, 0, 3, 2, 2, 0, 0, 0, 3, 1, 2, 3, 0, 1};
  write(folder / "rle8.bmp", zelm::test::BuildBmp(rle8));
  BmpFields rle4 = zelm::test::Pattern(40, 4, 6, 2, zelm::test::Ramp(16));
  rle4.compression = 2;
  rle4.pixels = {6, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1};
  write(folder / "rle4.bmp", zelm::test::BuildBmp(rle4));
}

// Icon entries with a 4-bit DIB, two images in one file, a PNG-compressed image, and a 32-bit DIB.
void iconSeeds(const fs::path& folder) {
  write(folder / "4-bit.ico", zelm::test::BuildIco({{16, zelm::test::FourBitDib(16)}}));
  write(folder / "two-images.ico",
        zelm::test::BuildIco({{4, zelm::test::FourBitDib(4)}, {8, zelm::test::FourBitDib(8)}}));
  QImage png(3, 2, QImage::Format_ARGB32);
  png.fill(qRgba(10, 200, 30, 128));
  write(folder / "png.ico", zelm::test::BuildIco({{3, zelm::test::PngOf(png)}}));
  // A 32-bit image with an alpha channel, no mask behind it.
  Bytes dib;
  // The DIB header is 40 bytes: 4 + 4 + 4 + 2 + 2, then six zero fields of 4. The height of 4 is
  // twice the 2-pixel image's height, as icon DIBs count the mask rows too.
  zelm::test::put32(dib, 40);
  zelm::test::put32(dib, 2);
  zelm::test::put32(dib, 4);
  zelm::test::put16(dib, 1);
  zelm::test::put16(dib, 32);
  for (int i = 0; i < 6; ++i)
    zelm::test::put32(dib, 0);
  // Four pixels, 2 x 2, that differ only in their lowest byte.
  for (int i = 0; i < 4; ++i)
    zelm::test::put32(dib, 0x80FF8040u + i);
  write(folder / "32-bit-alpha.ico", zelm::test::BuildIco({{2, dib}}));
}

void metafileSeeds(const fs::path& folder) {
  // One seed for each metafile kind: a Windows metafile with a placeable header and an enhanced
  // one.
  write(folder / "placeable.wmf", zelm::test::PlaceableWmf(1440, 720, 1440));
  write(folder / "enhanced.emf", zelm::test::Emf(2540, 5080));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  // All three folders exist before any seed is written.
  for (const char* kind : {"bmp", "icon", "metafile"})
    fs::create_directories(root / kind);
  bmpSeeds(root / "bmp");
  iconSeeds(root / "icon");
  metafileSeeds(root / "metafile");
  return 0;
}
