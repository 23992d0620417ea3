/*
 * Checks the splitting of field name lists, the random suffix added to names and the numeric field
 * types, without a table or database.
 */
#include "engine/engine_utils.h"

#include <gtest/gtest.h>

#include "engine/field_types.h"

namespace engine {
namespace {

// Adjacent separators count as one, but a blank between them makes an empty name, as does a
// leading separator; a trailing one adds nothing.
TEST(SplitFieldNames, SeparatorRunsAndBlanks) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"A,B", {"A", "B"}},          {"A;B", {"A", "B"}},          {"A , B", {"A", "B"}},
      {"A,;B", {"A", "B"}},         {"A, ;B", {"A", "", "B"}},    {"A,B,", {"A", "B"}},
      {",A", {"", "A"}},            {"  Name ", {"Name"}},        {"", {}},
  };
  for (const Case& c : cases) {
    // The entry already present shows that names are appended and that the result counts only the
    // new ones.
    std::vector<std::string> list{"kept"};
    EXPECT_EQ(SplitFieldNames(c.text, list), static_cast<int>(c.names.size())) << c.text;
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(list, expected) << c.text;
  }
}

TEST(AddRandomSuffix, OneToFiveDigitsWithoutLeadingZeros) {
  // The suffix is random, so the rule is tried on many draws.
  for (int i = 0; i < 200; ++i) {
    const std::string s = AddRandomSuffix("id");
    ASSERT_EQ(s.substr(0, 2), "id");
    const std::string digits = s.substr(2);
    ASSERT_GE(digits.size(), 1u);
    ASSERT_LE(digits.size(), 5u);
    // A lone "0" is the one suffix that may start with zero.
    ASSERT_TRUE(digits == "0" || digits[0] != '0') << s;
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
  }
}

TEST(FieldTypes, NumericTestExcludesBcd) {
  for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftAutoInc, ftLargeint})
    EXPECT_TRUE(IsNumericFieldType(t));
  for (TFieldType t : {ftBCD, ftString, ftDate, ftBoolean, ftBlob})
    EXPECT_FALSE(IsNumericFieldType(t));
}

}  // namespace
}  // namespace engine
