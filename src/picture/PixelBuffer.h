#pragma once

#include <cstddef>
#include <cstdint>

namespace zelm {

/// Page-aligned pixel memory. Large buffers are 2 MiB aligned and asked for huge pages, because
/// first-touching fresh 4 KiB pages costs far more than reading a picture into them; a buffer
/// keeps its memory when it is asked again for a size it can already hold, and the memory a
/// buffer releases is kept for the next one that needs about as much (one such block in the
/// process).
class PixelBuffer {
 public:
  PixelBuffer() = default;
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;

  /// Makes room for size bytes, keeping the memory when it is large enough and not much larger.
  /// The contents are unspecified afterwards, except that fresh memory is all zero: the result
  /// says so (true when the bytes are known to be zero). New memory comes in huge pages, the
  /// last one too when rounding up to it adds no more than `slack` bytes (by default a tenth of
  /// the size). Throws std::bad_alloc when memory cannot be had.
  bool resize(std::size_t size);
  bool resize(std::size_t size, std::size_t slack);
  /// True when resize(size) would keep the present memory.
  bool keepsMemoryFor(std::size_t size) const;
  void clear();
  /// Hands the memory kept from released buffers back to the system.
  static void releaseKeptMemory();

  std::uint8_t* data() { return m_data; }
  const std::uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }

  void swap(PixelBuffer& other) noexcept;

 private:
  std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

}  // namespace zelm
