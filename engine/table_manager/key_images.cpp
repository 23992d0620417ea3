/*
 * Keeps a compact copy of the compared bytes of the records and edits it in step with record
 * writes. Plan turns the key fields into a list of copy pieces and MakeImage replays that list for
 * one record; Build, Set and Append go through it, so one plan must serve for as long as the
 * images are valid. RemoveMovingLast moves a ready image instead. A write that cannot be mirrored
 * drops the images through Reset, and later writes then do nothing here until Build succeeds
 * again.
 */
#include "engine/table_manager/key_images.h"

#include <algorithm>
#include <cstring>

#include "engine/table_files/key_compare.h"
#include "engine/table_manager/records_page.h"

namespace engine {

void TKeyImages::Reset() {
  valid_ = false;
  count_ = 0;
  pieces_.clear();
  keyed_.clear();
  images_.clear();
  images_.shrink_to_fit();
}

bool TKeyImages::Plan(const std::vector<FieldHeaderType>& fields, const TRecordLayout& layout,
                      const std::vector<const IndexHeaderType*>& indexes) {
  Reset();
  std::vector<bool> keyed(fields.size(), false);
  for (const IndexHeaderType* def : indexes)
    for (int32_t f : def->FieldNumbers)
      if (f >= 0 && static_cast<size_t>(f) < fields.size()) keyed[static_cast<size_t>(f)] = true;
  layout_ = TRecordLayout();
  layout_.FieldOffsets.assign(fields.size(), 0);
  int32_t at = 0;
  for (size_t f = 0; f < fields.size(); ++f) {
    if (!keyed[f]) continue;
    const int32_t bytes = ComparedBytes(fields[f]);
    // A field narrower than its type's value is compared beyond its own
    // bytes: such a table keeps the searches over its records.
    if (bytes > fields[f].FieldSize || f >= layout.FieldOffsets.size()) return false;
    layout_.FieldOffsets[f] = at;
    if (bytes > 0) pieces_.push_back({layout.FieldOffsets[f], at, bytes});
    at += bytes;
  }
  // Offsets pack without gaps: key fields of 4 and 20 compared bytes land at 0 and 4, the record
  // id at 24 and the null flags at 28.
  layout_.DataSize = at;
  pieces_.push_back({layout.DataSize, at, 4});
  layout_.NullOffset = at + 4;
  layout_.NullSize = layout.NullSize;
  pieces_.push_back({layout.NullOffset, layout_.NullOffset, layout.NullSize});
  layout_.RecordSize = layout_.NullOffset + layout_.NullSize;
  // Neighbouring pieces copy as one.
  std::vector<TPiece> merged;
  // Pieces join only when they touch on both sides: {0,0,4} and {4,4,8} become {0,0,12}, while an
  // unkeyed field between them in the record keeps them apart.
  for (const TPiece& p : pieces_) {
    if (!merged.empty() && merged.back().From + merged.back().Size == p.From &&
        merged.back().To + merged.back().Size == p.To)
      merged.back().Size += p.Size;
    else
      merged.push_back(p);
  }
  pieces_ = std::move(merged);
  keyed_ = std::move(keyed);
  return true;
}

bool TKeyImages::Build(const std::vector<FieldHeaderType>& fields, const TRecordLayout& layout,
                       const std::vector<const IndexHeaderType*>& indexes, int32_t record_count,
                       TSlRecordsArray& cache, uint64_t max_bytes) {
  if (!Plan(fields, layout, indexes)) return false;
  max_bytes_ = max_bytes;
  // The product is taken in 64 bits and checked before anything is allocated.
  if (static_cast<uint64_t>(record_count) * static_cast<uint64_t>(layout_.RecordSize) > max_bytes_) return false;
  images_.resize(static_cast<size_t>(record_count) * static_cast<size_t>(layout_.RecordSize));
  cache.ReadRun(0, record_count, [this](int32_t rec_no, const uint8_t* record) {
    MakeImage(record, images_.data() + static_cast<size_t>(rec_no) * static_cast<size_t>(layout_.RecordSize));
  });
  // Set only after the whole run, so an exception from a read leaves the images marked not valid.
  count_ = record_count;
  valid_ = true;
  return true;
}

bool TKeyImages::Covers(const IndexHeaderType& def, int32_t field_count) const {
  for (int32_t i = 0; i < field_count && i < def.FieldCount; ++i) {
    const int32_t f = def.FieldNumbers[static_cast<size_t>(i)];
    // A negative field number names no field and needs no place, so it does not count against
    // coverage.
    if (f >= 0 && (static_cast<size_t>(f) >= keyed_.size() || !keyed_[static_cast<size_t>(f)])) return false;
  }
  return true;
}

void TKeyImages::MakeImage(const uint8_t* record, uint8_t* image) const {
  for (const TPiece& p : pieces_) std::memcpy(image + p.To, record + p.From, static_cast<size_t>(p.Size));
}

void TKeyImages::Set(int32_t rec_no, const uint8_t* record) {
  if (!valid_) return;
  if (rec_no < 0 || rec_no >= count_) return Reset();
  MakeImage(record, images_.data() + static_cast<size_t>(rec_no) * static_cast<size_t>(layout_.RecordSize));
}

void TKeyImages::Append(const uint8_t* record) {
  if (!valid_) return;
  const size_t size = static_cast<size_t>(layout_.RecordSize);
  // The limit given to Build also holds for growth: the append that would pass it frees the
  // images.
  if ((static_cast<uint64_t>(count_) + 1) * size > max_bytes_) return Reset();
  images_.resize(images_.size() + size);
  ++count_;
  MakeImage(record, images_.data() + (static_cast<size_t>(count_) - 1) * size);
}

void TKeyImages::RemoveMovingLast(int32_t rec_no) {
  if (!valid_) return;
  if (rec_no < 0 || rec_no >= count_) return Reset();
  const size_t size = static_cast<size_t>(layout_.RecordSize);
  // Mirrors the delete of the record file: with 5 images and rec_no 1, image 4 is copied over
  // image 1 and the count becomes 4.
  if (rec_no != count_ - 1)
    std::memcpy(images_.data() + static_cast<size_t>(rec_no) * size,
                images_.data() + (static_cast<size_t>(count_) - 1) * size, size);
  --count_;
  images_.resize(static_cast<size_t>(count_) * size);
}

}  // namespace engine
