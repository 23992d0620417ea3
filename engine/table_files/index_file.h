// The ".idx" file:
//   0   4   ChangeCounter  Int32, the table's stamp when written
//   4   4   IndexCount     Int32, stored definitions that follow
//   8   8   Version        Double, the table's version
//   16  ... IndexCount definitions (layout in index_header.h), temporary
//           "$" indexes left out
//   ... only when the table has records: per definition, in order,
//           RecordCount Int32 physical record numbers in key order
// An ".idx" whose stamp differs from the table's is never trusted: its
// indexes are rebuilt.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/table_files/index_header.h"
#include "engine/table_files/int_arrays.h"

namespace engine {

constexpr int32_t kIndexFileHeaderSize = 16;

struct TIndexFileContent {
  int32_t ChangeCounter = 0;
  int32_t IndexCount = 0;
  double Version = 0;
  std::vector<std::unique_ptr<IndexHeaderType>> Definitions;
  int32_t AutomaticRead = 0;  // definitions read whose names begin with "@"
  bool Valid = false;
  size_t ArraysOffset = 0;  // where the record-number arrays begin
};

// Parses the header and definitions; a short piece, an empty name or a
// field count outside 1 .. 10 * (field_count + 1)^2 makes it not valid.
TIndexFileContent ParseIndexFile(const std::vector<uint8_t>& bytes, double table_version,
                                 int32_t table_field_count);

// The whole file image. arrays: one per stored definition, in order, or
// empty for a table without records.
std::vector<uint8_t> IndexFileImage(int32_t change_counter, double version,
                                    const std::vector<const IndexHeaderType*>& definitions,
                                    const std::vector<const TSlIntArray*>& arrays,
                                    int32_t record_count);

}  // namespace engine
