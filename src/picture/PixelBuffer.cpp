#include "picture/PixelBuffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace zelm {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

PixelBuffer::~PixelBuffer() {
  clear();
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept {
  swap(other);
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    swap(other);
  }
  return *this;
}

void PixelBuffer::swap(PixelBuffer& other) noexcept {
  std::swap(m_data, other.m_data);
  std::swap(m_size, other.m_size);
  std::swap(m_capacity, other.m_capacity);
}

void PixelBuffer::clear() {
  if (m_data) munmap(m_data, m_capacity);
  m_data = nullptr;
  m_size = 0;
  m_capacity = 0;
}

bool PixelBuffer::keepsMemoryFor(std::size_t size) const {
  if (size == 0) return true;
  // Keep the memory when it fits and at most a quarter of it would lie unused.
  return m_data && size <= m_capacity && m_capacity - size <= m_capacity / 4 + kHugePage;
}

bool PixelBuffer::resize(std::size_t size) {
  return resize(size, size / 10);
}

bool PixelBuffer::resize(std::size_t size, std::size_t slack) {
  if (keepsMemoryFor(size)) {
    m_size = size;
    return size == 0;
  }
  // Small pages cost far more to touch first than huge ones, so the tail beyond the last whole
  // huge page is one too unless that wastes more than the slack allows.
  const bool hugeTail = roundUp(size, kHugePage) - size <= slack;
  const std::size_t capacity = roundUp(size, hugeTail ? kHugePage : 4096);
  void* memory = nullptr;
  if (size >= kHugePage) {
    // Over-allocate by one huge page and trim, so the buffer starts on a 2 MiB boundary.
    const std::size_t span = capacity + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(begin, kHugePage);
    if (aligned > begin) munmap(raw, aligned - begin);
    const std::uintptr_t end = begin + span;
    if (end > aligned + capacity)
      munmap(reinterpret_cast<void*>(aligned + capacity), end - aligned - capacity);
    memory = reinterpret_cast<void*>(aligned);
    madvise(memory, capacity / kHugePage * kHugePage, MADV_HUGEPAGE);
  } else {
    memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
  }
  clear();
  m_data = static_cast<std::uint8_t*>(memory);
  m_size = size;
  m_capacity = capacity;
  // Fresh anonymous mappings read as zero.
  return true;
}

}  // namespace zelm
