// What a dataset's filter, searches and master-detail link need of it: the
// condition services of its table (TSearchHost and the key services below),
// its current index, its visible list, and a record shown as the current
// one while an event reads its fields. The dataset implements it; its parts
// see no more of it than this.
//
// The parts never take the session lock: each call reaches them through a
// dataset method, or a handler of the dataset, that holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/filter_parser.h"
#include "engine/table_files/int_arrays.h"
#include "platform/base/variant.h"

namespace data {
class TField;
}  // namespace data

namespace engine {

class TSoloDataManager;

class TDatasetView : public TSearchHost {
 public:
  // The open table's manager; nullptr while the table is closed.
  virtual TSoloDataManager* DMHandle() const = 0;

  // --- the visible list ---
  // Rebuilds the list when the table changed since it was built.
  virtual void CheckVisibleList() = 0;
  // Physical record numbers in the order of the current index, as last
  // built; Count() is the visible count.
  virtual const TSlIntArray& VisibleRecords() const = 0;
  // Position 0.. in the list, checked first; -1 outside it.
  virtual int32_t VisibleRecNo(int32_t position) = 0;
  // The position of a physical record in the list, or -1.
  virtual int32_t FindViewPosition(int32_t phys_rec_no) = 0;
  // A master link or a filter restricts the list.
  virtual bool IsViewRestricted() = 0;
  // The master link's and the filter's test of one record image; with the
  // event also OnFilterRecord.
  virtual bool IsRecordVisible(const uint8_t* record, bool check_on_filter_record) = 0;

  // --- the table and its current index ---
  virtual bool TableOpened() const = 0;
  // 0 while no index is current.
  virtual int32_t CurrentIndexFieldCount() const = 0;
  // The dataset field of key field i of the current index (nullptr for a
  // hidden record id); raises for i out of range or a key field the dataset
  // does not show.
  virtual data::TField* GetIndexField(int32_t i) = 0;

  // --- indexes and keys ---
  // The index whose leading fields are these names (letter case ignored);
  // an all-text key must match case_sensitive; -1 when none.
  virtual int32_t FindIndexForFields(const std::string& field_names, const std::string& desc_fields,
                                     bool case_sensitive) = 0;
  // The position in an index's array of the first (or last) entry equal to
  // key on its first field_count fields; -1 for none when exact.
  virtual int32_t FindKeyPosition(const uint8_t* key, int32_t index_no, int32_t field_count,
                                  bool last, bool exact) = 0;

  // --- condition values ---
  // ftString or ftWideString; false for the record id.
  virtual bool IsTextField(int32_t field_no) const = 0;
  // A key that is not text, stored in its field's own type.
  virtual void PrepareKeyBuffer(int32_t field_no, const base::Variant& key,
                                std::vector<uint8_t>& value_buffer) = 0;
  virtual bool IsFieldNull(int32_t rec_no, int32_t field_no) = 0;

  // --- a record as the current one ---
  // The fields read a copy of the record (in the filter state) while fn
  // runs; the cursor and the current buffer stay as they are.
  virtual void WithRecordAsCurrent(const uint8_t* record, const std::function<void()>& fn) = 0;
  // The same over a whole record buffer, read in place.
  virtual void WithBufferAsCurrent(uint8_t* buffer, const std::function<void()>& fn) = 0;
};

}  // namespace engine
