/*
 * Converts between the native bytes of the current record and strings, numbers, dates, booleans
 * and variants. Reads go through GetData, which has the dataset fill a zeroed buffer; where the
 * type converts, a null reads as zero, false or empty text, so a caller that must tell them apart
 * uses IsNull or Value. Writes encode the value and end in SetData, which checks the read-only
 * flag, passes the bytes to the dataset and marks the field modified. Blob text goes through a
 * stream instead. Setters hand over to one another when the field's type differs from the type of
 * the value.
 */
#include "platform/data/field.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/base/format.h"
#include "platform/base/stream.h"
#include "platform/base/strings.h"
#include "platform/data/dataset.h"

namespace data {

namespace {

template <typename T>
T Read(const std::vector<uint8_t>& native) {
  // Bytes that native does not supply stay zero, and the min keeps the copy inside both buffers.
  // Copying also avoids reading a T through a pointer to bytes.
  T value{};
  std::memcpy(&value, native.data(), std::min(sizeof value, native.size()));
  return value;
}

constexpr double kMSecsPerDay = 86400000.0;

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    // The high bits of the lead byte give the length: 110 means two bytes, 1110 three and 11110
    // four. A byte that fits no case, or a sequence cut short by the end of the text, keeps the
    // defaults above, so it yields U+FFFD and the loop moves on by one byte.
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 14 && i + 2 < text.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c >> 3) == 30 && i + 3 < text.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000) {
      // Code points beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600 here; its upper
      // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // A high surrogate is joined only with a low one directly after it, and ++i consumes that
    // second unit. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
    // partner becomes U+FFFD in the next branch.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[n] is the first byte to be left out, and it exists because text is longer than bytes
  // here. Cutting "a\xC3\xA9" to 2 finds the continuation byte A9, steps back to C3 and keeps "a".
  size_t n = bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

TField::TField(TDataSet* dataset, std::string name, TFieldType type, int size, TFieldKind kind)
    : dataset_(dataset), name_(std::move(name)), type_(type), size_(size), kind_(kind) {}

int TField::DataSize() const {
  // GetData sizes its buffer by this, so it has to agree with what the dataset writes there. Text
  // sizes include the terminator, one byte for UTF-8 and two for a UTF-16 unit. Types without a
  // native form give 0.
  switch (type_) {
    case ftString:
    case ftFixedChar: return size_ + 1;
    case ftWideString: return size_ + 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBytes: return size_;
    case ftVarBytes: return size_ + 2;
    default: return 0;
  }
}

// A null buffer asks the dataset only whether there is a value, without copying it.
bool TField::IsNull() const { return !dataset_->GetFieldData(this, nullptr); }

bool TField::GetData(std::vector<uint8_t>& native) const {
  // The buffer is sized and zeroed anew, so nothing of an earlier read remains. With a size of 0,
  // as for blobs, the dataset gets nullptr and the call answers only whether there is a value.
  native.assign(static_cast<size_t>(DataSize()), 0);
  return dataset_->GetFieldData(this, native.empty() ? nullptr : native.data());
}

void TField::CheckWritable() const {
  // The flag does not bind fields of a kind other than fkData, so their values can be filled in
  // even when they are read-only to users.
  if (read_only_ && !Calculated())
    throw EDatabaseError("Field '" + name_ + "' cannot be modified");
}

void TField::SetData(const void* native) {
  CheckWritable();
  dataset_->SetFieldData(this, native);
  // Set only once the dataset has taken the value; if SetFieldData throws, the flag keeps its
  // earlier state.
  modified_ = true;
}

void TField::Validate(const void* native) {
  (void)native;
  if (OnValidate) OnValidate(*this);
}

void TField::CannotConvert(const char* to) const {
  throw EDatabaseError("Cannot access field '" + name_ + "' as type " + to);
}

std::string TField::AsString() const {
  // Blobs are handled first because their DataSize is 0, so the native buffer below could not hold
  // their bytes.
  if (IsBlob()) {
    if (IsNull()) return "";
    return dataset_->BlobBytes(const_cast<TField*>(this));
  }
  std::vector<uint8_t> native;
  if (!GetData(native)) return "";
  switch (type_) {
    case ftString:
    case ftFixedChar:
      // The length ends at the terminator or, if there is none, at the end of the buffer.
      return std::string(reinterpret_cast<const char*>(native.data()),
                         strnlen(reinterpret_cast<const char*>(native.data()), native.size()));
    case ftWideString: {
      std::u16string text;
      dataset_->DataConvert(*this, native.data(), &text, false);
      return Utf16ToUtf8(text);
    }
    case ftBoolean: return AsBoolean() ? "True" : "False";
    case ftFloat:
    case ftCurrency:
    case ftBCD: return base::FloatToStr(Read<double>(native));
    case ftDate: return base::DateToStr(AsDateTime());
    case ftTime: return base::FormatDateTime("hh:nn:ss", AsDateTime());
    case ftDateTime: return base::DateTimeToStr(AsDateTime());
    case ftBytes:
    case ftVarBytes: return std::string(native.begin(), native.end());
    default: return base::IntToStr(AsLargeInt());
  }
}

void TField::SetAsString(const std::string& value) {
  if (IsBlob()) {
    // This path does not pass through SetData, so it makes the read-only check and sets modified_
    // itself. The stream is destroyed before the flag is set, so whatever its destructor does
    // comes first.
    CheckWritable();
    auto stream = dataset_->CreateBlobStream(this, bmWrite);
    stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    stream.reset();
    modified_ = true;
    return;
  }
  switch (type_) {
    case ftString:
    case ftFixedChar: {
      // The buffer is one byte longer than the longest cut text, so a zero always follows it. With
      // size_ 8, six two-byte characters (12 bytes) are cut to four.
      std::vector<char> native(static_cast<size_t>(size_ + 1), 0);
      const std::string cut = CutUtf8(value, static_cast<size_t>(size_));
      std::memcpy(native.data(), cut.data(), cut.size());
      SetData(native.data());
      return;
    }
    case ftWideString: {
      const std::u16string text = Utf8ToUtf16(value);
      std::vector<uint8_t> native(static_cast<size_t>(DataSize()), 0);
      dataset_->DataConvert(*this, &text, native.data(), true);
      SetData(native.data());
      return;
    }
    // Empty text is an error here, whereas the number and date types below take it as null.
    case ftBoolean:
      if (base::SameText(value, "True")) return SetAsBoolean(true);
      if (base::SameText(value, "False")) return SetAsBoolean(false);
      throw base::EConvertError("'" + value + "' is not a valid boolean value");
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      if (value.empty()) return Clear();
      return SetAsFloat(base::StrToFloat(value));
    case ftDate:
    case ftTime:
    case ftDateTime:
      if (value.empty()) return Clear();
      return SetAsDateTime(type_ == ftDate ? base::StrToDate(value) : base::StrToDateTime(value));
    case ftBytes:
    case ftVarBytes: {
      std::vector<uint8_t> native(static_cast<size_t>(DataSize()), 0);
      std::memcpy(native.data(), value.data(), std::min(value.size(), native.size()));
      SetData(native.data());
      return;
    }
    default:
      if (value.empty()) return Clear();
      return SetAsInteger(base::StrToInt64(value));
  }
}

int64_t TField::AsLargeInt() const {
  std::vector<uint8_t> native;
  if (!GetData(native)) return 0;
  switch (type_) {
    case ftSmallint: return Read<int16_t>(native);
    case ftWord: return Read<uint16_t>(native);
    case ftBoolean: return Read<uint16_t>(native) != 0 ? 1 : 0;
    case ftInteger:
    case ftAutoInc: return Read<int32_t>(native);
    case ftLargeint: return Read<int64_t>(native);
    case ftFloat:
    case ftCurrency:
    // Rounds in the current floating-point mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    case ftBCD: return static_cast<int64_t>(std::nearbyint(Read<double>(native)));
    case ftString:
    case ftFixedChar:
    case ftWideString: return base::StrToInt64(AsString());
    default: CannotConvert("Integer");
  }
}

int32_t TField::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

void TField::SetAsInteger(int64_t value) {
  // Eight bytes hold the widest integer form; narrower ones use the front of the buffer. Float and
  // text fields return through their own setters, so SetData at the end sees integer bytes only.
  uint8_t native[8] = {};
  switch (type_) {
    case ftSmallint: {
      const auto v = static_cast<int16_t>(value);
      std::memcpy(native, &v, 2);
      break;
    }
    case ftWord:
    case ftBoolean: {
      const auto v = static_cast<uint16_t>(type_ == ftBoolean ? (value != 0) : value);
      std::memcpy(native, &v, 2);
      break;
    }
    case ftInteger:
    case ftAutoInc: {
      const auto v = static_cast<int32_t>(value);
      std::memcpy(native, &v, 4);
      break;
    }
    case ftLargeint: std::memcpy(native, &value, 8); break;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return SetAsFloat(static_cast<double>(value));
    case ftString:
    case ftFixedChar:
    case ftWideString: return SetAsString(base::IntToStr(value));
    default: CannotConvert("Integer");
  }
  SetData(native);
}

double TField::AsFloat() const {
  std::vector<uint8_t> native;
  switch (type_) {
    case ftFloat:
    case ftCurrency:
    case ftBCD: return GetData(native) ? Read<double>(native) : 0.0;
    case ftDate:
    case ftTime:
    case ftDateTime: return AsDateTime();
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      const std::string s = AsString();
      return s.empty() ? 0.0 : base::StrToFloat(s);
    }
    default: return static_cast<double>(AsLargeInt());
  }
}

