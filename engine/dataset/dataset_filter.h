// A dataset's filter: the Filter text parsed into a condition list of its
// own, the flags of the records it selects, and OnFilterRecord's verdict on
// one record.
//
// The filter is active while Filtered is set and the text is not blank. The
// text is parsed again whenever it differs from the one last parsed, so a
// changed Filter counts from the next rebuild of the visible list; turning
// Filtered on hands FilterOptions to the parser and drops the old parse,
// since partial comparison is decided while parsing.
//
// OnFilterRecord takes no part in the flags: it is asked for a fetched
// record (RecordFilter) and for a search candidate (AcceptedByEvent), so
// RecordCount includes the records it rejects while the cursor never rests
// on one.
//
// With BDELikeFilter set, FindFirst and the other searches apply the text
// only while the dataset is Filtered; else they move to the first, last,
// next or prior record, as they do for an empty text.
#pragma once

#include <cstdint>

#include "engine/dataset/dataset_view.h"
#include "engine/dataset/filter_parser.h"
#include "platform/data/dataset.h"

namespace engine {

class TDatasetFilter {
 public:
  // dataset: its Filter text, Filtered, FilterOptions and OnFilterRecord;
  // view: the condition services the parser needs and the record shown as
  // the current one while OnFilterRecord runs.
  TDatasetFilter(data::TDataSet& dataset, TDatasetView& view)
      : dataset_(dataset), view_(view), parser_(view) {}

  bool BDELikeFilter() const { return bde_like_filter_; }
  void SetBDELikeFilter(bool value) { bde_like_filter_ = value; }

  bool IsActive() const;
  // Filtered was just switched on: the options from FilterOptions, the old
  // parse dropped.
  void SwitchedOn();
  // The flags of the records the text selects (r set: physical record r);
  // nullptr when the filter is not active. A syntax error raises.
  const TBitsArray* Selection();
  // The text's test of one record image; true when the filter is not
  // active.
  bool Matches(const uint8_t* record);
  // OnFilterRecord's verdict on a record image, read from a copy.
  bool AcceptedByEvent(const uint8_t* record);
  // OnFilterRecord's verdict on a fetched record buffer, read in place.
  bool RecordFilter(uint8_t* buffer);
  // The table closed: the parse holds its field numbers and layout.
  void Reset() { parser_.SetExpression(""); }

 private:
  bool AskEvent() const { return dataset_.Filtered() && dataset_.OnFilterRecord != nullptr; }
  void ParseText();

  data::TDataSet& dataset_;
  TDatasetView& view_;
  TSearchParser parser_;
  bool bde_like_filter_ = false;
};

}  // namespace engine
