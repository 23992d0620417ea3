// Field types as stored in a field header: the class library's field-type
// ordinals.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

enum TFieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
};

// Index options as the one-byte set stored in ".idx".
enum TIndexOption : uint8_t {
  ixPrimary = 1,
  ixUnique = 2,
  ixDescending = 4,
  ixCaseInsensitive = 8,
  ixExpression = 16,
  ixNonMaintained = 32,
};
using TIndexOptions = uint8_t;

// A field as the caller defines it for a new table.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int32_t Size = 0;
  bool Required = false;
};

// An index as the caller defines it; field lists are separated by ';' or ','.
struct TIndexDef {
  std::string Name;
  std::string Fields;
  TIndexOptions Options = 0;
  std::string DescFields;
  std::string CaseInsFields;
};

bool IsBlobFieldType(TFieldType t);
bool IsNumericFieldType(TFieldType t);
bool IsIndexableFieldType(TFieldType t);

}  // namespace engine
