// Key search in an index or in the visible list, the writes that pass a
// record to the table manager and keep the visible list in the current
// index's order, and the index definitions as the dataset shows them.
#include <cstring>

#include "engine/dataset/dataset_holds.h"
#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/record_page_lock.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

// The search result rule shared by the index and the view search: p a
// position whose entry equals the key or the count of entries before it.
template <typename Compare>
int32_t WalkEqualRun(int32_t p, int32_t n, bool last, bool exact, Compare compare_at) {
  if (p < n) {
    if (compare_at(p) != 0) return exact ? -1 : p;
    const int32_t dir = last ? 1 : -1;
    for (int32_t q = p + dir; q >= 0 && q < n && compare_at(q) == 0; q += dir) p = q;
    return p;
  }
  return exact ? -1 : n - 1;
}

// The key search over n entries in key order: a binary search for an equal
// entry (or the count of entries before the key), then the run rule.
template <typename Compare>
int32_t SearchKey(int32_t n, bool last, bool exact, Compare compare_at) {
  return WalkEqualRun(SearchKeyOrder(n, compare_at), n, last, exact, compare_at);
}

}  // namespace

int32_t TSoloDataset::CompareKeyAtPosition(const uint8_t* key, int32_t index_no, int32_t position,
                                           int32_t field_count) {
  TManagerLock l(*dm_);
  TKeyOptions options;
  options.ExactDates = true;
  TKeyProbe probe = dm_->KeyProbe(dm_->Index(index_no), field_count, key, options);
  return probe.CompareAt(dm_->IndexArray(index_no)[position]);
}

// The index is made whole before the search: after the small-table
// throttle its array may hold fewer entries than the table has records.
int32_t TSoloDataset::FindKeyPosition(const uint8_t* key, int32_t index_no, int32_t field_count,
                                      bool last, bool exact) {
  TManagerLock l(*dm_);
  dm_->EnsureIndexBuilt(index_no);
  const int32_t n = dm_->Header().RecordCount;
  const TSlIntArray& a = dm_->IndexArray(index_no);
  TKeyOptions options;
  options.ExactDates = true;
  TKeyProbe probe = dm_->KeyProbe(dm_->Index(index_no), field_count, key, options);
  return SearchKey(n, last, exact, [&](int32_t i) { return probe.CompareAt(a[i]); });
}

int32_t TSoloDataset::FindKeyPositionInView(const uint8_t* key, int32_t field_count, bool last,
                                            bool exact) {
  CheckVisibleList();
  TManagerLock l(*dm_);
  TKeyOptions options;
  options.ExactDates = true;
  TKeyProbe probe = dm_->KeyProbe(dm_->Index(current_index_no_), field_count, key, options);
  return SearchKey(VisibleCount(), last, exact, [&](int32_t i) { return probe.CompareAt(visible_records_[i]); });
}

// --- writes through the indexes ---

// A filtered view takes a written record only when the filter selects it,
// at its place in the current index's order among the visible records.
int32_t TSoloDataset::RestrictedViewPosition(const uint8_t* record, int32_t n) {
  if (n <= 0 || current_index_no_ < 0 || current_index_no_ >= dm_->IndexCount()) return n < 0 ? 0 : n;
  return SearchView(record, n, {});
}

void TSoloDataset::InsertThroughIndexes(const uint8_t* buffer) {
  CheckVisibleList();
  search_.MarkFindListStale();
  int32_t p = dm_->slAddRecord(buffer, current_index_no_);
  const int32_t r = dm_->Header().RecordCount - 1;
  if (IsViewRestricted()) {
    TSlRecordsArray& cache = dm_->Records();
    TRecordPageLock page(cache, r);
    const uint8_t* rec = cache.GetRecordPtr(r);
    if (!IsRecordVisible(rec, false)) return;
    p = RestrictedViewPosition(rec, VisibleCount());
  } else if (p < 0) {
    p = 0;
  }
  visible_records_.Insert(p, r);
  cursor_pos_ = p;
}

void TSoloDataset::UpdateThroughIndexes(const uint8_t* buffer) {
  CheckVisibleList();
  search_.MarkFindListStale();
  const int32_t c = cursor_pos_;
  const int32_t rec_no = visible_records_[c];
  const int32_t p = dm_->slUpdateRecord(buffer, current_index_no_, rec_no);
  if (IsViewRestricted()) {
    // Taken out, then put back by its new key unless the filter drops it.
    TSlRecordsArray& cache = dm_->Records();
    TRecordPageLock page(cache, rec_no);
    const uint8_t* rec = cache.GetRecordPtr(rec_no);
    visible_records_.Delete(c);
    if (!IsRecordVisible(rec, false)) {
      if (cursor_pos_ >= VisibleCount()) cursor_pos_ = VisibleCount() - 1;
      return;
    }
    const int32_t q = RestrictedViewPosition(rec, VisibleCount());
    visible_records_.Insert(q, rec_no);
    cursor_pos_ = q;
    return;
  }
  // The rule the table manager applies to the same record in its arrays.
  if (p == c || p == c + 1) return;
  visible_records_.Move(c, p);
  cursor_pos_ = p > c ? p - 1 : p;
}

