/*
 * Owns a list of memory blocks, with their sizes in a parallel vector and a running byte total,
 * and hands out indexes that stay valid until the list is emptied.
 */
#include "engine/table_files/buffers_array.h"

#include <cstring>

namespace engine {

TSlBuffersArray::TSlBuffersArray(int32_t count) : rule_(1000, 100, 10000) { SetCount(count); }

void TSlBuffersArray::SetCount(int32_t n) {
  if (n <= 0) {
    rule_ = TGrowthRule(10, 10, 10000);
    buffers_.clear();
    sizes_.clear();
    total_size_ = 0;
    return;
  }
  const size_t cap = static_cast<size_t>(rule_.Apply(n));
  // Growing moves only the owning pointers, so addresses from Buffer() stay valid.
  buffers_.resize(cap);
  sizes_.resize(cap, 0);
}

int32_t TSlBuffersArray::Add(std::unique_ptr<uint8_t[]> buffer, int32_t size) {
  const int32_t index = Count();
  SetCount(index + 1);
  buffers_[static_cast<size_t>(index)] = std::move(buffer);
  sizes_[static_cast<size_t>(index)] = size;
  total_size_ += size;
  return index;
}

int32_t TSlBuffersArray::Add(const void* buffer, int32_t size) {
  // A size of 0 still yields a block and takes up an index.
  auto copy = std::make_unique<uint8_t[]>(static_cast<size_t>(size > 0 ? size : 0));
  if (size > 0) std::memcpy(copy.get(), buffer, static_cast<size_t>(size));
  return Add(std::move(copy), size);
}

}  // namespace engine
