/*
 * Checks that IsNumericFieldType accepts integer, float, currency and auto-increment types but
 * refuses BCD, text, date, boolean and BLOB.
 */
#include "engine/table_files/field_types.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(FieldTypes, NumericTestExcludesBcd) {
  for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftAutoInc, ftLargeint})
    EXPECT_TRUE(IsNumericFieldType(t));
  for (TFieldType t : {ftBCD, ftString, ftDate, ftBoolean, ftBlob})
    EXPECT_FALSE(IsNumericFieldType(t));
}

}  // namespace
}  // namespace engine
