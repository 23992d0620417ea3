/*
 * Keeps BLOB block runs and headers in vectors sized to a growth rule's capacity, while the rule's
 * Count tells how many slots are in use. Headers and their run lists sit in two parallel vectors
 * that are always resized together.
 */
#include "engine/table_files/blob_arrays.h"

namespace engine {

TSlBLOBPartsArray::TSlBLOBPartsArray(int32_t count) : rule_(1, 1, 1) { SetCount(count); }

void TSlBLOBPartsArray::SetCount(int32_t n) {
  if (n <= 0) rule_ = TGrowthRule(1, 1, 1);
  parts_.resize(static_cast<size_t>(rule_.Apply(n)));
}

void TSlBLOBPartsArray::Delete(int32_t index) {
  parts_.erase(parts_.begin() + index);
  // Keeps the vector at its capacity, so only Count falls: deleting one of 3 runs in 10 slots
  // leaves 2 in 10.
  parts_.emplace_back();
  --rule_.Count;
}

void TSlBLOBPartsArray::AddParts(const BlobPartType* parts, int32_t part_count) {
  if (part_count <= 0) return;
  // parts must not point into this array, because SetCount may move its storage.
  const int32_t old = Count();
  SetCount(old + part_count);
  for (int32_t i = 0; i < part_count; ++i) parts_[static_cast<size_t>(old + i)] = parts[i];
}

TSlBLOBHeadersArray::TSlBLOBHeadersArray(int32_t count) : rule_(1000, 1000, 10000) {
  SetCount(count);
}

void TSlBLOBHeadersArray::SetCount(int32_t n) {
  if (n <= 0) rule_ = TGrowthRule(1000, 1000, 10000);
  const size_t old_count = static_cast<size_t>(rule_.Count);
  const size_t old_capacity = headers_.size();
  const size_t cap = static_cast<size_t>(rule_.Apply(n));
  headers_.resize(cap);
  part_lists_.resize(cap);
  if (cap > old_capacity)
    for (size_t i = old_count; i < cap; ++i) {
      headers_[i].PartCount = 0;
      headers_[i].StoredSize = 0;
      part_lists_[i].clear();
    }
}

void TSlBLOBHeadersArray::ClearItem(int32_t index) {
  BlobHeaderType& h = Header(index);
  h.PartCount = 0;
  h.StoredSize = 0;
  h.ValueSize = 0;
  PartList(index).clear();
}

}  // namespace engine
