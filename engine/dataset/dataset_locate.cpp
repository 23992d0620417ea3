// Record search by key values: one condition per key field, candidates
// from the most selective one (through an index when one serves), the
// other conditions and the record's visibility checked on each, and the
// candidate that comes first in the dataset's current order chosen.
//
// Keys are compared in the field's type: a typed key is stored as it is
// (double bits, milliseconds of a date), a text key is parsed as a filter
// value would be, and a key for a text field is its text.
//
// Locate options become filter options: case-insensitive gives
// foCaseInsensitive, the absence of partial key gives foNoPartialCompare.
// Lookup compares whole values, case-sensitively.
#include <algorithm>
#include <cstring>

#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/record_page_lock.h"
#include "platform/base/exception.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/data/defs.h"

namespace engine {

namespace {

// The text a key value is prepared from; false for Null.
bool KeyText(const base::Variant& v, std::string& text) {
  switch (v.VarType()) {
    case base::varNull: return false;
    case base::varSmallint:
    case base::varInteger:
    case base::varShortInt:
    case base::varByte:
    case base::varWord:
    case base::varLongWord: text = base::IntToStr(v.AsInt64()); return true;
    case base::varSingle:
    case base::varDouble:
    case base::varCurrency: text = base::FloatToStr(v.AsDouble()); return true;
    case base::varDate: text = base::DateTimeToStr(v.AsDateTime()); return true;
    case base::varString:
    case base::varInt64: text = v.AsString(); return true;
    case base::varBoolean: text = v.AsBoolean() ? "true" : "false"; return true;
    default:
      throw base::Exception("TSoloDataset.PrepareAndLocate - Unsupported variant type " +
                            std::to_string(static_cast<int>(v.VarType())));
  }
}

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
  const int32_t r = PrepareAndLocate(key_fields, key_values, soEqual, FromLocateOptions(options));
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
  const int32_t r = PrepareAndLocate(key_fields, key_values, soEqual, foNoPartialCompare);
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
  if (dm_ == nullptr) return -1;
  std::vector<std::string> names;
  data::SplitNames(key_fields, names);
  if (names.empty()) return -1;
  std::vector<TSearchOperation> conditions(names.size());
  bool has_null = false;
  for (size_t i = 0; i < names.size(); ++i) {
    TSearchOperation& c = conditions[i];
    c.EntryKind = skCondition;
    c.FieldName = names[i];
    c.FieldNo = dm_->InternalGetFieldNo(names[i], true);
    c.Operation = operation;
    c.PartialCompare = (options & foNoPartialCompare) == 0;
    if (key_values.IsArray() && i >= key_values.Elements().size())
      throw base::EVariantError("Variant or safe array index out of bounds");
    const base::Variant& v = key_values.IsArray() ? key_values.Elements()[i] : key_values;
    std::string text;
    if (!KeyText(v, text)) {
      has_null = true;
      continue;
    }
    if (v.StringValue() != nullptr || IsTextField(c.FieldNo))
      PrepareValueBuffer(c.FieldNo, c.Operation, text, c.ValueBuffer);
    else
      PrepareKeyBuffer(c.FieldNo, v, c.ValueBuffer);
  }
  if (has_null) return -1;
  return FindFirstMatch(conditions, options);
}

int32_t TSoloDataset::FindFirstMatch(std::vector<TSearchOperation>& conditions, TFilterOptions options) {
  TDatasetLock l(*this);
  CheckVisibleList();
  if (VisibleCount() == 0 || conditions.empty()) return -1;
  TSlRecordsArray& cache = dm_->Records();
  if (conditions.size() == 1 && IndexForCondition(conditions[0], options) < 0) {
    // The list holds only records the filter selects; OnFilterRecord is
    // asked too, since the cursor cannot rest on a record it rejects.
    for (int32_t p = 0; p < VisibleCount(); ++p) {
      const int32_t r = visible_records_[p];
      TRecordPageLock page(cache, r);
      const uint8_t* rec = cache.GetRecordPtr(r);
      if (IsRecordMatches(conditions[0], options, rec) && AcceptedByEvent(rec)) return r;
    }
    return -1;
  }
  std::vector<int32_t> kept;
  if (KeyIndexCandidates(conditions, options, kept)) return FirstInViewOrder(kept);
  const size_t d = DrivingCondition(conditions, options);
  int32_t count = 0;
  std::vector<int32_t> candidates;
  GetMatchedRecordsArray(conditions[d], options, count, candidates, 0);
  for (int32_t r : candidates) {
    TRecordPageLock page(cache, r);
    bool match = true;
    for (size_t i = 0; i < conditions.size() && match; ++i)
      if (i != d) match = IsRecordMatches(conditions[i], options, cache.GetRecordPtr(r));
    if (match && IsRecordVisible(cache.GetRecordPtr(r), true)) kept.push_back(r);
  }
  return FirstInViewOrder(kept);
}

// Whole-value equalities on the leading fields of an ascending index, in
// its order (CATEGORY;FILENAME over FNAMECAT): one key search gives the
// run of equal keys, whose visible records are kept. False when no index
// serves so.
bool TSoloDataset::KeyIndexCandidates(const std::vector<TSearchOperation>& conditions,
                                      TFilterOptions options, std::vector<int32_t>& kept) {
  if (conditions.size() < 2) return false;
  const TRecordLayout& layout = dm_->Layout();
  std::string names;
  for (const TSearchOperation& c : conditions) {
    if (c.Operation != soEqual || c.PartialCompare || !IsExactKeyField(c.FieldNo)) return false;
    // An empty value asks for a null field, which its buffer says by setting
    // every null flag: such a buffer cannot be merged into one key.
    const auto flags = c.ValueBuffer.begin() + layout.NullOffset;
    if (std::any_of(flags, flags + layout.NullSize, [](uint8_t b) { return b != 0; })) return false;
    names += (names.empty() ? "" : ";") + c.FieldName;
  }
  const int32_t index_no = FindIndexForFields(names, "", (options & foCaseInsensitive) == 0);
  if (index_no < 0 || index_no >= dm_->IndexCount() || dm_->Index(index_no).Descending != 0 ||
      (dm_->Index(index_no).Options & ixDescending) != 0)
    return false;
  // A case-sensitive index would leave out the other spellings.
  if ((options & foCaseInsensitive) != 0 && (dm_->Index(index_no).Options & ixCaseInsensitive) == 0) return false;
  // Each value buffer is zero outside its own field's place and, past the
  // check above, holds no null flag, so together they make the key record.
  std::vector<uint8_t> key(conditions[0].ValueBuffer.size(), 0);
  for (const TSearchOperation& c : conditions)
    for (size_t i = 0; i < key.size() && i < c.ValueBuffer.size(); ++i) key[i] |= c.ValueBuffer[i];
  const int32_t k = static_cast<int32_t>(conditions.size());
  TManagerLock l(*dm_);
  TSlRecordsArray& cache = dm_->Records();
  const TSlIntArray& a = dm_->IndexArray(index_no);
  const int32_t n = dm_->Header().RecordCount;
  TKeyOptions exact;
  exact.ExactDates = true;
  TKeyProbe probe = dm_->KeyProbe(dm_->Index(index_no), k, key.data(), exact);
  for (int32_t p = FindKeyPosition(key.data(), index_no, k, false, true);
       p >= 0 && p < n && probe.CompareAt(a[p]) == 0; ++p) {
    const int32_t r = a[p];
    TRecordPageLock page(cache, r);
    const uint8_t* rec = cache.GetRecordPtr(r);
    bool match = true;
    for (size_t i = 0; i < conditions.size() && match; ++i) match = IsRecordMatches(conditions[i], options, rec);
    if (match && IsRecordVisible(rec, true)) kept.push_back(r);
  }
  return true;
}

// Text and integers: the index orders them as the conditions compare them.
bool TSoloDataset::IsExactKeyField(int32_t field_no) const {
  if (field_no < 0) return false;
  switch (dm_->Fields().at(static_cast<size_t>(field_no)).FieldType) {
    case ftString:
    case ftWideString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: return true;
    default: return false;
  }
}

// With one condition, it; else the first matching at most 5 % of the
// table, or the one with the fewest matches (the earlier on a tie).
size_t TSoloDataset::DrivingCondition(const std::vector<TSearchOperation>& conditions,
                                      TFilterOptions options) {
  if (conditions.size() == 1) return 0;
  const int32_t limit = dm_->Header().RecordCount / 20;
  size_t best = 0;
  int32_t best_count = -1;
  std::vector<int32_t> unused;
  for (size_t i = 0; i < conditions.size(); ++i) {
    int32_t count = 0;
    GetMatchedRecordsArray(conditions[i], options, count, unused, 1);
    if (count <= limit) return i;
    if (best_count < 0 || count < best_count) {
      best = i;
      best_count = count;
    }
  }
  return best;
}

// The kept candidate that comes first in the current order: by the view's
// flags for many, by their view positions for a few, so that equal keys
// also give the first in the view.
int32_t TSoloDataset::FirstInViewOrder(const std::vector<int32_t>& kept) {
  if (kept.empty()) return -1;
  // A view of every record holds the one candidate.
  if (kept.size() == 1 && !IsViewRestricted() && VisibleCount() == dm_->Header().RecordCount) return kept[0];
  if (kept.size() >= 10) {
    TBitsArray flags(dm_->Header().RecordCount);
    for (int32_t r : kept)
      if (r >= 0 && r < flags.Count()) flags.SetBit(r, true);
    for (int32_t p = 0; p < VisibleCount(); ++p)
      if (visible_records_[p] < flags.Count() && flags.GetBit(visible_records_[p])) return visible_records_[p];
    return -1;
  }
  int32_t survivor = -1, survivor_pos = -1;
  for (int32_t r : kept) {
    const int32_t p = FindViewPosition(r);
    if (p >= 0 && (survivor_pos < 0 || p < survivor_pos)) {
      survivor = r;
      survivor_pos = p;
    }
  }
  return survivor;
}

}  // namespace engine
