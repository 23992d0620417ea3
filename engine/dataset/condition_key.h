// How one search condition meets the key machinery: a pattern operation is
// matched as text, every other operation compares the condition's value
// buffer with a record along a key of its one field.
#pragma once

#include <cstdint>

#include "engine/dataset/filter_parser.h"
#include "engine/table_files/index_header.h"

namespace engine {

inline bool IsLikeOperation(uint8_t operation) {
  return operation == soLike || operation == soNotLike;
}

// A key of one ascending field: the condition's, or the record id (-1).
inline IndexHeaderType OneFieldKey(int32_t field_no) {
  IndexHeaderType key;
  key.FieldCount = 1;
  key.FieldNumbers = {field_no};
  key.AscendingBits = {1};
  key.CaseInsensitiveBits = {0};
  return key;
}

}  // namespace engine
