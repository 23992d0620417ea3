// The in-memory definition of one index, also its stored form in ".idx":
//   IndexName          String[255] (String[20] for versions up to 4.499)
//   FieldCount         Int32 k
//   FieldNumbers       k x Int32 (-1 = the record id)
//   AscendingBits      (k + 7) / 8 bytes, bit i set = key field i ascends
//   CaseInsensitiveBits(k + 7) / 8 bytes
//   CaseInsensitive    1 byte
//   Descending         1 byte
//   Options            1 byte (read only for versions above 2.199)
// Names beginning with "@" are automatic, "$" temporary (never stored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table_files/field_types.h"

namespace engine {

struct IndexHeaderType {
  std::string IndexName;
  int32_t FieldCount = 0;
  std::vector<int32_t> FieldNumbers;
  std::vector<uint8_t> AscendingBits;
  std::vector<uint8_t> CaseInsensitiveBits;
  uint8_t CaseInsensitive = 0;
  uint8_t Descending = 0;
  TIndexOptions Options = 0;

  bool Temporary() const { return !IndexName.empty() && IndexName[0] == '$'; }
  bool Automatic() const { return !IndexName.empty() && IndexName[0] == '@'; }
  bool Ascending(int32_t i) const { return (AscendingBits[i / 8] >> (i % 8)) & 1; }
  bool CaseInsensitiveField(int32_t i) const {
    return (CaseInsensitiveBits[i / 8] >> (i % 8)) & 1;
  }
};

}  // namespace engine