void TField::SetAsFloat(double value) {
  switch (type_) {
    case ftFloat:
    case ftCurrency:
    case ftBCD: SetData(&value); return;
    case ftDate:
    case ftTime:
    case ftDateTime: SetAsDateTime(value); return;
    case ftString:
    case ftFixedChar:
    case ftWideString: SetAsString(base::FloatToStr(value)); return;
    default:
      // NaN and infinity have no integer value and casting them is undefined, so they are refused
      // before the rounding.
      if (!std::isfinite(value)) CannotConvert("Float");
      SetAsInteger(static_cast<int64_t>(std::nearbyint(value)));
  }
}

base::TDateTime TField::AsDateTime() const {
  std::vector<uint8_t> native;
  switch (type_) {
    // Day 693595 less kDateDelta is 1.0, which is 1899-12-31.
    case ftDate: return GetData(native) ? Read<int32_t>(native) - kDateDelta : 0.0;
    case ftTime: return GetData(native) ? Read<int32_t>(native) / kMSecsPerDay : 0.0;
    case ftDateTime: {
      if (!GetData(native)) return 0.0;
      const double ms = Read<double>(native);
      // Splits the milliseconds into whole days and a remainder within one day. ComposeDateTime
      // joins the two because plain addition would be wrong before 1899-12-30: there the number is
      // negative but its fraction still counts forward, so -1.25 is 06:00 on 1899-12-29.
      const double days = std::floor(ms / kMSecsPerDay);
      return base::ComposeDateTime(days - kDateDelta, (ms - days * kMSecsPerDay) / kMSecsPerDay);
    }
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      const std::string s = AsString();
      return s.empty() ? 0.0 : base::StrToDateTime(s);
    }
    default: CannotConvert("DateTime");
  }
}

