/*
 * Turns key values, conditions or a filter text into the first matching record of the view, with
 * -1 for no match. PrepareAndLocate builds conditions and passes them to FindFirstMatch, which
 * scans the view, searches one index over several fields, or gathers the matches of the most
 * selective condition and tests the rest on them. Gathered candidates end in FirstInViewOrder,
 * because index order and view order can differ. Find works apart from this: it keeps its matches
 * in find_list_ between calls and returns a view position, where the others return physical record
 * numbers.
 */
#include "engine/dataset/dataset_search.h"

#include <algorithm>
#include <utility>

#include "engine/dataset/condition_values.h"
#include "engine/table_files/key_compare.h"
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
    // Null leaves text untouched; the caller takes false as a key that no record can equal.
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
    // A type without a text form is an error, not a search that finds nothing.
    default:
      throw base::Exception("TSoloDataset.PrepareAndLocate - Unsupported variant type " +
                            std::to_string(static_cast<int>(v.VarType())));
  }
}

// An index that serves a search by its leading fields: ascending as a
// whole and in its stored options.
bool IsAscendingIndex(const TSoloDataManager& dm, int32_t index_no) {
  // The lookup reports a missing index as a negative number, so this also answers whether there is
  // one.
  return index_no >= 0 && index_no < dm.IndexCount() && dm.Index(index_no).Descending == 0 &&
         (dm.Index(index_no).Options & ixDescending) == 0;
}

}  // namespace

// --- FindFirst and the other searches ---

int32_t TDatasetSearch::Find(const std::string& text, TFilterOptions options, bool restart,
                             bool go_forward) {
  view_.CheckVisibleList();
  // Partial comparison depends on the last but one character of the text: NAME='ab*' has the star
  // just before the closing quote and keeps it, while NAME='ab' or a text shorter than two
  // characters compares whole values.
  if (text.size() < 2 || text[text.size() - 2] != '*') options |= foNoPartialCompare;
  // The same text with the same options goes on from the last match. Anything else, or a restart,
  // parses again and drops the old matches.
  if (restart || find_parser_.Expression() != text || find_parser_.Options() != options) {
    find_parser_.SetOptions(options);
    find_parser_.SetExpression(text);
    find_list_.MarkStale();
    find_list_.SetIndex(-1);
  }
  // The list may be stale although the text is the same, since RebuildVisibleRecords marks it so
  // when record numbers may have moved.
  if (find_list_.Stale()) CollectFindList();
  int32_t i = find_list_.Index();
  int32_t found_pos = -1;
  // A restart begins just outside the list, so that the first step reaches its end: with four
  // matches, forward goes from -1 to 0 and backward from 4 to 3.
  if (restart) i = go_forward ? -1 : find_list_.Count();
  while (found_pos < 0) {
    i += go_forward ? 1 : -1;
    if (i < 0 || i >= find_list_.Count()) break;
    // A match no longer in the view gives a negative position, and the loop steps on to the next
    // one.
    found_pos = view_.FindViewPosition(find_list_.At(i));
  }
  // The index is stored after a success alone, so running off the end keeps the place of the last
  // match for a later call in either direction.
  if (found_pos >= 0) find_list_.SetIndex(i);
  return found_pos;
}

void TDatasetSearch::CollectFindList() {
  std::vector<int32_t> records;
  TSlRecordsArray& cache = view_.DMHandle()->Records();
  const int32_t n = view_.VisibleRecords().Count();
  // Walking the view by position puts the matches in view order, so stepping through the list is
  // stepping through the view. Physical numbers are stored, and Find turns them back into
  // positions.
  for (int32_t p = 0; p < n; ++p) {
    const int32_t r = view_.VisibleRecNo(p);
    TRecordPageLock page(cache, r);
    const uint8_t* rec = cache.GetRecordPtr(r);
    if (find_parser_.Matches(rec) && filter_.AcceptedByEvent(rec)) records.push_back(r);
  }
  find_list_.Take(std::move(records));
}

// --- search by key values ---

