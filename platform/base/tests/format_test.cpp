#include "platform/base/format.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/base/process.h"

namespace base {
namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = FormatSettings(); }
  void TearDown() override { SetFormatSettings(saved_); }
  void Use(char decimal, char date_sep, const char* short_date) {
    TFormatSettings s;
    s.DecimalSeparator = decimal;
    s.DateSeparator = date_sep;
    s.ShortDateFormat = short_date;
    SetFormatSettings(s);
  }
  TFormatSettings saved_;
};

TEST_F(FormatTest, TwoDecimalsWithTheLocaleSeparatorAndNoGrouping) {
  Use(',', '.', "dd.mm.yyyy");
  EXPECT_EQ(FormatFloat2(1234567.891), "1234567,89");
  EXPECT_EQ(FormatFloat2(0.005), "0,01");
  EXPECT_DOUBLE_EQ(StrToFloat("12,5"), 12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-1e3"), -1000.0);
}

TEST_F(FormatTest, StrToFloatRefusesNonFiniteHexBlanksAndOverflow) {
  Use('.', '/', "m/d/yyyy");
  for (const char* bad : {"nan", "inf", "-inf", "0x1p3", "", " 1", "1 ", "1.2.3", "e5", "1e", "abc"})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  EXPECT_THROW(StrToFloat("1e999"), EConvertError);
}

TEST_F(FormatTest, ShortDatesRoundTrip) {
  Use('.', '.', "dd.mm.yyyy");
  const TDateTime d = EncodeDate(2005, 7, 4);
  EXPECT_EQ(DateToStr(d), "04.07.2005");
  EXPECT_EQ(StrToDate("4.7.2005"), d);
  EXPECT_EQ(StrToDateTime("04.07.2005 13:45:30"), ComposeDateTime(d, EncodeTime(13, 45, 30, 0)));
  EXPECT_THROW(StrToDate("31.02.2005"), EConvertError);
  EXPECT_THROW(StrToDateTime("04.07.2005 25:00"), EConvertError);
  Use('.', '/', "m/d/yyyy");
  EXPECT_EQ(DateToStr(d), "7/4/2005");
  EXPECT_EQ(StrToDate("7/4/2005"), d);
  EXPECT_EQ(FormatDateTime("YYYYMMDD", d), "20050704");
  EXPECT_EQ(FormatDateTime("hh:mm", ComposeDateTime(d, EncodeTime(9, 5, 0, 0))), "09:05");
}

TEST(ProcessTest, OnlyWebAndMailAddressesOpen) {
  EXPECT_TRUE(IsOpenableUrl("https://example.org/"));
  EXPECT_TRUE(IsOpenableUrl("MAILTO:someone@example.org"));
  EXPECT_FALSE(IsOpenableUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsOpenableUrl("/usr/bin/xterm"));
  EXPECT_FALSE(OpenUrl("javascript:alert(1)"));
  EXPECT_FALSE(StartProgram("/nonexistent/program", {}));
  EXPECT_TRUE(StartProgram("true", {}));
}

}  // namespace
}  // namespace base
