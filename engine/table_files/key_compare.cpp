/*
 * Orders two record images by the leading key fields of an index. CompareIndexKeys walks the
 * fields, settles record ids and nulls itself, and hands other values to CompareValue, which picks
 * the comparison for the type; the first difference ends the walk. ComparedBytes repeats the type
 * cases of CompareValue to tell how many bytes a value takes, so a type added to one must be added
 * to the other. No state is kept between calls.
 */
#include "engine/table_files/key_compare.h"

#include <cmath>
#include <cstring>

#include "storage/collation.h"

namespace engine {

namespace {

constexpr int32_t kMsPerDay = 86400000;
constexpr int32_t kDateDelta = 693594;  // day number of 1899-12-30

template <typename T>
T Load(const uint8_t* p) {
  // Copied rather than cast, because a value inside a record image need not be aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
int32_t Order(T x, T y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

// NaN sorts before every number and equals NaN, so the order stays total.
int32_t OrderDouble(double x, double y) {
  const bool nx = std::isnan(x), ny = std::isnan(y);
  // Order alone would answer 0 for NaN against any number, as both of its tests are false, and
  // equality would no longer be transitive.
  if (nx || ny) return nx == ny ? 0 : (nx ? -1 : 1);
  return Order(x, y);
}

size_t TextLength(const uint8_t* p, int32_t size) {
  const void* z = std::memchr(p, 0, static_cast<size_t>(size));
  return z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) : static_cast<size_t>(size);
}

int32_t Sign(int32_t c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int32_t CompareString(const uint8_t* a, const uint8_t* b, int32_t size, bool ignore_case,
                      bool partial) {
  // Bounded by the field size: a stored text without its terminator is
  // never read past its field.
  uint32_t n = static_cast<uint32_t>(size);
  if (partial) {
    n = static_cast<uint32_t>(TextLength(a, size));
    // An empty probe text matches every stored text. Otherwise only the probe's length counts:
    // "ab" equals a stored "abcd".
    if (n == 0) return 0;
  }
  const char* x = reinterpret_cast<const char*>(a);
  const char* y = reinterpret_cast<const char*>(b);
  // Sign reduces the collation result to -1, 0 or +1, the only values callers expect, and makes
  // negating it for a descending field harmless.
  return Sign(ignore_case ? storage::CollateCompareTextLen(x, y, n)
                          : storage::CollateCompareStrLen(x, y, n));
}

// Folds only A to Z, so 65 becomes 97; accented and other letters keep their case difference.
uint16_t FoldUnit(uint16_t u, bool ignore_case) {
  return ignore_case && u >= 'A' && u <= 'Z' ? static_cast<uint16_t>(u + 32) : u;
}

int32_t CompareWide(const uint8_t* a, const uint8_t* b, int32_t size, bool ignore_case,
                    bool partial) {
  const int32_t units = size / 2;
  auto length = [units](const uint8_t* p) {
    int32_t n = 0;
    while (n < units && Load<uint16_t>(p + 2 * n) != 0) ++n;
    return n;
  };
  const int32_t la = length(a);
  int32_t lb = length(b);
  // Only the stored text is cut. A probe "ab" then equals "abcd", while a probe "abcd" still sorts
  // after a stored "ab".
  if (partial && lb > la) lb = la;
  for (int32_t i = 0; i < la && i < lb; ++i) {
    const uint16_t x = FoldUnit(Load<uint16_t>(a + 2 * i), ignore_case);
    const uint16_t y = FoldUnit(Load<uint16_t>(b + 2 * i), ignore_case);
    if (x != y) return x < y ? -1 : 1;
  }
  return Order(la, lb);
}

// Before day 0 the time of day is subtracted, so the fraction counts away from zero: noon on day
// 693595 gives 1.5, noon on day 693593 gives -1.5.
double DateTimeValue(int64_t date, int64_t time) {
  const double d = static_cast<double>(date - kDateDelta);
  const double t = static_cast<double>(time) / kMsPerDay;
  return d >= 0 ? d + t : d - t;
}

int32_t CompareDateTime(double x, double y, bool exact) {
  // Beyond +-2^53 ms no value is a real time stamp; such values and NaN keep
  // a total order without the integer conversion.
  constexpr double kLimit = 9007199254740992.0;
  // The tests are negated so that NaN, for which < is false, leaves here too; converting it to an
  // integer below would be undefined.
  if (!(std::fabs(x) < kLimit) || !(std::fabs(y) < kLimit)) return OrderDouble(x, y);
  const int64_t mx = static_cast<int64_t>(std::nearbyint(x));
  const int64_t my = static_cast<int64_t>(std::nearbyint(y));
  if (mx == my) return 0;
  if (!exact) {
    const double vx = DateTimeValue(mx / kMsPerDay, mx % kMsPerDay);
    const double vy = DateTimeValue(my / kMsPerDay, my % kMsPerDay);
    if (std::fabs(vx - vy) < 1e-8) return 0;
  }
  // Same day: the later time; other days: the later day. Both are the
  // order of the millisecond counts.
  return Order(mx, my);
}

int32_t CompareValue(const FieldHeaderType& f, const uint8_t* a, const uint8_t* b,
                     bool ignore_case, const TKeyOptions& o) {
  switch (f.FieldType) {
    case ftString:
      return CompareString(a, b, f.FieldSize, ignore_case, o.PartialKey);
    case ftWideString:
      return CompareWide(a, b, f.FieldSize, ignore_case, o.PartialKey);
    case ftSmallint:
      return Order(Load<int16_t>(a), Load<int16_t>(b));
    case ftWord:
      return Order(Load<uint16_t>(a), Load<uint16_t>(b));
    case ftInteger:
    case ftTime:
      return Order(Load<int32_t>(a), Load<int32_t>(b));
    case ftLargeint:
      return Order(Load<int64_t>(a), Load<int64_t>(b));
    case ftBoolean:
      // Any nonzero byte is true, so 1 and 255 compare equal.
      return Order(a[0] != 0, b[0] != 0);
    case ftFloat:
    case ftCurrency:
      return OrderDouble(Load<double>(a), Load<double>(b));
    case ftDate: {
      // Whole days: the exact and the tolerant rule agree.
      const int32_t x = Load<int32_t>(a), y = Load<int32_t>(b);
      return Order(x < 1 ? 1 : x, y < 1 ? 1 : y);
    }
    case ftDateTime:
      return CompareDateTime(Load<double>(a), Load<double>(b), o.ExactDates);
    default:
      return 0;
  }
}

}  // namespace

int32_t ComparedBytes(const FieldHeaderType& field) {
  switch (field.FieldType) {
    case ftString:
    case ftWideString: return field.FieldSize < 0 ? 0 : field.FieldSize;
    case ftSmallint:
    case ftWord: return 2;
    case ftBoolean: return 1;
    case ftInteger:
    case ftTime:
    case ftDate: return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDateTime: return 8;
    default: return 0;
  }
}

int32_t CompareIndexKeys(const uint8_t* a, const uint8_t* b, const IndexHeaderType& index,
                         int32_t field_count, const TRecordLayout& layout,
                         const std::vector<FieldHeaderType>& fields, TKeyOptions options) {
  // Callers may compare fewer fields than the index has, to search by a leading part of the key; a
  // count of 0 makes any two records equal.
  if (field_count > index.FieldCount) field_count = index.FieldCount;
  for (int32_t i = 0; i < field_count; ++i) {
    const int32_t f = index.FieldNumbers[static_cast<size_t>(i)];
    // A negative field number stands for the record id, read directly behind the field data. It
    // returns without the direction step below, so descending flags do not touch it.
    if (f < 0) {
      const int32_t c = Order(Load<uint32_t>(a + layout.DataSize), Load<uint32_t>(b + layout.DataSize));
      if (c != 0) return c;
      continue;
    }
    // The two flags do not cancel out: a field descends when its bit is clear, when Descending is
    // set, or both.
    const bool ascending = index.Ascending(i) && index.Descending == 0;
    const bool ignore_case =
        options.IgnoreCase || index.CaseInsensitiveField(i) || index.CaseInsensitive != 0;
    const bool na = layout.NullBit(a, f), nb = layout.NullBit(b, f);
    int32_t c;
    // The value bytes of a null are not read. The result still passes through the direction below,
    // so nulls come last in a descending field.
    if (na || nb) {
      c = na == nb ? 0 : (na ? -1 : 1);
    } else {
      const int32_t off = layout.FieldOffsets[static_cast<size_t>(f)];
      c = CompareValue(fields[static_cast<size_t>(f)], a + off, b + off, ignore_case, options);
    }
    // With a descending second field, (5, 2) against (5, 7) ties on 5, gets -1 for 2 against 7,
    // and answers +1.
    if (c != 0) return ascending ? c : -c;
  }
  return 0;
}

}  // namespace engine
