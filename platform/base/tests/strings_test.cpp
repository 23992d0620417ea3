/*
 * Pins down integer parsing, case and trim handling, hex output and quoting with literal examples.
 * Refused numbers must raise EConvertError with the input quoted unchanged in the message, while
 * StrToIntDef returns its default instead.
 */
#include "platform/base/strings.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"

namespace base {
namespace {

TEST(StrToIntTest, AcceptsDecimalAndHexInRangeAndRefusesBlanksAndJunk) {
  struct Case { const char* text; int64_t value; };
  const Case good[] = {{"0", 0}, {"-12", -12}, {"+7", 7}, {"$FF", 255}, {"0x10", 16},
                       {"2147483647", 2147483647}, {"-2147483648", -2147483648LL}};
  for (const Case& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  // 2147483648 is one past the largest 32-bit value. Surrounding blanks are refused too, so a
  // caller that accepts padded text has to trim it first.
  for (const char* bad : {"", " 1", "1 ", "12a", "-", "$", "2147483648", "1.5"}) {
    try {
      StrToInt(bad);
      FAIL() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(StringsTest, CaseAndTrim) {
  EXPECT_EQ(UpperCase("abcÄz"), "ABCÄZ");  // only ASCII letters change
  EXPECT_TRUE(SameText("Holiday", "hOLIDAY"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(ErrorText("TSoloFile", "Open", "x"), "Error in TSoloFile.Open - x");
  EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
}

}  // namespace
}  // namespace base

TEST(QuotingTest, QuotedKeepsInnerQuotesAndAnsiQuotedStrDoublesThem) {
  EXPECT_EQ(base::Quoted("a\"b"), "\"a\"b\"");
  EXPECT_EQ(base::AnsiQuotedStr("a\"b"), "\"a\"\"b\"");
  // Only the chosen quote character is doubled, here the apostrophe.
  EXPECT_EQ(base::AnsiQuotedStr("it's", '\''), "'it''s'");
  EXPECT_EQ(base::AnsiQuotedStr(""), "\"\"");
}
