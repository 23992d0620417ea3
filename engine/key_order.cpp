/*
 * Orders two record images by walking an index's key fields until one differs. Each field is first
 * checked for null, then compared by its stored type, and the sign is turned for descending order.
 * The result is negative, zero or positive, and zero means that every key field is equal.
 */
#include "engine/key_order.h"

#include <cstring>

#include "engine/data_manager.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

// Copied out with memcpy because a field's offset in the record need not suit the alignment of T.
template <typename T>
int CompareAs(const uint8_t* a, const uint8_t* b) {
  T x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : (y < x ? 1 : 0);
}

// A zero byte ends the text early, and size bounds text that fills the field. "ab" sorts before
// "abc", since its zero is lower than 'c'. Bytes compare as unsigned, which puts those from 0x80
// up after ASCII.
int CompareText(const uint8_t* a, const uint8_t* b, int32_t size, bool ignore_case) {
  for (int32_t i = 0; i < size; ++i) {
    char x = static_cast<char>(a[i]), y = static_cast<char>(b[i]);
    if (ignore_case) {
      x = base::LowerCaseChar(x);
      y = base::LowerCaseChar(y);
    }
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

int CompareField(const FieldHeaderType& f, const uint8_t* a, const uint8_t* b, bool ignore_case) {
  switch (f.FieldType) {
    case ftString:
    case ftFixedChar:
      return CompareText(a, b, f.FieldSize, ignore_case);
    case ftSmallint:
      return CompareAs<int16_t>(a, b);
    case ftWord:
      return CompareAs<uint16_t>(a, b);
    case ftBoolean:
      return CompareAs<uint8_t>(a, b);
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
      return CompareAs<int32_t>(a, b);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return CompareAs<double>(a, b);
    case ftLargeint:
      return CompareAs<int64_t>(a, b);
    default:
      return std::memcmp(a, b, static_cast<size_t>(f.FieldSize));
  }
}

// One bit per field, lowest first: field 10 is bit 2 of the second byte from NullOffset.
bool IsNull(const TRecordLayout& l, const uint8_t* rec, int32_t field) {
  return (rec[l.NullOffset + field / 8] >> (field % 8)) & 1;
}

}  // namespace

int CompareRecordKeysBasic(const TSoloDataManager& m, const IndexHeaderType& index,
                           const uint8_t* a, const uint8_t* b) {
  const TRecordLayout& l = m.Layout();
  for (int32_t i = 0; i < index.FieldCount; ++i) {
    const int32_t fno = index.FieldNumbers[static_cast<size_t>(i)];
    int c = 0;
    // A negative field number selects the record id stored right after the data. It skips the sign
    // change below, so it sorts ascending even in a descending index.
    if (fno < 0) {
      c = CompareAs<int32_t>(a + l.DataSize, b + l.DataSize);
    } else {
      const bool na = IsNull(l, a, fno), nb = IsNull(l, b, fno);
      // The value bytes of a null field are not compared; two nulls count as equal.
      if (na || nb) {
        c = na == nb ? 0 : (na ? -1 : 1);
      } else {
        const FieldHeaderType& f = m.Fields()[static_cast<size_t>(fno)];
        const int32_t off = l.FieldOffsets[static_cast<size_t>(fno)];
        c = CompareField(f, a + off, b + off, index.CaseInsensitive || index.CaseInsensitiveField(i));
      }
      // Turns the null order as well, so nulls come last in a descending field.
      if (index.Descending || !index.Ascending(i)) c = -c;
    }
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace engine
