// The one key comparison of the engine: two record images (stored records,
// a record being placed, or key buffers laid out like records) over the
// first key fields of an index.
//
// Per key field, in index order, the first that differs decides:
//   record id (field number -1)  unsigned 32-bit, always ascending
//   nulls                        both null equal; a null sorts before a value
//   ftString                     locale collation of the 8-bit texts
//   ftWideString                 UTF-16 code units (A-Z folded when ignoring case)
//   ftSmallint/Integer/Largeint  signed; ftWord unsigned
//   ftBoolean                    False before True
//   ftFloat, ftCurrency          by value; NaN before every number, NaN = NaN
//   ftDate                       day numbers (below 1 taken as 1)
//   ftTime                       milliseconds since midnight
//   ftDateTime                   milliseconds rounded half to even, in time order
//   other types                  equal
// The order of a field is reversed when it descends (its bit clear, or the
// index's Descending flag); never for the record id.
//
// Date-times: exact mode calls two values equal only when their whole
// milliseconds are; tolerant mode also when they lie less than 1e-8 days
// apart. Both modes order non-equal values in time order, also before
// 1899-12-30, so a search in exact mode finds keys in an index sorted
// tolerantly.
//
// PartialKey: text key fields compare only as far as a's text reaches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/table_files/index_header.h"
#include "engine/table_files/table_format.h"

namespace engine {

struct TKeyOptions {
  bool ExactDates = false;
  bool IgnoreCase = false;
  bool PartialKey = false;
};

// The bytes of a field's value the comparison reads, from the field's
// offset: 0 for the types it calls equal.
int32_t ComparedBytes(const FieldHeaderType& field);

// -1, 0 or +1: a (the probe) against b (the stored record).
int32_t CompareIndexKeys(const uint8_t* a, const uint8_t* b, const IndexHeaderType& index,
                         int32_t field_count, const TRecordLayout& layout,
                         const std::vector<FieldHeaderType>& fields, TKeyOptions options = {});

// A binary search over n entries in key order: the position of an entry
// equal to the key (any one of a run of equal entries), else the number of
// entries that sort before the key. compare_at(i) is the key against entry
// i: -1, 0 or +1.
template <typename Compare>
int32_t SearchKeyOrder(int32_t n, Compare compare_at) {
  int32_t lo = 0, hi = n;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = compare_at(mid);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace engine
