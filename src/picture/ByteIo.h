#pragma once

#include <cstdint>

#include "runtime/Iovecs.h"

namespace zelm {

// Picture files store their numbers little-endian, whatever the machine's byte order.
inline std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::int16_t le16s(const std::uint8_t* p) {
  return static_cast<std::int16_t>(le16(p));
}
inline std::int32_t le32s(const std::uint8_t* p) {
  return static_cast<std::int32_t>(le32(p));
}

}  // namespace zelm
