// Feeds arbitrary bytes to the reader of every raster picture kind but BMP (which has its own
// target), and of icons: all read in this process, each input in well under a millisecond. The
// first byte chooses the kind, in the table's order: png jpg gif tif webp pbm pgm ppm ico.

#include <cstdint>

#include "FuzzKinds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zelm::fuzz::StartGui(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto kinds = zelm::fuzz::KindsThatRead(zelm::fuzz::Speed::Fast);
  zelm::fuzz::ReadAsChosenKind(kinds, data, size);
  return 0;
}
