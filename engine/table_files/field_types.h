// The field types and index options of the engine are the dataset
// vocabulary's (their ordinals are what field headers store), and the plain
// definitions a new table is made from.
#pragma once

#include <cstdint>
#include <string>

#include "platform/data/data_types.h"

namespace engine {

using data::TFieldType;
using data::ftUnknown;
using data::ftString;
using data::ftSmallint;
using data::ftInteger;
using data::ftWord;
using data::ftBoolean;
using data::ftFloat;
using data::ftCurrency;
using data::ftBCD;
using data::ftDate;
using data::ftTime;
using data::ftDateTime;
using data::ftBytes;
using data::ftVarBytes;
using data::ftAutoInc;
using data::ftBlob;
using data::ftMemo;
using data::ftGraphic;
using data::ftFmtMemo;
using data::ftFixedChar;
using data::ftWideString;
using data::ftLargeint;

using data::TIndexOptions;
using data::ixPrimary;
using data::ixUnique;
using data::ixDescending;
using data::ixCaseInsensitive;
using data::ixExpression;
using data::ixNonMaintained;

using data::IsBlobFieldType;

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

bool IsNumericFieldType(TFieldType t);
bool IsIndexableFieldType(TFieldType t);

}  // namespace engine
