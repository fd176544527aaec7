#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/Error.h"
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

/// Reads the little-endian numbers of a header front to back from a span of bytes. Every read
/// asks has(n) first, so that none can pass the end of the data: when the bytes run out, it
/// throws zelm::Error("Stream read error"), the error of a file that ends too soon. A caller
/// that owes the user another message for a short header asks has(n) itself before reading.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  /// Whether n more bytes are left to read.
  bool has(std::uint64_t n) const { return n <= m_bytes.size() - m_at; }
  /// Bytes read or skipped so far.
  std::size_t position() const { return m_at; }

  std::uint8_t readU8() { return *take(1); }
  std::uint16_t readU16() { return le16(take(2)); }
  std::uint32_t readU32() { return le32(take(4)); }
  std::int32_t readS32() { return le32s(take(4)); }
  void skip(std::uint64_t n) { take(n); }

 private:
  const std::uint8_t* take(std::uint64_t n) {
    if (!has(n)) throw Error("Stream read error");
    const std::uint8_t* at = m_bytes.data() + m_at;
    m_at += static_cast<std::size_t>(n);
    return at;
  }

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_at = 0;
};

}  // namespace zelm
