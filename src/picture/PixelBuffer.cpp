#include "picture/PixelBuffer.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <utility>

namespace zelm {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

/// Memory of this capacity is kept for this size: it fits, and at most a quarter of it (or the
/// rest of a huge page) would lie unused.
bool fits(std::size_t capacity, std::size_t size) {
  return size <= capacity && capacity - size <= capacity / 4 + kHugePage;
}

/// The pixel memory released last in the process, kept for the next picture: its pages are
/// backed already, which makes a new picture of about the same size as cheap to load as a
/// reload. It is handed back to the system as soon as a picture needs memory it cannot give,
/// before that memory is mapped, so it never adds to the peak of a load. (Marking it
/// MADV_FREE meanwhile would let the system reclaim it, but makes the next load's first write
/// to every page several times dearer than the read.)
struct ReleasedMemory {
  std::mutex mutex;
  void* data = nullptr;
  std::size_t capacity = 0;
};

ReleasedMemory& released() {
  // Never destroyed, so that buffers released while the program ends find it whole.
  static ReleasedMemory* const memory = new ReleasedMemory;
  return *memory;
}

/// Takes the kept memory when it fits the size; otherwise unmaps it.
std::pair<void*, std::size_t> takeReleased(std::size_t size) {
  ReleasedMemory& r = released();
  std::pair<void*, std::size_t> taken{nullptr, 0};
  {
    const std::lock_guard lock(r.mutex);
    taken = {r.data, r.capacity};
    r.data = nullptr;
    r.capacity = 0;
  }
  if (taken.first && !fits(taken.second, size)) {
    munmap(taken.first, taken.second);
    taken = {nullptr, 0};
  }
  return taken;
}

/// Keeps memory a buffer no longer needs, unmapping what was kept before.
void keepReleased(void* data, std::size_t capacity) {
  ReleasedMemory& r = released();
  void* previous = nullptr;
  std::size_t previousCapacity = 0;
  {
    const std::lock_guard lock(r.mutex);
    previous = r.data;
    previousCapacity = r.capacity;
    r.data = data;
    r.capacity = capacity;
  }
  if (previous) munmap(previous, previousCapacity);
}

}  // namespace

void PixelBuffer::releaseKeptMemory() {
  const auto [data, capacity] = takeReleased(0);
  if (data) munmap(data, capacity);
}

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
  if (m_data) keepReleased(m_data, m_capacity);
  m_data = nullptr;
  m_size = 0;
  m_capacity = 0;
}

bool PixelBuffer::keepsMemoryFor(std::size_t size) const {
  if (size == 0) return true;
  return m_data && fits(m_capacity, size);
}

bool PixelBuffer::resize(std::size_t size) {
  return resize(size, size / 10);
}

bool PixelBuffer::resize(std::size_t size, std::size_t slack) {
  if (keepsMemoryFor(size)) {
    m_size = size;
    return size == 0;
  }
  // Memory another buffer released serves as well as this buffer's own.
  if (const auto [data, capacity] = takeReleased(size); data) {
    clear();
    m_data = static_cast<std::uint8_t*>(data);
    m_size = size;
    m_capacity = capacity;
    return false;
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
