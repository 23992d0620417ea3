/*
 * Turns a condition's value into a buffer laid out like a record, then tests records against it.
 * PrepareConditionValue starts from text and PrepareConditionKey from a typed key; both write at
 * the field's own offset. RecordMatchesCondition can therefore compare buffer and record as two
 * records, or read a pattern from the place where the record has its text. The buffer is only good
 * for the table layout it was prepared with.
 */
#include "engine/dataset/condition_values.h"

#include <algorithm>
#include <cstring>

#include "engine/dataset/like_match.h"
#include "engine/table_files/key_compare.h"
#include "platform/base/exception.h"
#include "platform/base/format.h"
#include "platform/base/strings.h"
#include "platform/data/field.h"

namespace engine {

namespace {

constexpr double kMsPerDay = 86400000.0;

// The stored form of a date or time: ftDate the day number (1 January of
// year 1 is day 1), ftTime the milliseconds since midnight, ftDateTime the
// total milliseconds as a double.
void ConvertDateTimeToField(TFieldType type, uint8_t* place, base::TDateTime value) {
  int h, mi, s, ms;
  base::DecodeTime(value, h, mi, s, ms);
  // The cast drops the fraction, which is the time of day, and leaves whole days.
  const int32_t day = static_cast<int32_t>(value) + data::kDateDelta;
  // For example, 01:02:03.004 gives 3723 seconds and so 3723004.
  const int32_t msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms;
  if (type == ftDate) {
    std::memcpy(place, &day, 4);
  } else if (type == ftTime) {
    std::memcpy(place, &msecs, 4);
  } else {
    // Day 2 at one second past midnight gives 2 * 86400000 + 1000 = 172801000.
    const double total = static_cast<double>(day) * kMsPerDay + msecs;
    std::memcpy(place, &total, 8);
  }
}

// Reads n digits at pos; false when there are fewer.
bool Digits(const std::string& s, size_t& pos, size_t n, int& value) {
  // pos moves on only when all n digits were read; on failure value may hold a partial number and
  // must not be used.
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
  // Takes "2024-03-05", "2024-03-05 14:30" and "2024-03-05T14:30:15.250", but not "2024-3-5",
  // since each part has a fixed width. The conditions depend on || running left to right: p is
  // tested against the size before a character is read and stepped over.
  size_t p = 0;
  int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
  if (!Digits(s, p, 4, y) || p >= s.size() || s[p++] != '-' || !Digits(s, p, 2, mo) ||
      p >= s.size() || s[p++] != '-' || !Digits(s, p, 2, d))
    return false;
  if (p < s.size()) {
    if ((s[p] != ' ' && s[p] != 'T') || !Digits(s, ++p, 2, h) || p >= s.size() || s[p++] != ':' ||
        !Digits(s, p, 2, mi))
      return false;
    // Milliseconds can only follow seconds: "14:30.250" is refused here because a colon must come
    // next.
    if (p < s.size() && (s[p] != ':' || !Digits(s, ++p, 2, sec))) return false;
    if (p < s.size() && (s[p] != '.' || !Digits(s, ++p, 3, ms))) return false;
    if (p != s.size()) return false;
  }
  // Well-formed but impossible values such as 30 February or hour 24 are refused too, and
  // FilterDateTime then tries the locale's form.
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

// Copies bytes because a field's offset need not suit the alignment of T. The type named at the
// call decides how many bytes are written.
template <typename T>
void Store(uint8_t* place, T value) {
  std::memcpy(place, &value, sizeof(T));
}

// The text of a stored string field, never read past the field's size.
std::string FieldText(const uint8_t* place, int32_t size) {
  const void* end = std::memchr(place, 0, static_cast<size_t>(size));
  const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - place)
                       : static_cast<size_t>(size);
  return std::string(reinterpret_cast<const char*>(place), n);
}

// size counts bytes, two to a character. Reading ends at a zero character or at the last whole
// pair, so a size of 7 yields three at most.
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

bool ConditionFieldIsText(const TConditionTable& table, int32_t field_no) {
  // A negative number stands for the record id, which is never text.
  if (field_no < 0) return false;
  const TFieldType type = table.Fields.at(static_cast<size_t>(field_no)).FieldType;
  return type == ftString || type == ftWideString;
}

// operation is changed in place for null tests, so the caller must keep the new operation together
// with the buffer.
void PrepareConditionValue(const TConditionTable& table, int32_t field_no, uint8_t& operation,
                           const std::string& value, std::vector<uint8_t>& value_buffer) {
  const char* head = "Error in TSoloDataSet.PrepareValueBuffer - ";
  const TRecordLayout& layout = table.Layout;
  const FieldHeaderType* field =
      field_no >= 0 ? &table.Fields.at(static_cast<size_t>(field_no)) : nullptr;
  // Zero filling clears the null flags and also supplies the terminator of any string copied in
  // later.
  value_buffer.assign(static_cast<size_t>(layout.RecordSize), 0);
  const bool text_field = ConditionFieldIsText(table, field_no);
  // A pattern is matched as text; the record id has none.
  if (!value.empty() && IsLikeOperation(operation) && !text_field)
    throw base::Exception(std::string(head) +
                          "'like / not like' operation call with not string field!");
  uint8_t* flags = value_buffer.data() + layout.NullOffset;
  // A null test becomes a plain comparison with a buffer whose null flags are all set, so the
  // field's own bit need not be looked up. Equal or not equal to an empty value is treated the
  // same way.
  if (operation == soIsNull || (operation == soEqual && value.empty())) {
    operation = soEqual;
    std::memset(flags, 255, static_cast<size_t>(layout.NullSize));
  } else if (operation == soIsNotNull || (operation == soNotEqual && value.empty())) {
    operation = soNotEqual;
    std::memset(flags, 255, static_cast<size_t>(layout.NullSize));
  }
  if (value.empty()) return;
  if (field == nullptr) {
    // The buffer holds the record id at DataSize, as a 32-bit integer.
    Store<int32_t>(value_buffer.data() + layout.DataSize, base::StrToInt(value));
    return;
  }
  uint8_t* place = value_buffer.data() + layout.FieldOffsets[static_cast<size_t>(field_no)];
  const int32_t size = field->FieldSize;
  switch (field->FieldType) {
    case ftString:
      // Copies one byte less than the field holds so that the last stays zero: a field of 10 bytes
      // takes at most 9.
      std::memcpy(place, value.data(),
                  std::min(value.size(), static_cast<size_t>(size > 0 ? size - 1 : 0)));
      break;
    case ftSmallint: Store<int16_t>(place, static_cast<int16_t>(base::StrToInt(value))); break;
    case ftWord: Store<uint16_t>(place, static_cast<uint16_t>(base::StrToInt(value))); break;
    case ftInteger: Store<int32_t>(place, base::StrToInt(value)); break;
    // Whatever is not "true", in any letter case, is stored as false.
    case ftBoolean: Store<uint16_t>(place, base::SameText(value, "true") ? 1 : 0); break;
    case ftFloat:
    case ftCurrency: Store<double>(place, base::StrToFloat(value)); break;
    case ftDate:
    case ftTime:
    case ftDateTime: ConvertDateTimeToField(field->FieldType, place, FilterDateTime(value)); break;
    case ftWideString: {
      const std::u16string wide = data::Utf8ToUtf16(value);
      // Room for a two-byte terminator is kept back: a field of 10 bytes takes (10 - 2) / 2 = 4
      // characters.
      const size_t n = std::min(wide.size(), static_cast<size_t>(size > 2 ? (size - 2) / 2 : 0));
      std::memcpy(place, wide.data(), n * 2);
      break;
    }
    case ftLargeint: Store<int64_t>(place, base::StrToInt64(value)); break;
    default: throw base::Exception(std::string(head) + "unsupported field type!");
  }
}

// A key value stored at its field's place in its own type: numbers keep
// their bits and dates their milliseconds, where text would round them.
void PrepareConditionKey(const TConditionTable& table, int32_t field_no, const base::Variant& key,
                         std::vector<uint8_t>& value_buffer) {
  const FieldHeaderType* field =
      field_no >= 0 ? &table.Fields.at(static_cast<size_t>(field_no)) : nullptr;
  const TRecordLayout& layout = table.Layout;
  // No null flag is set afterwards, so a key prepared here counts as a value and not as null.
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
    // Text fields end up here as well; their values are prepared by PrepareConditionValue.
    default:
      throw base::Exception("Error in TSoloDataSet.PrepareValueBuffer - unsupported field type!");
  }
}

bool RecordMatchesCondition(const TConditionTable& table, const TSearchOperation& condition,
                            TFilterOptions options, const uint8_t* record) {
  const bool ignore_case = (options & foCaseInsensitive) != 0;
  if (IsLikeOperation(condition.Operation)) {
    // A null field matches neither like nor not like, so this must return before the result is
    // negated below.
    if (condition.FieldNo < 0 || table.Layout.NullBit(record, condition.FieldNo)) return false;
    const FieldHeaderType& f = table.Fields.at(static_cast<size_t>(condition.FieldNo));
    const int32_t off = table.Layout.FieldOffsets[static_cast<size_t>(condition.FieldNo)];
    bool m;
    if (f.FieldType == ftWideString) {
      m = engine::MatchLikePatternW(
          FieldWideText(record + off, f.FieldSize).c_str(),
          FieldWideText(condition.ValueBuffer.data() + off, f.FieldSize).c_str(), ignore_case);
    } else {
      m = engine::MatchLikePattern(
          FieldText(record + off, f.FieldSize).c_str(),
          FieldText(condition.ValueBuffer.data() + off, f.FieldSize).c_str(), ignore_case);
    }
    return condition.Operation == soLike ? m : !m;
  }
  TKeyOptions o;
  o.ExactDates = true;
  o.IgnoreCase = ignore_case;
  o.PartialKey = condition.PartialCompare;
  // +1: the record's field is smaller than the value.
  const int32_t c =
      CompareIndexKeys(condition.ValueBuffer.data(), record, OneFieldKey(condition.FieldNo), 1,
                       table.Layout, table.Fields, o);
  // The sign speaks for the value, not the record, so the tests look reversed. With value 10 and a
  // record holding 7, c is positive: less and less-or-equal hold, greater does not. This relies on
  // OneFieldKey being ascending.
  switch (condition.Operation) {
    case soEqual: return c == 0;
    case soNotEqual: return c != 0;
    case soLessOrEqual: return c >= 0;
    case soGreaterOrEqual: return c <= 0;
    case soLess: return c > 0;
    case soGreater: return c < 0;
    default:
      throw base::Exception(
          "TSoloDataSet.IsRecordMatches - Unsupported search operation in "
          "TSoloDataSet.IsRecordMatches");
  }
}

}  // namespace engine
