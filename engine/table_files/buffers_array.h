// Owned memory blocks with their sizes: the queued data of a write log.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/table_files/growth_rule.h"

namespace engine {

class TSlBuffersArray {
 public:
  explicit TSlBuffersArray(int32_t count = 0);
  int32_t Count() const { return rule_.Count; }
  int64_t TotalSize() const { return total_size_; }
  // Only 0 is meaningful to callers: frees every block.
  void SetCount(int32_t n);
  // Appends a copy of size bytes; answers its index.
  int32_t Add(const void* buffer, int32_t size);
  // Appends a block the array owns from now on; answers its index.
  int32_t Add(std::unique_ptr<uint8_t[]> buffer, int32_t size);
  uint8_t* Buffer(int32_t i) const { return buffers_[static_cast<size_t>(i)].get(); }
  int32_t Size(int32_t i) const { return sizes_[static_cast<size_t>(i)]; }

 private:
  TGrowthRule rule_;
  std::vector<std::unique_ptr<uint8_t[]>> buffers_;
  std::vector<int32_t> sizes_;
  int64_t total_size_ = 0;
};

}  // namespace engine
