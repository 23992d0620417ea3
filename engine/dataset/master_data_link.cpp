/*
 * Turns the master's events into calls of the detail's two handlers. ActiveChanged rebuilds the
 * field list, and RecordChanged relies on that list to tell linking fields from the rest.
 */
#include "engine/dataset/master_data_link.h"

#include <algorithm>

#include "platform/data/dataset.h"

namespace engine {

void TSoloMasterDataLink::SetFieldNames(const std::string& names) {
  if (names == field_names_) return;
  field_names_ = names;
  ActiveChanged();
}

void TSoloMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active()) {
    // Names are resolved into a local list, so a name that raises halfway leaves fields_ empty,
    // not half filled.
    std::vector<data::TField*> found;
    for (const std::string& name : data::SplitNames(field_names_)) found.push_back(&DataSet()->FieldByName(name));
    fields_ = std::move(found);
  }
  if (!detail_.Active()) return;
  if (Active() && !fields_.empty()) {
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TSoloMasterDataLink::RecordChanged(data::TField* field) {
  if (DataSource() != nullptr && DataSource()->State() == data::dsSetKey) return;
  if (!detail_.Active() || fields_.empty()) return;
  // A null field means the whole record changed, so it passes.
  if (field != nullptr && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  if (OnMasterChange) OnMasterChange();
}

void TSoloMasterDataLink::CheckBrowseMode() {
  if (detail_.Active()) detail_.CheckBrowseMode();
}

}  // namespace engine
