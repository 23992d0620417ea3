// A dataset's share in a master-detail link: while it is the detail of a
// master, it shows only the records whose leading key fields of its current
// index equal the master's linking fields, and a new record starts with the
// master's values in those key fields.
//
// The condition is a list of typed conditions, one per master field, joined
// by "and": key field i of the current index = master field i, or key field
// i is null when the master field is null or empty. Each value buffer is
// prepared from the master field's value, never through condition text, so
// no master value can change what the condition tests, and numbers and
// dates compare by their stored bits whatever the locale. Text values
// compare whole and with their letter case. A master text that does not
// convert to the key field's type (a date key, a text master) selects no
// record.
//
// The link is usable while it is active, names at least one field, the
// current index has at least as many key fields, and each pair of fields
// has the same type or both or neither are numeric. An unusable link
// restricts nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/dataset/dataset_view.h"
#include "engine/dataset/filter_parser.h"
#include "engine/dataset/master_data_link.h"
#include "engine/table_files/int_arrays.h"

namespace engine {

class TMasterDetail {
 public:
  // detail: the dataset the link watches the master for; view: its table,
  // current index and condition services; master_changed and
  // master_disabled: the detail's reactions when the master's record
  // changed and when the link went inactive.
  TMasterDetail(data::TDataSet& detail, TDatasetView& view, std::function<void()> master_changed,
                std::function<void()> master_disabled);

  data::TDataSource* MasterSource() const { return link_.DataSource(); }
  // Raises "TSoloDataSet.SetDataSource - Invalid DataSource" for a source
  // that leads back to the detail.
  void SetMasterSource(data::TDataSource* source);
  const std::string& MasterFields() const { return link_.FieldNames(); }
  void SetMasterFields(const std::string& names) { link_.SetFieldNames(names); }

  // Active with at least one master field.
  bool HasMasterFields() const { return link_.Active() && !link_.Fields().empty(); }
  bool IsMasterLinkUsable();
  // The condition built anew from the master's current values and
  // evaluated: one flag per physical record. nullptr when the link is not
  // usable.
  const TBitsArray* Selection();
  // The condition last built, for one record image.
  bool Matches(const uint8_t* record);
  // A new detail record takes the master's values in its key fields.
  void CopyMasterValues();
  // The detail opened another index: the master's record is read again
  // (when it browses), which builds the condition anew.
  void IndexChanged();
  // The table closed: the conditions hold its field numbers and layout.
  void Reset() {
    parser_.SetConditions({});
    matches_nothing_ = false;
  }

 private:
  void BuildCondition();

  data::TDataSet& detail_;
  TDatasetView& view_;
  TSoloMasterDataLink link_;
  TSearchParser parser_;
  bool matches_nothing_ = false;
  TBitsArray nothing_;
};

}  // namespace engine