void TField::SetAsDateTime(base::TDateTime value) {
  if (!std::isfinite(value)) CannotConvert("DateTime");
  int y, m, d, h, mi, s, ms;
  base::DecodeDate(value, y, m, d);
  base::DecodeTime(value, h, mi, s, ms);
  // trunc takes the date part of a negative value correctly: -1.25 gives -1 + 693594 = 693593,
  // where floor would land a day too early. The time part, 06:00, comes separately from DecodeTime
  // and makes 21,600,000 ms.
  const int32_t day = static_cast<int32_t>(std::trunc(value)) + kDateDelta;
  const int32_t msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms;
  switch (type_) {
    case ftDate: SetData(&day); return;
    case ftTime: SetData(&msecs); return;
    case ftDateTime: {
      // Worked out in double because the product is far beyond the range of int32.
      const double native = static_cast<double>(day) * kMSecsPerDay + msecs;
      SetData(&native);
      return;
    }
    case ftString:
    case ftFixedChar:
    case ftWideString: SetAsString(base::DateTimeToStr(value)); return;
    default: CannotConvert("DateTime");
  }
}

bool TField::AsBoolean() const {
  if (type_ == ftBoolean) {
    std::vector<uint8_t> native;
    return GetData(native) && Read<uint16_t>(native) != 0;
  }
  if (IsStringFieldType(type_)) {
    const std::string s = AsString();
    if (base::SameText(s, "True")) return true;
    // A null text field reads as "", so it counts as false too. Text other than these words
    // raises.
    if (base::SameText(s, "False") || s.empty()) return false;
    CannotConvert("Boolean");
  }
  // Float fields are rounded on the way, so 0.4 counts as false.
  return AsLargeInt() != 0;
}

void TField::SetAsBoolean(bool value) {
  if (IsStringFieldType(type_)) return SetAsString(value ? "True" : "False");
  SetAsInteger(value ? 1 : 0);
}

base::Variant TField::Value() const {
  // Asked first because the typed getters below would turn a null into 0, false or "".
  if (IsNull()) return base::Variant::Null();
  switch (type_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo: return base::Variant(AsString());
    case ftSmallint: return base::Variant::Integer(base::varSmallint, AsLargeInt());
    case ftWord: return base::Variant::Integer(base::varWord, AsLargeInt());
    case ftInteger:
    case ftAutoInc: return base::Variant(AsInteger());
    case ftLargeint: return base::Variant(AsLargeInt());
    case ftBoolean: return base::Variant(AsBoolean());
    case ftCurrency: return base::Variant::Currency(AsFloat());
    case ftFloat:
    case ftBCD: return base::Variant(AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime: return base::Variant::Date(AsDateTime());
    default: return base::Variant::Null();
  }
}

void TField::SetValue(const base::Variant& value) {
  // Null and Empty variants both clear the field, whatever its type.
  if (value.IsNull() || value.IsEmpty()) return Clear();
  switch (type_) {
    case ftBoolean: return SetAsBoolean(value.AsBoolean());
    case ftFloat:
    case ftCurrency:
    case ftBCD: return SetAsFloat(value.AsDouble());
    case ftDate:
    case ftTime:
    case ftDateTime: return SetAsDateTime(value.AsDateTime());
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
    case ftLargeint: return SetAsInteger(value.AsInt64());
    default:
      // A variant that already holds a string is passed on as it is; others are turned into text
      // first. Text, byte and blob fields all take this way.
      if (const std::string* text = value.StringValue()) return SetAsString(*text);
      return SetAsString(value.AsString());
  }
}

}  // namespace data
