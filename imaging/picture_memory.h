// TPictureMemory: the zero-filled pixel memory of one picture.
//
// Large blocks come straight from the kernel as a private mapping aligned to
// 2 MiB and marked for transparent huge pages: its pages arrive zeroed, so
// nothing is written twice, and a decoder's first pass over a large picture
// faults them in 2 MiB at a time instead of 4 KiB at a time. Small blocks,
// and every block in sanitizer builds (whose checks watch the heap), come
// from calloc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

class TPictureMemory {
 public:
  TPictureMemory() = default;
  // Raises EOutOfResources when the memory cannot be had. bytes > 0.
  explicit TPictureMemory(int64_t bytes);
  ~TPictureMemory() { reset(); }
  TPictureMemory(TPictureMemory&& other) noexcept;
  TPictureMemory& operator=(TPictureMemory&& other) noexcept;
  TPictureMemory(const TPictureMemory&) = delete;
  TPictureMemory& operator=(const TPictureMemory&) = delete;

  uint8_t* get() const { return data_; }
  void reset();

 private:
  uint8_t* data_ = nullptr;
  size_t mapped_bytes_ = 0;  // 0: the block is calloc's
};

}  // namespace imaging
