#include "imaging/picture_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

#include "platform/base/exception.h"

namespace imaging {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapChecked = true;
#else
constexpr bool kHeapChecked = false;
#endif
#else
constexpr bool kHeapChecked = false;
#endif

constexpr size_t kHugePage = size_t{2} << 20;
// From here on a mapping wastes at most a fifth of a block on rounding.
constexpr int64_t kMappedFrom = int64_t{8} << 20;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// A mapping of `bytes` (a multiple of kHugePage) starting on a kHugePage
// boundary: one more huge page is mapped, and the slack on both sides is
// given back.
uint8_t* MapAligned(size_t bytes) {
  const size_t mapped = bytes + kHugePage;
  void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(base);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(base, aligned - start);
  const uintptr_t end = start + mapped;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  auto* data = reinterpret_cast<uint8_t*>(aligned);
  madvise(data, bytes, MADV_HUGEPAGE);  // advice only: small pages work as well
  return data;
}

}  // namespace

TPictureMemory::TPictureMemory(int64_t bytes) {
  if (!kHeapChecked && bytes >= kMappedFrom) {
    const size_t rounded = RoundUp(static_cast<size_t>(bytes), kHugePage);
    data_ = MapAligned(rounded);
    if (data_ == nullptr) throw base::EOutOfResources();
    mapped_bytes_ = rounded;
    return;
  }
  data_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (data_ == nullptr) throw base::EOutOfResources();
}

TPictureMemory::TPictureMemory(TPictureMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      mapped_bytes_(std::exchange(other.mapped_bytes_, 0)) {}

TPictureMemory& TPictureMemory::operator=(TPictureMemory&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    mapped_bytes_ = std::exchange(other.mapped_bytes_, 0);
  }
  return *this;
}

void TPictureMemory::reset() {
  if (data_ == nullptr) return;
  if (mapped_bytes_ != 0)
    munmap(data_, mapped_bytes_);
  else
    std::free(data_);
  data_ = nullptr;
  mapped_bytes_ = 0;
}

}  // namespace imaging
