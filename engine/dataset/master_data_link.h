// The link of a detail dataset to its master: it watches the master
// through the detail's MasterSource and calls the detail's handlers when
// the master's current record or the link's state changes.
//
//   link goes active, names fields   OnMasterChange
//   link goes inactive, or no fields OnMasterDisable
//   master scrolls, changes a record OnMasterChange (a change of one field
//     or a single master field     that is not a master field is ignored)
//   master about to move             the detail posts or cancels its edit
//
// The handlers run only while the detail is active. Fields holds the
// master's field objects; it is emptied whenever the link goes inactive, so
// it never outlives the master's fields.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/data/data_source.h"

namespace data {
class TDataSet;
class TField;
}  // namespace data

namespace engine {

class TSoloMasterDataLink : public data::TDataLink {
 public:
  explicit TSoloMasterDataLink(data::TDataSet& detail) : detail_(detail) {}

  // The master's field names, separated by ';' or ','.
  const std::string& FieldNames() const { return field_names_; }
  // A changed list is looked up on the master at once; an unknown name
  // raises the master's "Field 'X' not found".
  void SetFieldNames(const std::string& names);
  const std::vector<data::TField*>& Fields() const { return fields_; }

  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(data::TField* field) override;
  void CheckBrowseMode() override;

 private:
  data::TDataSet& detail_;
  std::string field_names_;
  std::vector<data::TField*> fields_;
};

}  // namespace engine
