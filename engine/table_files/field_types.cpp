/*
 * Sorts field types into numeric and indexable ones; the second test relies on the enum's ordinals
 * from ftString to ftDateTime.
 */
#include "engine/table_files/field_types.h"

namespace engine {

bool IsNumericFieldType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
         t == ftAutoInc || t == ftLargeint;
}

bool IsIndexableFieldType(TFieldType t) {
  return (t >= ftString && t <= ftDateTime) || t == ftWideString || t == ftLargeint;
}

}  // namespace engine
