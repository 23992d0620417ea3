/*
 * Checks how variants convert to text, numbers, dates and booleans, which conversions raise
 * EVariantError, and what counts as equal. Null must refuse conversion while Empty gives the zero
 * value.
 */
#include "platform/base/variant.h"

#include <gtest/gtest.h>

#include "platform/base/format.h"

namespace base {
namespace {

TEST(VariantTest, NullRaisesEmptyIsZero) {
  const Variant null = Variant::Null();
  EXPECT_TRUE(null.IsNull());
  try {
    (void)null.AsString();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (String)");
  }
  EXPECT_THROW((void)null.AsDateTime(), EVariantError);
  EXPECT_THROW((void)null.AsInteger(), EVariantError);
  const Variant empty;
  EXPECT_EQ(empty.AsString(), "");
  EXPECT_EQ(empty.AsInteger(), 0);
}

TEST(VariantTest, TextForms) {
  TFormatSettings s;
  // The expected date text depends on the current format settings, so the format is set before any
  // text is made.
  s.ShortDateFormat = "m/d/yyyy";
  SetFormatSettings(s);
  EXPECT_EQ(Variant(int32_t{42}).AsString(), "42");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  // Fifteen significant digits are kept, which also hides the binary rounding error of 0.1 above.
  EXPECT_EQ(Variant(1.0 / 3).AsString(), "0.333333333333333");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant::Date(EncodeDate(2005, 7, 4)).AsString(), "7/4/2005");
  EXPECT_EQ(Variant::Currency(12.34567).AsString(), "12.3457");
  EXPECT_EQ(Variant(std::string("a\0b", 3)).AsString().size(), 3u);  // BLOB bytes stay whole
}

TEST(VariantTest, NumericConversions) {
  EXPECT_EQ(Variant("17").AsInteger(), 17);
  EXPECT_THROW((void)Variant("x").AsInteger(), EVariantError);
  // 2^40 fits the 64-bit payload but not int32_t, so the narrowing must raise rather than wrap.
  EXPECT_THROW((void)Variant(int64_t{1} << 40).AsInteger(), EVariantError);
  EXPECT_DOUBLE_EQ(Variant("2.5").AsDouble(), 2.5);
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant(int32_t{0}).AsBoolean());
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // halves to even
  EXPECT_EQ(Variant::Integer(varWord, 7).VarType(), varWord);
  const Variant arr = Variant::Array({Variant("a"), Variant(int32_t{1})});
  ASSERT_TRUE(arr.IsArray());
  EXPECT_EQ(arr.Elements().size(), 2u);
  EXPECT_TRUE(arr == Variant::Array({Variant("a"), Variant(int32_t{1})}));
  // The numbers are equal but the type codes are varInteger and varInt64, and equality compares
  // both.
  EXPECT_FALSE(Variant(int32_t{1}) == Variant(int64_t{1}));
}

}  // namespace
}  // namespace base