int32_t TDatasetSearch::PrepareAndLocate(const std::string& key_fields,
                                         const base::Variant& key_values, uint8_t operation,
                                         TFilterOptions options) {
  TSoloDataManager* dm = view_.DMHandle();
  if (dm == nullptr) return -1;
  std::vector<std::string> names;
  data::SplitNames(key_fields, names);
  if (names.empty()) return -1;
  std::vector<TSearchOperation> conditions(names.size());
  bool has_null = false;
  for (size_t i = 0; i < names.size(); ++i) {
    TSearchOperation& c = conditions[i];
    c.EntryKind = skCondition;
    c.FieldName = names[i];
    c.FieldNo = dm->InternalGetFieldNo(names[i], true);
    c.Operation = operation;
    c.PartialCompare = (options & foNoPartialCompare) == 0;
    // A single value that is not an array is used for every field named. An array must have at
    // least one element for each name, and further ones are ignored.
    if (key_values.IsArray() && i >= key_values.Elements().size())
      throw base::EVariantError("Variant or safe array index out of bounds");
    const base::Variant& v = key_values.IsArray() ? key_values.Elements()[i] : key_values;
    std::string text;
    if (!KeyText(v, text)) {
      // The loop goes on after a Null so that the remaining names and values are still checked,
      // but the search then finds nothing: the key ('A', Null) gives -1.
      has_null = true;
      continue;
    }
    // Text values and text fields are prepared from the text; other values go into the buffer
    // directly, without being converted back from their text.
    if (v.StringValue() != nullptr || view_.IsTextField(c.FieldNo))
      view_.PrepareValueBuffer(c.FieldNo, c.Operation, text, c.ValueBuffer);
    else
      view_.PrepareKeyBuffer(c.FieldNo, v, c.ValueBuffer);
  }
  if (has_null) return -1;
  return FindFirstMatch(conditions, options);
}

int32_t TDatasetSearch::FindFirstMatch(std::vector<TSearchOperation>& conditions,
                                       TFilterOptions options) {
  view_.CheckVisibleList();
  const TSlIntArray& visible = view_.VisibleRecords();
  if (visible.Count() == 0 || conditions.empty()) return -1;
  TSlRecordsArray& cache = view_.DMHandle()->Records();
  // One condition without an index is tested in view order, so the first match is the answer and
  // the scan can stop there.
  if (conditions.size() == 1 && IndexForCondition(conditions[0], options) < 0) {
    // The list holds only records the filter selects.
    for (int32_t p = 0; p < visible.Count(); ++p) {
      const int32_t r = visible[p];
      TRecordPageLock page(cache, r);
      const uint8_t* rec = cache.GetRecordPtr(r);
      if (view_.IsRecordMatches(conditions[0], options, rec) && filter_.AcceptedByEvent(rec))
        return r;
    }
    return -1;
  }
  std::vector<int32_t> kept;
  // True means that the index has answered, even with nothing kept, so an empty result is final
  // and no other way is tried.
  if (KeyIndexCandidates(conditions, options, kept)) return FirstInViewOrder(kept);
  const size_t d = DrivingCondition(conditions, options);
  int32_t count = 0;
  std::vector<int32_t> candidates;
  GetMatchedRecordsArray(conditions[d], options, count, candidates, 0);
  for (int32_t r : candidates) {
    TRecordPageLock page(cache, r);
    bool match = true;
    for (size_t i = 0; i < conditions.size() && match; ++i)
      if (i != d) match = view_.IsRecordMatches(conditions[i], options, cache.GetRecordPtr(r));
    // The candidates come from the whole table, so each must also be checked against what the view
    // shows.
    if (match && view_.IsRecordVisible(cache.GetRecordPtr(r), true)) kept.push_back(r);
  }
  return FirstInViewOrder(kept);
}

// One key search gives the run of equal keys (CATEGORY;FILENAME over
// FNAMECAT), whose visible records are kept. False when no index serves so.
bool TDatasetSearch::KeyIndexCandidates(const std::vector<TSearchOperation>& conditions,
                                        TFilterOptions options, std::vector<int32_t>& kept) {
  if (conditions.size() < 2) return false;
  TSoloDataManager& dm = *view_.DMHandle();
  const TRecordLayout& layout = dm.Layout();
  std::string names;
  for (const TSearchOperation& c : conditions) {
    // Only whole, equal values put the matching records next to each other in the index; one
    // condition of another kind rules this way out.
    if (c.Operation != soEqual || c.PartialCompare || !IsExactKeyField(c.FieldNo)) return false;
    // An empty value asks for a null field, which its buffer says by setting
    // every null flag: such a buffer cannot be merged into one key.
    const auto flags = c.ValueBuffer.begin() + layout.NullOffset;
    if (std::any_of(flags, flags + layout.NullSize, [](uint8_t b) { return b != 0; })) return false;
    names += (names.empty() ? "" : ";") + c.FieldName;
  }
  const int32_t index_no = view_.FindIndexForFields(names, "", (options & foCaseInsensitive) == 0);
  if (!IsAscendingIndex(dm, index_no)) return false;
  // A case-sensitive index would leave out the other spellings.
  if ((options & foCaseInsensitive) != 0 && (dm.Index(index_no).Options & ixCaseInsensitive) == 0)
    return false;
  // Each value buffer is zero outside its own field's place and, past the
  // check above, holds no null flag, so together they make the key record.
  std::vector<uint8_t> key(conditions[0].ValueBuffer.size(), 0);
  for (const TSearchOperation& c : conditions)
    for (size_t i = 0; i < key.size() && i < c.ValueBuffer.size(); ++i) key[i] |= c.ValueBuffer[i];
  const int32_t k = static_cast<int32_t>(conditions.size());
  // The lock covers both the key search and the walk after it, so positions in the index array
  // keep their meaning in between.
  TManagerLock l(dm);
  TSlRecordsArray& cache = dm.Records();
  const TSlIntArray& a = dm.IndexArray(index_no);
  const int32_t n = dm.Header().RecordCount;
  TKeyOptions exact;
  exact.ExactDates = true;
  TKeyProbe probe = dm.KeyProbe(dm.Index(index_no), k, key.data(), exact);
  // The search has to give the first entry of the run, since the walk goes forward only. For equal
  // keys at 12 to 16 it stops at 17; a negative start ends it at once.
  for (int32_t p = view_.FindKeyPosition(key.data(), index_no, k, false, true);
       p >= 0 && p < n && probe.CompareAt(a[p]) == 0; ++p) {
    const int32_t r = a[p];
    TRecordPageLock page(cache, r);
    const uint8_t* rec = cache.GetRecordPtr(r);
    bool match = true;
    // The index key narrows the choice, but the conditions themselves still decide on each record.
    for (size_t i = 0; i < conditions.size() && match; ++i)
      match = view_.IsRecordMatches(conditions[i], options, rec);
    if (match && view_.IsRecordVisible(rec, true)) kept.push_back(r);
  }
  return true;
}

