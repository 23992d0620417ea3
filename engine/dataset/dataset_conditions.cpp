// The condition services of the filter parser and of the searches:
// literals turned into value buffers and one record tested against one
// condition; the filter switch and a record shown as the current one.
//
// A value buffer is a stored record image holding the literal at the
// field's place (the record id in its slot); its null flags are all set
// when the condition compares with null, all clear otherwise. A null field
// sorts before every value, so [Age] < 30 holds for a null Age.
#include <cstring>

#include "engine/dataset/condition_key.h"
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

void TSoloDataset::SetFiltered(bool value) {
  if (Active()) CheckBrowseMode();
  data::TDataSet::SetFiltered(value);
  if (!Active()) return;
  TDatasetLock l(*this);
  if (value) filter_.SwitchedOn();
  RebuildVisibleRecords();
  First();
}

bool TSoloDataset::IsRecordVisible(const uint8_t* record, bool check_on_filter_record) {
  bool accept = true;
  if (master_detail_.IsMasterLinkUsable()) accept = master_detail_.Matches(record);
  if (accept) accept = filter_.Matches(record);
  return accept && (!check_on_filter_record || filter_.AcceptedByEvent(record));
}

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
  if (!value.empty() && IsLikeOperation(operation) && !text_field)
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
  if (IsLikeOperation(condition.Operation)) {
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

}  // namespace engine
