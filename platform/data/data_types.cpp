/*
 * Sorts field types into blob and string groups and gives their display names, all from the
 * ordinal alone.
 */
#include "platform/data/data_types.h"

namespace data {

bool IsBlobFieldType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo;
}

bool IsStringFieldType(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

const char* FieldTypeName(TFieldType type) {
  static const char* const kNames[] = {
      "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
      "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
      "Largeint"};
  // The table is indexed by ordinal, so its order must match TFieldType: 23 gives "FixedChar",
  // while 26, past the last entry, gives "Unknown".
  return type <= ftLargeint ? kNames[type] : "Unknown";
}

}  // namespace data
