// Feeds arbitrary bytes to the readers of the slow kinds: SVG drawings, PDF pages and both
// metafiles, drawn in a process of their own. The first byte chooses the kind, in the table's
// order: svg pdf wmf emf.

#include <cstdint>

#include "FuzzKinds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zelm::fuzz::StartGui(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto kinds = zelm::fuzz::KindsThatRead(zelm::fuzz::Speed::Slow);
  zelm::fuzz::ReadAsChosenKind(kinds, data, size);
  return 0;
}
