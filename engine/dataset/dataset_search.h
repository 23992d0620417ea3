// A dataset's searches: FindFirst and the other searches over its visible
// list, Locate's and Lookup's search by key values, and the choice of an
// index for one condition.
//
// FindFirst, FindLast, FindNext, FindPrior: the Filter text applied as a
// search condition through a parser of its own, so a filter in force and a
// search on the same text never share a parse. A text value matches whole
// unless the text ends in '*' (before the closing quote). The records found
// are collected once into the find list, in the order of the visible list;
// a write through the dataset or a rebuild of the list marks it stale, and
// the next search collects it anew and keeps its place within it.
//
// Search by key values: one condition per key field; candidates come from
// a run of equal keys when every condition is a whole-value equality on the
// leading fields of an ascending index (text and integer fields only, whose
// index order is the conditions' order), else from the most selective
// condition (through an index when one serves). The other conditions and
// the record's visibility are checked on each, and the candidate that comes
// first in the visible list is chosen.
//
// Keys are compared in the field's type: a typed key is stored as it is
// (double bits, milliseconds of a date), a text key is parsed as a filter
// value would be, and a key for a text field is its text.
//
// OnFilterRecord is asked for every record a search would move to: the
// cursor cannot rest on a record it rejects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset/dataset_filter.h"
#include "engine/dataset/dataset_view.h"
#include "engine/dataset/filter_parser.h"
#include "engine/dataset/find_list.h"
#include "platform/base/variant.h"

namespace engine {

class TDatasetSearch {
 public:
  // view: the table, the visible list and the condition services; filter:
  // OnFilterRecord's verdict on a candidate.
  TDatasetSearch(TDatasetView& view, TDatasetFilter& filter)
      : view_(view), filter_(filter), find_parser_(view) {}

  // The visible list changed or may have: physical record numbers may have
  // moved.
  void MarkFindListStale() { find_list_.MarkStale(); }
  // The table closed: the parse holds its field numbers and layout.
  void Reset() {
    find_parser_.SetExpression("");
    find_list_.MarkStale();
  }

  // The next (or prior) record the text selects, as a position in the
  // visible list, or -1. Restart starts from the first (or last) record.
  int32_t Find(const std::string& text, TFilterOptions options, bool restart, bool go_forward);

  // The physical record found, or -1; -1 also for a Null key value.
  int32_t PrepareAndLocate(const std::string& key_fields, const base::Variant& key_values,
                           uint8_t operation, TFilterOptions options);
  int32_t FindFirstMatch(std::vector<TSearchOperation>& conditions, TFilterOptions options);

  // An index whose first field is the condition's, ascending, and for a
  // text field of the options' case mode; -1 when none serves.
  int32_t IndexForCondition(const TSearchOperation& condition, TFilterOptions options);
  // Mode 0 lists the physical records satisfying the condition (index order
  // when an index serves, else physical order); mode 1 only counts when an
  // index serves.
  void GetMatchedRecordsArray(const TSearchOperation& condition, TFilterOptions options,
                              int32_t& count, std::vector<int32_t>& records, uint8_t mode);
  // Sets the flag of every physical record below bits.Count() satisfying
  // the condition.
  void MarkMatchedRecords(const TSearchOperation& condition, TFilterOptions options,
                          TBitsArray& bits);

 private:
  void CollectFindList();
  bool IsExactKeyField(int32_t field_no) const;
  bool KeyIndexCandidates(const std::vector<TSearchOperation>& conditions, TFilterOptions options,
                          std::vector<int32_t>& kept);
  size_t DrivingCondition(const std::vector<TSearchOperation>& conditions, TFilterOptions options);
  int32_t FirstInViewOrder(const std::vector<int32_t>& kept);

  TDatasetView& view_;
  TDatasetFilter& filter_;
  TSearchParser find_parser_;
  TFindList find_list_;
};

}  // namespace engine
