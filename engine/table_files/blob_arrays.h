// The in-memory BLOB map arrays: the headers of a table's BLOB values with
// the block runs of each, and plain lists of block runs.
//
// BlobHeaderType (32 bytes, also its layout in the map image):
//   0   4  PartCount       Int32, block runs of the value (<= 0: no value)
//   4   4  PartListOffset  Int32, offset of the run list in the map image
//   8   4  StoredSize      Int32, bytes as stored
//   12  4  ValueSize       Int32, bytes as written by the caller
//   16  16 Crc             String[15], the value's CRC string
// BlobPartType (8 bytes): FirstBlock Int32, BlockCount Int32.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/table_files/growth_rule.h"

namespace engine {

#pragma pack(push, 1)
struct BlobHeaderType {
  int32_t PartCount = 0;
  int32_t PartListOffset = 0;
  int32_t StoredSize = 0;
  int32_t ValueSize = 0;
  uint8_t Crc[16] = {};
};
struct BlobPartType {
  int32_t FirstBlock = 0;
  int32_t BlockCount = 0;
};
#pragma pack(pop)
static_assert(sizeof(BlobHeaderType) == 32 && sizeof(BlobPartType) == 8);

class TSlBLOBPartsArray {
 public:
  explicit TSlBLOBPartsArray(int32_t count = 0);
  int32_t Count() const { return rule_.Count; }
  void SetCount(int32_t n);
  BlobPartType& operator[](int32_t i) { return parts_[static_cast<size_t>(i)]; }
  const BlobPartType& operator[](int32_t i) const { return parts_[static_cast<size_t>(i)]; }
  void Delete(int32_t index);
  void AddParts(const BlobPartType* parts, int32_t part_count);

 private:
  TGrowthRule rule_;
  std::vector<BlobPartType> parts_;
};

class TSlBLOBHeadersArray {
 public:
  explicit TSlBLOBHeadersArray(int32_t count = 0);
  int32_t Count() const { return rule_.Count; }
  // Slots coming into use by a reallocation start empty; cut slots lose
  // their part lists.
  void SetCount(int32_t n);
  BlobHeaderType& Header(int32_t i) { return headers_[static_cast<size_t>(i)]; }
  std::vector<BlobPartType>& PartList(int32_t i) { return part_lists_[static_cast<size_t>(i)]; }
  void ClearItem(int32_t index);

  int32_t NextBlock = 0;  // first block past the end of the BLOB data file

 private:
  TGrowthRule rule_;
  std::vector<BlobHeaderType> headers_;
  std::vector<std::vector<BlobPartType>> part_lists_;
};

}  // namespace engine
