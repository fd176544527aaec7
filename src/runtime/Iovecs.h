#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace zelm {

/// Linux accepts at most this many buffers in one vectored read or write call.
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
