// The dataset's searches: Locate, Lookup and FindFirst with the others
// (the search part finds the record; the dataset holds the session lock and
// moves its cursor).
//
// Locate options become filter options: case-insensitive gives
// foCaseInsensitive, the absence of partial key gives foNoPartialCompare.
// Lookup compares whole values, case-sensitively.
#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "platform/data/defs.h"

namespace engine {

namespace {

TFilterOptions FromLocateOptions(data::TLocateOptions options) {
  TFilterOptions o = 0;
  if (options & data::loCaseInsensitive) o |= foCaseInsensitive;
  if ((options & data::loPartialKey) == 0) o |= foNoPartialCompare;
  return o;
}

}  // namespace

bool TSoloDataset::Locate(const std::string& key_fields, const base::Variant& key_values,
                          data::TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  TDatasetLock l(*this);
  const int32_t r =
      search_.PrepareAndLocate(key_fields, key_values, soEqual, FromLocateOptions(options));
  if (r < 0) return false;
  SetTablePositionByPhysRecNo(r);
  Resync(true);
  if (AfterScroll) AfterScroll(*this);
  return true;
}

// The values are read from a copy of the record.
base::Variant TSoloDataset::Lookup(const std::string& key_fields, const base::Variant& key_values,
                                   const std::string& result_fields) {
  CheckActive();
  CheckBrowseMode();
  TDatasetLock l(*this);
  const int32_t r = search_.PrepareAndLocate(key_fields, key_values, soEqual, foNoPartialCompare);
  if (r < 0) return base::Variant::Null();
  std::vector<std::string> names;
  data::SplitNames(result_fields, names);
  std::vector<base::Variant> values;
  WithRecordAsCurrent(dm_->Records().GetRecordPtr(r), [&] {
    for (const std::string& name : names) values.push_back(FieldByName(name).Value());
  });
  if (values.size() == 1) return values[0];
  return base::Variant::Array(std::move(values));
}

int32_t TSoloDataset::PrepareAndLocate(const std::string& key_fields, const base::Variant& key_values,
                                       uint8_t operation, TFilterOptions options) {
  TDatasetLock l(*this);
  return search_.PrepareAndLocate(key_fields, key_values, operation, options);
}

int32_t TSoloDataset::FindFirstMatch(std::vector<TSearchOperation>& conditions, TFilterOptions options) {
  TDatasetLock l(*this);
  return search_.FindFirstMatch(conditions, options);
}

bool TSoloDataset::FindRecord(bool restart, bool go_forward) {
  CheckBrowseMode();
  if (Filter().empty() || (filter_.BDELikeFilter() && !Filtered()))
    return data::TDataSet::FindRecord(restart, go_forward);
  TDatasetLock l(*this);
  const int32_t found_pos = search_.Find(Filter(), FilterOptions(), restart, go_forward);
  if (found_pos < 0) return false;
  cursor_pos_ = found_pos;
  Resync(true);
  if (AfterScroll) AfterScroll(*this);
  return true;
}

}  // namespace engine