// Text and integers: the index orders them as the conditions compare them.
bool TDatasetSearch::IsExactKeyField(int32_t field_no) const {
  // A negative number is no stored field; the record id is numbered -1.
  if (field_no < 0) return false;
  switch (view_.DMHandle()->Fields().at(static_cast<size_t>(field_no)).FieldType) {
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
size_t TDatasetSearch::DrivingCondition(const std::vector<TSearchOperation>& conditions,
                                        TFilterOptions options) {
  if (conditions.size() == 1) return 0;
  // For 1000 records the limit is 50: with 300, 40 and 10 matches the second condition is taken
  // and the third never counted. Below 20 records the limit is 0, so just a condition without
  // matches ends the loop early.
  const int32_t limit = view_.DMHandle()->Header().RecordCount / 20;
  size_t best = 0;
  int32_t best_count = -1;
  std::vector<int32_t> unused;
  for (size_t i = 0; i < conditions.size(); ++i) {
    int32_t count = 0;
    // Mode 1 asks for the count alone, which with an index needs no list of records.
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
int32_t TDatasetSearch::FirstInViewOrder(const std::vector<int32_t>& kept) {
  if (kept.empty()) return -1;
  const TSlIntArray& visible = view_.VisibleRecords();
  const int32_t record_count = view_.DMHandle()->Header().RecordCount;
  // A view of every record holds the one candidate.
  if (kept.size() == 1 && !view_.IsViewRestricted() && visible.Count() == record_count)
    return kept[0];
  // For ten or more, one pass over the view with a flag for each candidate replaces a separate
  // search for each. Both ways return the record at the lowest view position.
  if (kept.size() >= 10) {
    TBitsArray flags(record_count);
    for (int32_t r : kept)
      if (r >= 0 && r < flags.Count()) flags.SetBit(r, true);
    for (int32_t p = 0; p < visible.Count(); ++p)
      if (visible[p] < flags.Count() && flags.GetBit(visible[p])) return visible[p];
    return -1;
  }
  int32_t survivor = -1, survivor_pos = -1;
  for (int32_t r : kept) {
    const int32_t p = view_.FindViewPosition(r);
    // Candidates 7 and 3 at view positions 5 and 2 give record 3; those not in the view are passed
    // over.
    if (p >= 0 && (survivor_pos < 0 || p < survivor_pos)) {
      survivor = r;
      survivor_pos = p;
    }
  }
  return survivor;
}

// --- the records of one condition ---

int32_t TDatasetSearch::IndexForCondition(const TSearchOperation& condition,
                                          TFilterOptions options) {
  const int32_t i =
      view_.FindIndexForFields(condition.FieldName, "", (options & foCaseInsensitive) == 0);
  // A descending index counts as none, since the range search relies on ascending keys.
  return IsAscendingIndex(*view_.DMHandle(), i) ? i : -1;
}

void TDatasetSearch::GetMatchedRecordsArray(const TSearchOperation& condition,
                                            TFilterOptions options, int32_t& count,
                                            std::vector<int32_t>& records, uint8_t mode) {
  // Works on the whole table and ignores the view, so callers check visibility themselves. Without
  // an index the records come in physical order and are listed in every mode; with one they come
  // in index order, and listed for mode 0 alone.
  TSoloDataManager& dm = *view_.DMHandle();
  TManagerLock l(dm);
  records.clear();
  count = 0;
  const int32_t n = dm.Header().RecordCount;
  TSlRecordsArray& cache = dm.Records();
  const int32_t index_no = IndexForCondition(condition, options);
  if (index_no < 0) {
    for (int32_t r = 0; r < n; ++r)
      if (view_.IsRecordMatches(condition, options, cache.GetRecordPtr(r))) records.push_back(r);
    count = static_cast<int32_t>(records.size());
    return;
  }
  // A pattern has no single place in key order. MarkMatchedRecords therefore scans for these
  // operations and does not come here.
  if (IsLikeOperation(condition.Operation))
    throw base::Exception(
        "TSoloDataSet.GetMatchedRecordsArray - Like operator is not supported in "
        "GetMatchedRecordsArray "
        "procedure.");
  dm.EnsureIndexBuilt(index_no);
  const TSlIntArray& a = dm.IndexArray(index_no);
  const IndexHeaderType key = OneFieldKey(condition.FieldNo);
  TKeyOptions o;
  o.ExactDates = true;
  o.IgnoreCase = (options & foCaseInsensitive) != 0;
  // Compares the condition's value with the record at index position p by this one field. The
  // options object is shared, so the partial flag is set anew for each call.
  auto compare_at = [&](int32_t p, bool partial) {
    o.PartialKey = partial;
    return CompareIndexKeys(condition.ValueBuffer.data(), cache.GetRecordPtr(a[p]), key, 1,
                            dm.Layout(), dm.Fields(), o);
  };
  const bool search_partial = (options & foNoPartialCompare) == 0;
  const int32_t pos = SearchKeyOrder(n, [&](int32_t p) { return compare_at(p, search_partial); });
  // The position may be n when every key sorts before the value, so it is checked before the
  // record there is read.
  const bool found = pos < n && compare_at(pos, condition.PartialCompare) == 0;
  // The search may land anywhere in a run of equal keys, so the run is widened both ways to its
  // first and last entry.
  int32_t first = pos, last = pos;
  if (found) {
    while (first > 0 && compare_at(first - 1, condition.PartialCompare) == 0) --first;
    while (last + 1 < n && compare_at(last + 1, condition.PartialCompare) == 0) ++last;
  }
  // Selected position ranges [from, to) in index order.
  std::pair<int32_t, int32_t> ranges[2] = {{0, 0}, {0, 0}};
  // For keys 10, 20, 20, 30 and the value 20, first is 1 and last is 2: less gives [0,1), less or
  // equal [0,3), greater [3,4), and not equal both [0,1) and [3,4). The value 25 is not found and
  // lands at 3, so less gives [0,3) and greater [3,4).
  switch (condition.Operation) {
    case soEqual: ranges[0] = found ? std::make_pair(first, last + 1) : std::make_pair(0, 0); break;
    case soLess: ranges[0] = {0, found ? first : pos}; break;
    case soLessOrEqual: ranges[0] = {0, found ? last + 1 : pos}; break;
    case soGreater: ranges[0] = {found ? last + 1 : pos, n}; break;
    case soGreaterOrEqual: ranges[0] = {found ? first : pos, n}; break;
    case soNotEqual:
      ranges[0] = {0, found ? first : n};
      if (found) ranges[1] = {last + 1, n};
      break;
    default:
      throw base::Exception(
          "TSoloDataSet.IsRecordMatches - Unsupported search operation in "
          "TSoloDataSet.IsRecordMatches");
  }
  for (const auto& [from, to] : ranges) {
    if (to <= from) continue;
    count += to - from;
    if (mode == 0)
      for (int32_t p = from; p < to; ++p) records.push_back(a[p]);
  }
}

// Bits are set and never cleared, so matches add to what the caller's array already holds.
void TDatasetSearch::MarkMatchedRecords(const TSearchOperation& condition, TFilterOptions options,
                                        TBitsArray& bits) {
  TSoloDataManager& dm = *view_.DMHandle();
  // The smaller of the two counts is the bound, so a bit array shorter than the table is not
  // written past its end.
  const int32_t n = std::min(dm.Header().RecordCount, bits.Count());
  if (n <= 0) return;
  if (IsLikeOperation(condition.Operation)) {
    TSlRecordsArray& cache = dm.Records();
    // A null field is passed over before the pattern is tried, so it matches no Like condition
    // here.
    for (int32_t r = 0; r < n; ++r)
      if (!view_.IsFieldNull(r, condition.FieldNo) &&
          view_.IsRecordMatches(condition, options, cache.GetRecordPtr(r)))
        bits.SetBit(r, true);
    return;
  }
  int32_t count = 0;
  std::vector<int32_t> records;
  GetMatchedRecordsArray(condition, options, count, records, 0);
  for (int32_t r : records)
    if (r >= 0 && r < n) bits.SetBit(r, true);
}

}  // namespace engine
