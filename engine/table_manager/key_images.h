// Key images of a table's records: per record, in physical order, a
// compact copy of the bytes the indexes compare (the key fields of every
// index, the record id and the null flags), laid out so that
// CompareIndexKeys over Layout() gives for two images exactly what it gives
// for the two records they were made from.
//
// Image layout, for key fields k1 .. kn in field-number order:
//
//   offset            size            meaning
//   0                 bytes(k1)       field k1 as stored in the record
//   ...
//   D                 4               record id
//   D + 4             N               the record's null flags
//
// where bytes(k) is the count of bytes the comparison reads of field k
// (ComparedBytes) and N is the record layout's NullSize. The fields of no
// index have no place; Layout() gives them offset 0, never read.
//
// Binary searches over an index read the images instead of the record page
// cache: in a table too large for the cache's large pages every step of a
// search would otherwise read a record from the file.
//
// The images are kept by the table manager under its lock: built whole
// from the records, then kept in step by each record write, or dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/table_files/index_header.h"
#include "engine/table_files/table_format.h"

namespace engine {

class TSlRecordsArray;

class TKeyImages {
 public:
  bool Valid() const { return valid_; }
  void Reset();

  // The image layout for the key fields of indexes; false when a key
  // field is narrower than the bytes its type compares.
  bool Plan(const std::vector<FieldHeaderType>& fields, const TRecordLayout& layout,
            const std::vector<const IndexHeaderType*>& indexes);
  // Plan, then the images of the table's record_count records, read in
  // runs from cache; false (and not valid) when they would take more than
  // max_bytes.
  bool Build(const std::vector<FieldHeaderType>& fields, const TRecordLayout& layout,
             const std::vector<const IndexHeaderType*>& indexes, int32_t record_count,
             TSlRecordsArray& cache, uint64_t max_bytes);

  const TRecordLayout& Layout() const { return layout_; }
  int32_t ImageSize() const { return layout_.RecordSize; }
  int32_t Count() const { return count_; }
  const uint8_t* At(int32_t rec_no) const {
    return images_.data() + static_cast<size_t>(rec_no) * static_cast<size_t>(layout_.RecordSize);
  }
  // Whether the first field_count fields of def have their place.
  bool Covers(const IndexHeaderType& def, int32_t field_count) const;
  // The image of a record image (a stored record or a key buffer).
  void MakeImage(const uint8_t* record, uint8_t* image) const;

  // The record writes, after the table manager placed them in its indexes.
  void Set(int32_t rec_no, const uint8_t* record);
  void Append(const uint8_t* record);
  // The last record moved into rec_no (rec_no itself when it was the last).
  void RemoveMovingLast(int32_t rec_no);

 private:
  struct TPiece {
    int32_t From, To, Size;
  };

  bool valid_ = false;
  int32_t count_ = 0;
  uint64_t max_bytes_ = 0;
  TRecordLayout layout_;
  std::vector<bool> keyed_;
  std::vector<TPiece> pieces_;  // the copied bytes, record offset to image offset
  std::vector<uint8_t> images_;
};

}  // namespace engine
