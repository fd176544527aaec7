// The icon and metafile readers given less pixel memory than the default, as the fuzz targets
// give them: a picture of exactly the limit reads, one that needs a byte more is refused.

#include <gtest/gtest.h>

#include <QImage>

#include "ErrorOf.h"
#include "ForeignBuilder.h"
#include "picture/IconAndMetafileReaders.h"
#include "runtime/Error.h"

namespace zelm::test {
namespace {

TEST(ReaderLimit, IconsOfBothKindsAreHeldToTheLimit) {
  QImage png(6, 5, QImage::Format_ARGB32);
  png.fill(qRgba(1, 2, 3, 4));
  const std::vector<std::uint8_t> pngIcon = BuildIco({{6, PngOf(png)}});
  EXPECT_EQ(QSize(6, 5), ReadIcon(pngIcon, 6 * 5 * 4).size());
  EXPECT_EQ("Icon image is not valid", ErrorOf([&] { ReadIcon(pngIcon, 6 * 5 * 4 - 1); }));

  // The 16 x 16 4-bit image needs 128 bytes of its own and 1 KiB as a 32-bit picture.
  const std::vector<std::uint8_t> dibIcon = BuildIco({{16, FourBitDib(16)}});
  EXPECT_EQ(QSize(16, 16), ReadIcon(dibIcon, 16 * 16 * 4).size());
  EXPECT_EQ("Icon image is not valid", ErrorOf([&] { ReadIcon(dibIcon, 16 * 16 * 4 - 1); }));
}

TEST(ReaderLimit, MetafilesOfBothKindsAreHeldToTheLimit) {
  const std::vector<std::uint8_t> wmf = PlaceableWmf(300, 150, 96);
  EXPECT_EQ(QSize(300, 150), ReadMetafile(wmf, MetafileFormat::Windows, 300 * 150 * 4).size());
  EXPECT_EQ("Metafile is not valid",
            ErrorOf([&] { ReadMetafile(wmf, MetafileFormat::Windows, 300 * 150 * 4 - 1); }));

  const std::vector<std::uint8_t> emf = Emf(2540, 5080);
  EXPECT_EQ(QSize(96, 192), ReadMetafile(emf, MetafileFormat::Enhanced, 96 * 192 * 4).size());
  EXPECT_EQ("Metafile is not valid",
            ErrorOf([&] { ReadMetafile(emf, MetafileFormat::Enhanced, 96 * 192 * 4 - 1); }));
}

}  // namespace
}  // namespace zelm::test
