#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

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

/// Linux accepts at most this many buffers in one preadv or pwritev call.
inline constexpr std::size_t kMaxIovecs = 1024;

/// After a vectored read or write moved `done` bytes, drops the buffers it filled or emptied and
/// trims the one it stopped in, so that the next call continues where this one ended.
inline void AdvanceIovecs(iovec*& v, std::size_t& count, std::size_t done) {
  while (count > 0 && done >= v->iov_len) {
    done -= v->iov_len;
    ++v;
    --count;
  }
  if (count > 0) {
    v->iov_base = static_cast<std::uint8_t*>(v->iov_base) + done;
    v->iov_len -= done;
  }
}

}  // namespace zelm
