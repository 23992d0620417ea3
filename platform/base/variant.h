// A value of one of the variant types (Empty, Null, numbers, dates,
// booleans, strings), with the conversions datasets and their callers use.
//
// Type codes are fixed numbers, because messages show them ("Unsupported
// variant type 258"). BLOB values travel as varString holding raw bytes.
// Converting Null to anything raises EVariantError; Empty converts to the
// type's zero.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/exception.h"

namespace base {

enum TVarType : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varBoolean = 11,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varString = 0x100,
  varArray = 0x2000,
};

class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(bool value) : type_(varBoolean), value_(static_cast<int64_t>(value)) {}
  Variant(int32_t value) : type_(varInteger), value_(static_cast<int64_t>(value)) {}
  Variant(int64_t value) : type_(varInt64), value_(value) {}
  Variant(double value) : type_(varDouble), value_(value) {}
  Variant(const char* value) : type_(varString), value_(std::string(value)) {}
  Variant(std::string value) : type_(varString), value_(std::move(value)) {}

  static Variant Null();
  static Variant Integer(TVarType type, int64_t value);  // varSmallint ... varInt64
  static Variant Date(TDateTime value);
  static Variant Currency(double value);  // kept to 4 decimals
  static Variant Array(std::vector<Variant> elements);

  TVarType VarType() const { return type_; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsArray() const { return type_ == varArray; }
  const std::vector<Variant>& Elements() const;

  std::string AsString() const&;
  // A temporary hands its text over instead of copying it (BLOB values are
  // whole pictures).
  std::string AsString() &&;
  // The text a string variant holds, nullptr for any other type.
  const std::string* StringValue() const {
    return type_ == varString ? &std::get<std::string>(value_) : nullptr;
  }
  int64_t AsInt64() const;
  int32_t AsInteger() const;
  double AsDouble() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;

  // Same type and value (arrays element by element).
  bool operator==(const Variant& other) const;

 private:
  [[noreturn]] void CannotConvert(const char* to) const;

  TVarType type_ = varEmpty;
  std::variant<std::monostate, int64_t, double, std::string, std::vector<Variant>> value_;
};

// "Null", "String", "Integer", ...: the names messages give the types.
std::string VarTypeName(TVarType type);

// 15 significant digits, shortest form, the locale's decimal separator.
std::string FloatToStr(double value);

}  // namespace base
