// A plain key comparison of two record images over an index's key fields:
// the record id, integers, floating values, dates and times by value,
// strings as bytes (ASCII case ignored for case-insensitive keys), nulls
// first, each field ascending or descending as the index says. The engine's
// locale-aware comparison takes its place through TSoloDataManager's
// CompareKeys.
#pragma once

#include <cstdint>

#include "engine/index_header.h"

namespace engine {

class TSoloDataManager;

int CompareRecordKeysBasic(const TSoloDataManager& m, const IndexHeaderType& index,
                           const uint8_t* a, const uint8_t* b);

}  // namespace engine
