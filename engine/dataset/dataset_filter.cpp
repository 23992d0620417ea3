// The condition services of the filter parser and of Locate: literals
// turned into value buffers, one record tested against one condition, the
// records of one condition listed through an index or by a scan, and the
// filter's share in the visible list.
//
// A value buffer is a stored record image holding the literal at the
// field's place (the record id in its slot); its null flags are all set
// when the condition compares with null, all clear otherwise. A null field
// sorts before every value, so [Age] < 30 holds for a null Age.
#include <cstring>

#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/data/field.h"
#include "engine/dataset/like_match.h"

namespace engine {

namespace {

constexpr double kMsPerDay = 86400000.0;

bool IsLike(uint8_t operation) { return operation == soLike || operation == soNotLike; }

// A key of one ascending field: the condition's, or the record id.
IndexHeaderType OneFieldKey(int32_t field_no) {
  IndexHeaderType key;
  key.FieldCount = 1;
  key.FieldNumbers = {field_no};
  key.AscendingBits = {1};
  key.CaseInsensitiveBits = {0};
  return key;
}

// The stored form of a date or time: ftDate the day number (1 January of
// year 1 is day 1), ftTime the milliseconds since midnight, ftDateTime the
// total milliseconds as a double.
void ConvertDateTimeToField(TFieldType type, uint8_t* place, base::TDateTime value) {
  int h, mi, s, ms;
  base::DecodeTime(value, h, mi, s, ms);
  const int32_t day = static_cast<int32_t>(value) + data::kDateDelta;
  const int32_t msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms;
  if (type == ftDate) {
    std::memcpy(place, &day, 4);
  } else if (type == ftTime) {
    std::memcpy(place, &msecs, 4);
  } else {
    const double total = static_cast<double>(day) * kMsPerDay + msecs;
    std::memcpy(place, &total, 8);
  }
}

// Reads n digits at pos; false when there are fewer.
bool Digits(const std::string& s, size_t& pos, size_t n, int& value) {
  if (pos + n > s.size()) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

// "yyyy-mm-dd", optionally with " " or "T" and "hh:nn", ":ss", ".zzz".
bool IsoDateTime(const std::string& s, base::TDateTime& value) {
  size_t p = 0;
  int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
  if (!Digits(s, p, 4, y) || p >= s.size() || s[p++] != '-' || !Digits(s, p, 2, mo) ||
      p >= s.size() || s[p++] != '-' || !Digits(s, p, 2, d))
    return false;
  if (p < s.size()) {
    if ((s[p] != ' ' && s[p] != 'T') || !Digits(s, ++p, 2, h) || p >= s.size() || s[p++] != ':' ||
        !Digits(s, p, 2, mi))
      return false;
    if (p < s.size() && (s[p] != ':' || !Digits(s, ++p, 2, sec))) return false;
    if (p < s.size() && (s[p] != '.' || !Digits(s, ++p, 3, ms))) return false;
    if (p != s.size()) return false;
  }
  if (!base::IsValidDate(y, mo, d) || h > 23 || mi > 59 || sec > 59) return false;
  value = base::EncodeDate(y, mo, d) + base::EncodeTime(h, mi, sec, ms);
  return true;
}

// A date in a filter text reads the same on every machine in ISO form; the
// locale's form is accepted beside it.
base::TDateTime FilterDateTime(const std::string& text) {
  base::TDateTime value;
  return IsoDateTime(text, value) ? value : base::StrToDateTime(text);
}

template <typename T>
void Store(uint8_t* place, T value) {
  std::memcpy(place, &value, sizeof(T));
}

// The text of a stored string field, never read past the field's size.
std::string FieldText(const uint8_t* place, int32_t size) {
  const void* end = std::memchr(place, 0, static_cast<size_t>(size));
  const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - place) : static_cast<size_t>(size);
  return std::string(reinterpret_cast<const char*>(place), n);
}

std::u16string FieldWideText(const uint8_t* place, int32_t size) {
  std::u16string out;
  for (int32_t i = 0; i + 1 < size; i += 2) {
    char16_t c;
    std::memcpy(&c, place + i, 2);
    if (c == 0) break;
    out += c;
  }
  return out;
}

}  // namespace

// --- the filter switch and the one-record test ---

bool TSoloDataset::IsFilterActive() const { return Filtered() && !base::Trim(Filter()).empty(); }

// Switching on hands the filter options to the parser; its list is parsed
// anew with them, since partial comparison is decided while parsing.
void TSoloDataset::SetFiltered(bool value) {
  if (Active()) CheckBrowseMode();
  data::TDataSet::SetFiltered(value);
  if (!Active()) return;
  TDatasetLock l(*this);
  if (value) {
    filter_parser_->SetOptions(FilterOptions());
    if (!filter_parser_->Expression().empty() || filter_parser_->OperationCount() > 0)
      filter_parser_->SetExpression("");
  }
  RebuildVisibleRecords();
  First();
}

// The flags of the records the filter selects; nullptr when it selects
// every record. A failure leaves the list empty and the change counter
// unseen, so the next operation tries again.
const TBitsArray* TSoloDataset::FilterSelection() {
  if (!IsFilterActive()) return nullptr;
  try {
    if (Filter() != filter_parser_->Expression()) filter_parser_->SetExpression(Filter());
    const TBitsArray& bits = filter_parser_->Parse();
    return &bits;
  } catch (...) {
    visible_records_.SetCount(0);
    cursor_pos_ = -1;
    throw;
  }
}

bool TSoloDataset::IsRecordVisible(const uint8_t* record, bool check_on_filter_record) {
  bool accept = true;
  if (master_detail_.IsMasterLinkUsable()) accept = master_detail_.Matches(record);
  if (accept && IsFilterActive()) {
    if (Filter() != filter_parser_->Expression()) filter_parser_->SetExpression(Filter());
    accept = filter_parser_->Matches(record);
  }
  return accept && (!check_on_filter_record || AcceptedByEvent(record));
}

bool TSoloDataset::AcceptedByEvent(const uint8_t* record) {
  bool accept = true;
  if (Filtered() && OnFilterRecord) WithRecordAsCurrent(record, [&] { OnFilterRecord(*this, accept); });
  return accept;
}

// The fields read a copy of the record (in the filter state) while fn
// runs; the cursor and the current buffer stay as they are.
void TSoloDataset::WithRecordAsCurrent(const uint8_t* record, const std::function<void()>& fn) {
  std::vector<uint8_t> buffer(static_cast<size_t>(GetRecordSize()), 0);
  std::memcpy(buffer.data(), record, static_cast<size_t>(RecordSize()));
  ClearCalcFields(buffer.data());
  WithBufferAsCurrent(buffer.data(), fn);
}

void TSoloDataset::WithBufferAsCurrent(uint8_t* buffer, const std::function<void()>& fn) {
  uint8_t* saved_buffer = CalcBuffer();
  const data::TDataSetState saved = SetTempState(data::dsFilter);
  SetCalcBuffer(buffer);
  try {
    fn();
  } catch (...) {
    SetCalcBuffer(saved_buffer);
    RestoreState(saved);
    throw;
  }
  SetCalcBuffer(saved_buffer);
  RestoreState(saved);
}

// OnFilterRecord's verdict on a fetched record buffer; it takes no part in
// the visible list, so RecordCount includes the records it rejects.
bool TSoloDataset::RecordFilter(uint8_t* buffer) {
  bool accept = true;
  if (Filtered() && OnFilterRecord) WithBufferAsCurrent(buffer, [&] { OnFilterRecord(*this, accept); });
  return accept;
}

// --- services of the parser ---

int32_t TSoloDataset::SearchFieldNo(const std::string& name) { return dm_->InternalGetFieldNo(name, true); }

int32_t TSoloDataset::SearchRecordCount() { return dm_ == nullptr ? 0 : dm_->Header().RecordCount; }

bool TSoloDataset::IsFieldNull(int32_t rec_no, int32_t field_no) {
  if (field_no < 0) return false;
  return NullBit(dm_->Records().GetRecordPtr(rec_no), field_no);
}

void TSoloDataset::PrepareValueBuffer(int32_t field_no, uint8_t& operation, const std::string& value,
                                      std::vector<uint8_t>& value_buffer) {
  const char* head = "Error in TSoloDataSet.PrepareValueBuffer - ";
  const TRecordLayout& layout = dm_->Layout();
  const FieldHeaderType* field = field_no >= 0 ? &dm_->Fields().at(static_cast<size_t>(field_no)) : nullptr;
  value_buffer.assign(static_cast<size_t>(layout.RecordSize), 0);
  const bool text_field = IsTextField(field_no);
  // A pattern is matched as text; the record id has none.
  if (!value.empty() && IsLike(operation) && !text_field)
    throw base::Exception(std::string(head) + "'like / not like' operation call with not string field!");
  uint8_t* flags = value_buffer.data() + layout.NullOffset;
  if (operation == soIsNull || (operation == soEqual && value.empty())) {
    operation = soEqual;
    std::memset(flags, 255, static_cast<size_t>(layout.NullSize));
  } else if (operation == soIsNotNull || (operation == soNotEqual && value.empty())) {
    operation = soNotEqual;
    std::memset(flags, 255, static_cast<size_t>(layout.NullSize));
  }
  if (value.empty()) return;
  if (field == nullptr) {
    Store<int32_t>(value_buffer.data() + layout.DataSize, base::StrToInt(value));
    return;
  }
  uint8_t* place = value_buffer.data() + layout.FieldOffsets[static_cast<size_t>(field_no)];
  const int32_t size = field->FieldSize;
  switch (field->FieldType) {
    case ftString:
      std::memcpy(place, value.data(), std::min(value.size(), static_cast<size_t>(size > 0 ? size - 1 : 0)));
      break;
    case ftSmallint: Store<int16_t>(place, static_cast<int16_t>(base::StrToInt(value))); break;
    case ftWord: Store<uint16_t>(place, static_cast<uint16_t>(base::StrToInt(value))); break;
    case ftInteger: Store<int32_t>(place, base::StrToInt(value)); break;
    case ftBoolean: Store<uint16_t>(place, base::SameText(value, "true") ? 1 : 0); break;
    case ftFloat:
    case ftCurrency: Store<double>(place, base::StrToFloat(value)); break;
    case ftDate:
    case ftTime:
    case ftDateTime: ConvertDateTimeToField(field->FieldType, place, FilterDateTime(value)); break;
    case ftWideString: {
      const std::u16string wide = data::Utf8ToUtf16(value);
      const size_t n = std::min(wide.size(), static_cast<size_t>(size > 2 ? (size - 2) / 2 : 0));
      std::memcpy(place, wide.data(), n * 2);
      break;
    }
    case ftLargeint: Store<int64_t>(place, base::StrToInt64(value)); break;
    default: throw base::Exception(std::string(head) + "unsupported field type!");
  }
}

bool TSoloDataset::IsTextField(int32_t field_no) const {
  if (field_no < 0) return false;
  const TFieldType type = dm_->Fields().at(static_cast<size_t>(field_no)).FieldType;
  return type == ftString || type == ftWideString;
}

// A key value stored at its field's place in its own type: numbers keep
// their bits and dates their milliseconds, where text would round them.
void TSoloDataset::PrepareKeyBuffer(int32_t field_no, const base::Variant& key,
                                    std::vector<uint8_t>& value_buffer) {
  const FieldHeaderType* field = field_no >= 0 ? &dm_->Fields().at(static_cast<size_t>(field_no)) : nullptr;
  const TRecordLayout& layout = dm_->Layout();
  value_buffer.assign(static_cast<size_t>(layout.RecordSize), 0);
  if (field == nullptr) {
    Store<int32_t>(value_buffer.data() + layout.DataSize, key.AsInteger());
    return;
  }
  uint8_t* place = value_buffer.data() + layout.FieldOffsets[static_cast<size_t>(field_no)];
  switch (field->FieldType) {
    case ftSmallint: Store<int16_t>(place, static_cast<int16_t>(key.AsInt64())); break;
    case ftWord: Store<uint16_t>(place, static_cast<uint16_t>(key.AsInt64())); break;
    case ftInteger: Store<int32_t>(place, static_cast<int32_t>(key.AsInt64())); break;
    case ftLargeint: Store<int64_t>(place, key.AsInt64()); break;
    case ftBoolean: Store<uint16_t>(place, key.AsBoolean() ? 1 : 0); break;
    case ftFloat:
    case ftCurrency: Store<double>(place, key.AsDouble()); break;
    case ftDate:
    case ftTime:
    case ftDateTime: ConvertDateTimeToField(field->FieldType, place, key.AsDateTime()); break;
    default: throw base::Exception("Error in TSoloDataSet.PrepareValueBuffer - unsupported field type!");
  }
}

bool TSoloDataset::IsRecordMatches(const TSearchOperation& condition, TFilterOptions options,
                                   const uint8_t* record) {
  const bool ignore_case = (options & foCaseInsensitive) != 0;
  if (IsLike(condition.Operation)) {
    if (condition.FieldNo < 0 || NullBit(record, condition.FieldNo)) return false;
    const FieldHeaderType& f = dm_->Fields().at(static_cast<size_t>(condition.FieldNo));
    const int32_t off = dm_->Layout().FieldOffsets[static_cast<size_t>(condition.FieldNo)];
    bool m;
    if (f.FieldType == ftWideString) {
      m = engine::MatchLikePatternW(FieldWideText(record + off, f.FieldSize).c_str(),
                                     FieldWideText(condition.ValueBuffer.data() + off, f.FieldSize).c_str(),
                                     ignore_case);
    } else {
      m = engine::MatchLikePattern(FieldText(record + off, f.FieldSize).c_str(),
                                    FieldText(condition.ValueBuffer.data() + off, f.FieldSize).c_str(),
                                    ignore_case);
    }
    return condition.Operation == soLike ? m : !m;
  }
  TKeyOptions o;
  o.ExactDates = true;
  o.IgnoreCase = ignore_case;
  o.PartialKey = condition.PartialCompare;
  // +1: the record's field is smaller than the value.
  const int32_t c = CompareIndexKeys(condition.ValueBuffer.data(), record, OneFieldKey(condition.FieldNo), 1,
                                     dm_->Layout(), dm_->Fields(), o);
  switch (condition.Operation) {
    case soEqual: return c == 0;
    case soNotEqual: return c != 0;
    case soLessOrEqual: return c >= 0;
    case soGreaterOrEqual: return c <= 0;
    case soLess: return c > 0;
    case soGreater: return c < 0;
    default:
      throw base::Exception(
          "TSoloDataSet.IsRecordMatches - Unsupported search operation in TSoloDataSet.IsRecordMatches");
  }
}

// --- the records of one condition ---

// An index whose first field is the condition's, ascending, and for a
// text field of the filter's case mode; -1 when none serves.
int32_t TSoloDataset::IndexForCondition(const TSearchOperation& condition, TFilterOptions options) {
  const int32_t i = FindIndexForFields(condition.FieldName, "", (options & foCaseInsensitive) == 0);
  if (i < 0 || i >= dm_->IndexCount() || dm_->Index(i).Descending != 0 ||
      (dm_->Index(i).Options & ixDescending) != 0)
    return -1;
  return i;
}

void TSoloDataset::GetMatchedRecordsArray(const TSearchOperation& condition, TFilterOptions options,
                                          int32_t& count, std::vector<int32_t>& records, uint8_t mode) {
  TManagerLock l(*dm_);
  records.clear();
  count = 0;
  const int32_t n = dm_->Header().RecordCount;
  TSlRecordsArray& cache = dm_->Records();
  const int32_t index_no = IndexForCondition(condition, options);
  if (index_no < 0) {
    for (int32_t r = 0; r < n; ++r)
      if (IsRecordMatches(condition, options, cache.GetRecordPtr(r))) records.push_back(r);
    count = static_cast<int32_t>(records.size());
    return;
  }
  if (IsLike(condition.Operation))
    throw base::Exception(
        "TSoloDataSet.GetMatchedRecordsArray - Like operator is not supported in GetMatchedRecordsArray "
        "procedure.");
  dm_->EnsureIndexBuilt(index_no);
  const TSlIntArray& a = dm_->IndexArray(index_no);
  const IndexHeaderType key = OneFieldKey(condition.FieldNo);
  TKeyOptions o;
  o.ExactDates = true;
  o.IgnoreCase = (options & foCaseInsensitive) != 0;
  auto compare_at = [&](int32_t p, bool partial) {
    o.PartialKey = partial;
    return CompareIndexKeys(condition.ValueBuffer.data(), cache.GetRecordPtr(a[p]), key, 1, dm_->Layout(),
                            dm_->Fields(), o);
  };
  const bool search_partial = (options & foNoPartialCompare) == 0;
  int32_t lo = 0, hi = n, pos = -1;
  while (lo < hi && pos < 0) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = compare_at(mid, search_partial);
    if (c == 0)
      pos = mid;
    else if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (pos < 0) pos = lo;
  const bool found = pos < n && compare_at(pos, condition.PartialCompare) == 0;
  int32_t first = pos, last = pos;
  if (found) {
    while (first > 0 && compare_at(first - 1, condition.PartialCompare) == 0) --first;
    while (last + 1 < n && compare_at(last + 1, condition.PartialCompare) == 0) ++last;
  }
  // Selected position ranges [from, to) in index order.
  std::pair<int32_t, int32_t> ranges[2] = {{0, 0}, {0, 0}};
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
          "TSoloDataSet.IsRecordMatches - Unsupported search operation in TSoloDataSet.IsRecordMatches");
  }
  for (const auto& [from, to] : ranges) {
    if (to <= from) continue;
    count += to - from;
    if (mode == 0)
      for (int32_t p = from; p < to; ++p) records.push_back(a[p]);
  }
}

void TSoloDataset::MarkMatchedRecords(const TSearchOperation& condition, TFilterOptions options,
                                      TBitsArray& bits) {
  const int32_t n = std::min(dm_->Header().RecordCount, bits.Count());
  if (n <= 0) return;
  if (IsLike(condition.Operation)) {
    TSlRecordsArray& cache = dm_->Records();
    for (int32_t r = 0; r < n; ++r)
      if (!IsFieldNull(r, condition.FieldNo) && IsRecordMatches(condition, options, cache.GetRecordPtr(r)))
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
