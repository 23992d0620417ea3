/*
 * Builds typed values and converts them to text, numbers, dates and booleans. The type code
 * decides how the payload is read: integers, booleans and currency sit in an int64_t,
 * floating-point numbers and dates in a double, text in a std::string. Code and payload must
 * therefore agree, or std::get throws std::bad_variant_access. AsInteger narrows the result of
 * AsInt64, while AsDateTime and AsBoolean fall back on AsDouble for non-text values.
 */
#include "platform/base/variant.h"

#include <cmath>
#include <utility>
#include <cstdio>
#include <limits>

#include "platform/base/format.h"
#include "platform/base/strings.h"

namespace base {

namespace {
constexpr int64_t kCurrencyScale = 10000;
}

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

// The value is stored as given, without a check that it fits the type; the type must be one whose
// payload is read as int64_t.
Variant Variant::Integer(TVarType type, int64_t value) {
  Variant v(value);
  v.type_ = type;
  return v;
}

Variant Variant::Date(TDateTime value) {
  Variant v(value);
  v.type_ = varDate;
  return v;
}

Variant Variant::Currency(double value) {
  // Currency is a whole count of ten-thousandths: 12.34567 becomes 123456.7, is rounded to 123457
  // and reads back as 12.3457.
  Variant v(static_cast<int64_t>(std::llround(value * kCurrencyScale)));
  v.type_ = varCurrency;
  return v;
}

Variant Variant::Array(std::vector<Variant> elements) {
  Variant v;
  v.type_ = varArray;
  v.value_ = std::move(elements);
  return v;
}

const std::vector<Variant>& Variant::Elements() const {
  if (type_ != varArray) CannotConvert("Array");
  return std::get<std::vector<Variant>>(value_);
}

std::string VarTypeName(TVarType type) {
  switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "SmallInt";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    case varArray: return "Array";
  }
  return "Unknown";
}

void Variant::CannotConvert(const char* to) const {
  throw EVariantError("Could not convert variant of type (" + VarTypeName(type_) + ") into type (" + to + ")");
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  // %G drops trailing zeros and turns to an exponent for large values: 1e15 gives "1E+15".
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string out = buffer;
  for (char& c : out)
    if (c == '.') c = FormatSettings().DecimalSeparator;
  return out;
}

std::string Variant::AsString() && {
  // The type code stays varString after the move, but the text is gone, so the object must not be
  // read for its value again.
  if (type_ == varString) return std::move(std::get<std::string>(value_));
  return static_cast<const Variant&>(*this).AsString();
}

std::string Variant::AsString() const& {
  switch (type_) {
    case varEmpty: return "";
    // CannotConvert is [[noreturn]], so control never falls into the next case.
    case varNull: CannotConvert("String");
    case varBoolean: return std::get<int64_t>(value_) ? "True" : "False";
    case varDouble:
    case varSingle: return FloatToStr(std::get<double>(value_));
    case varCurrency: return FloatToStr(static_cast<double>(std::get<int64_t>(value_)) / kCurrencyScale);
    case varDate: {
      const TDateTime d = std::get<double>(value_);
      // A whole number has no time part, so a moment at exactly midnight prints as a date alone.
      return d == std::trunc(d) ? DateToStr(d) : DateTimeToStr(d);
    }
    case varString: return std::get<std::string>(value_);
    case varArray: CannotConvert("String");
    default: return IntToStr(std::get<int64_t>(value_));
  }
}

int64_t Variant::AsInt64() const {
  switch (type_) {
    case varEmpty: return 0;
    case varNull:
    case varArray: CannotConvert("Int64");
    // True converts to -1 although the payload is 1; AsDouble does the same.
    case varBoolean: return std::get<int64_t>(value_) ? -1 : 0;
    case varDouble:
    case varSingle:
    case varDate: {
      const double d = std::get<double>(value_);
      // The limit lies just below 2^63 (about 9.22e18), because casting a double outside the
      // int64_t range is undefined; NaN and infinities are refused for the same reason.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18) CannotConvert("Int64");
      return static_cast<int64_t>(std::nearbyint(d));
    }
    // llround takes halves away from zero, so currency 2.5 gives 3, while a double 2.5 gives 2
    // through nearbyint in the default rounding mode.
    case varCurrency: return static_cast<int64_t>(std::llround(static_cast<double>(std::get<int64_t>(value_)) / kCurrencyScale));
    case varString: {
      try {
        return StrToInt64(Trim(std::get<std::string>(value_)));
      } catch (const EConvertError&) {
        CannotConvert("Int64");
      }
    }
    default: return std::get<int64_t>(value_);
  }
}

int32_t Variant::AsInteger() const {
  const int64_t v = AsInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) CannotConvert("Integer");
  return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
  switch (type_) {
    case varEmpty: return 0;
    case varNull:
    case varArray: CannotConvert("Double");
    case varDouble:
    case varSingle:
    case varDate: return std::get<double>(value_);
    case varCurrency: return static_cast<double>(std::get<int64_t>(value_)) / kCurrencyScale;
    case varBoolean: return std::get<int64_t>(value_) ? -1.0 : 0.0;
    case varString: {
      try {
        return StrToFloat(Trim(std::get<std::string>(value_)));
      } catch (const EConvertError&) {
        CannotConvert("Double");
      }
    }
    default: return static_cast<double>(std::get<int64_t>(value_));
  }
}

TDateTime Variant::AsDateTime() const {
  if (type_ == varNull) CannotConvert("Date");
  if (type_ == varString) {
    const std::string& s = std::get<std::string>(value_);
    try {
      // Text is passed on untrimmed here, unlike in the numeric conversions.
      return StrToDateTime(s);
    } catch (const EConvertError&) {
      CannotConvert("Date");
    }
  }
  return AsDouble();
}

bool Variant::AsBoolean() const {
  // Refused here so that the message names Boolean; AsDouble would name Double.
  if (type_ == varNull || type_ == varArray) CannotConvert("Boolean");
  if (type_ == varString) {
    const std::string t = Trim(std::get<std::string>(value_));
    if (SameText(t, "True")) return true;
    if (SameText(t, "False")) return false;
  }
  // Text other than True or False must parse as a number: "2" is true, "0" is false, and "x"
  // raises the error for Double.
  return AsDouble() != 0;
}

bool Variant::operator==(const Variant& other) const { return type_ == other.type_ && value_ == other.value_; }

}  // namespace base
