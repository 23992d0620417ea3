/*
 * Draws 200 random suffixes and checks that the prefix is kept and that one to five decimal digits
 * follow, with a leading zero only as the lone digit 0.
 */
#include "engine/table_manager/generated_names.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(AddRandomSuffix, OneToFiveDigitsWithoutLeadingZeros) {
  for (int i = 0; i < 200; ++i) {
    const std::string s = AddRandomSuffix("id");
    ASSERT_EQ(s.substr(0, 2), "id");
    const std::string digits = s.substr(2);
    ASSERT_GE(digits.size(), 1u);
    ASSERT_LE(digits.size(), 5u);
    ASSERT_TRUE(digits == "0" || digits[0] != '0') << s;
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
  }
}

}  // namespace
}  // namespace engine