void TSoloDataset::DeleteThroughIndexes() {
  CheckVisibleList();
  search_.MarkFindListStale();
  const int32_t rec_no = visible_records_[cursor_pos_];
  const int32_t last = dm_->Header().RecordCount - 1;
  const bool moving = rec_no < last;
  // A filtered view holds the last record (which takes the hole's number)
  // at a place of its own, or not at all.
  const bool restricted = IsViewRestricted();
  const int32_t last_pos = moving && restricted ? FindViewPosition(last) : -1;
  // The record, then its BLOB map entry: both move the last record into
  // the hole, so a failed record delete leaves the BLOB values in place.
  const int32_t q = dm_->DeleteRecordWithBLOBs(current_index_no_, rec_no);
  const int32_t moved_pos = restricted ? last_pos : q;
  if (moving && moved_pos >= 0 && moved_pos < VisibleCount()) visible_records_[moved_pos] = rec_no;
  visible_records_.Delete(cursor_pos_);
  if (VisibleCount() > 0 && cursor_pos_ >= VisibleCount()) cursor_pos_ = VisibleCount() - 1;
  if (VisibleCount() == 0) cursor_pos_ = -1;
}

// --- index definitions ---

void TSoloDataset::FillIndexDefs() {
  if (dm_ == nullptr) return;
  IndexDefs().Clear();
  const std::vector<FieldHeaderType>& fields = dm_->Fields();
  auto name_of = [&](int32_t no) {
    return no < 0 ? dm_->Header().RecordIdFieldName : fields[static_cast<size_t>(no)].FieldName;
  };
  auto join = [](std::string& list, const std::string& name) {
    if (!list.empty()) list += ';';
    list += name;
  };
  for (int32_t i = 0; i < dm_->IndexCount(); ++i) {
    const IndexHeaderType& ix = dm_->Index(i);
    std::string names, case_ins, desc;
    for (int32_t k = 0; k < ix.FieldCount; ++k) {
      const int32_t no = ix.FieldNumbers[static_cast<size_t>(k)];
      join(names, name_of(no));
      if (no < 0) continue;
      if (ix.CaseInsensitiveField(k)) join(case_ins, name_of(no));
      if (!ix.Ascending(k)) join(desc, name_of(no));
    }
    data::TIndexOptions options = 0;
    if (ix.CaseInsensitive) options |= data::ixCaseInsensitive;
    if (ix.Descending) options |= data::ixDescending;
    if (ix.Options & 1) options |= data::ixPrimary;
    if (ix.Options & 2) options |= data::ixUnique;
    data::TIndexDef& def = IndexDefs().Add(ix.IndexName, names, options);
    def.CaseInsFields = case_ins;
    def.DescFields = desc;
  }
}

void TSoloDataset::UpdateIndexDefs() {
  if (table_opened_) return FillIndexDefs();
  TFlagHold hold(*this, TDatabaseFlag::dfTableOperation);
  OpenTable();
  try {
    FillIndexDefs();
  } catch (...) {
    CloseTable();
    throw;
  }
  CloseTable();
}

bool TSoloDataset::GetIsIndexField(const data::TField& field) const {
  if (dm_ == nullptr || current_index_no_ < 0 || field.FieldKind() != data::fkData) return false;
  for (int32_t no : dm_->Index(current_index_no_).FieldNumbers) {
    const std::string& name =
        no < 0 ? dm_->Header().RecordIdFieldName : dm_->Fields()[static_cast<size_t>(no)].FieldName;
    if (base::SameText(name, field.FieldName())) return true;
  }
  return false;
}

int32_t TSoloDataset::FindIndexForFields(const std::string& field_names,
                                         const std::string& desc_fields, bool case_sensitive) {
  if (!table_opened_ || field_names.empty()) return -1;
  const std::vector<std::string_view> wanted = data::SplitNameViews(field_names);
  for (int32_t i = 0; i < IndexDefs().Count(); ++i) {
    const data::TIndexDef& def = IndexDefs()[i];
    const std::vector<std::string_view> have = data::SplitNameViews(def.Fields);
    if (have.size() < wanted.size()) continue;
    bool match = true, all_text = true;
    for (size_t k = 0; k < wanted.size() && match; ++k) {
      match = base::SameText(have[k], wanted[k]);
      if (!match) break;
      const int32_t no = dm_->InternalGetFieldNo(std::string(have[k]), false);
      all_text = all_text && IsTextField(no);
    }
    if (!match) continue;
    if (all_text && ((def.Options & data::ixCaseInsensitive) == 0) != case_sensitive) continue;
    if (desc_fields != "*" && desc_fields != def.DescFields) continue;
    return i;
  }
  return -1;
}

data::TField* TSoloDataset::GetIndexField(int32_t i) {
  if (i < 0 || i >= CurrentIndexFieldCount())
    throw base::Exception("Error in TSoloDataSet.GetIndexField - invalid index, index = " +
                          std::to_string(i) + ".");
  const int32_t no = dm_->Index(current_index_no_).FieldNumbers[static_cast<size_t>(i)];
  if (no < 0) return FindField(dm_->Header().RecordIdFieldName);
  for (int f = 0; f < FieldCount(); ++f)
    if (Fields(f).FieldNo() == no + 1 && !Fields(f).Calculated()) return &Fields(f);
  throw base::Exception("Error in TSoloDataSet.GetIndexField - no such field, FieldNo = " +
                        std::to_string(no) + ".");
}

}  // namespace engine
