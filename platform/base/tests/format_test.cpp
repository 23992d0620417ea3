/*
 * Checks how numbers and dates are written and parsed under chosen separators and date orders, and
 * which addresses and programs the process helpers accept. The format settings are shared state,
 * so the FormatTest fixture saves them before each test and restores them afterwards. Its tests
 * call Use before converting anything, and some call it again to switch conventions.
 */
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
    // Starts from a default-constructed record, so fields not set here do not carry over from an
    // earlier Use.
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
  // Rounds to two decimals and not down to "0,00"; the comma comes from the settings.
  EXPECT_EQ(FormatFloat2(0.005), "0,01");
  EXPECT_DOUBLE_EQ(StrToFloat("12,5"), 12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-1e3"), -1000.0);
}

TEST_F(FormatTest, StrToFloatRefusesNonFiniteHexBlanksAndOverflow) {
  Use('.', '/', "m/d/yyyy");
  // The C function strtod would take "nan", "inf", "0x1p3" and " 1", so these rows show that the
  // parser is stricter.
  for (const char* bad : {"nan", "inf", "-inf", "0x1p3", "", " 1", "1 ", "1.2.3", "e5", "1e", "abc"})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  // Well-formed, but too large for a double: it raises instead of returning infinity.
  EXPECT_THROW(StrToFloat("1e999"), EConvertError);
}

TEST_F(FormatTest, StrToFloatAcceptsDecimalsAndRefusesNonNumbers) {
  Use('.', '/', "m/d/yyyy");
  EXPECT_DOUBLE_EQ(StrToFloat("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-3e2"), -300.0);
  EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
  for (const char* bad : {"nan", "inf", "-Infinity", "0x1p3", "", " 1", "1 ", "1e", "--1", "1e99999"}) {
    // Written as try and catch because the message is checked as well as the type; reaching
    // ADD_FAILURE means that nothing was thrown.
    try {
      StrToFloat(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

TEST(FormatDateTimeTest, PictureLetters) {
  // The day, month, minute and second have one digit each, so padded and unpadded letters give
  // different text.
  const TDateTime when = ComposeDateTime(EncodeDate(2024, 3, 7), EncodeTime(14, 5, 9, 42));
  // Half past midnight shows that hour 0 is written as 12 on the 12-hour clock.
  const TDateTime morning = ComposeDateTime(EncodeDate(2024, 3, 7), EncodeTime(0, 30, 0, 0));
  // With when, "mm" straight after the hour gives the minutes, 05, and elsewhere the month, 03.
  // Quoted text is copied as it stands, even when its closing quote is absent.
  const struct {
    const char* picture;
    TDateTime value;
    const char* text;
  } cases[] = {
      {"dd/mm/yyyy", when, "07/03/2024"},
      {"d mmm yy", when, "7 Mar 24"},
      {"dddd d mmmm", when, "Thursday 7 March"},
      {"ddd", when, "Thu"},
      {"hh:nn:ss.zzz", when, "14:05:09.042"},
      {"h:mm am/pm", when, "2:05 pm"},
      {"h:mm AM/PM", morning, "12:30 AM"},
      {"hh nn mm", when, "14 05 03"},  // a letter between the hour and "mm": the month
      {"'mm' \"d\" yyyy", when, "mm d 2024"},
      {"'open", when, "open"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.picture, c.value), c.text) << c.picture;
}

TEST_F(FormatTest, ShortDatesRoundTrip) {
  Use('.', '.', "dd.mm.yyyy");
  const TDateTime d = EncodeDate(2005, 7, 4);
  EXPECT_EQ(DateToStr(d), "04.07.2005");
  // Parsing accepts single digits although the format writes two.
  EXPECT_EQ(StrToDate("4.7.2005"), d);
  EXPECT_EQ(StrToDateTime("04.07.2005 13:45:30"), ComposeDateTime(d, EncodeTime(13, 45, 30, 0)));
  // A day the month does not have is refused, not carried over into March.
  EXPECT_THROW(StrToDate("31.02.2005"), EConvertError);
  EXPECT_THROW(StrToDateTime("04.07.2005 25:00"), EConvertError);
  // The month now comes first, so "7/4/2005" is read as the same 4 July.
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
  // The scheme test fails first, so no program is started.
  EXPECT_FALSE(OpenUrl("javascript:alert(1)"));
  // A path that does not exist makes the start itself fail, while "true" is found through PATH.
  EXPECT_FALSE(StartProgram("/nonexistent/program", {}));
  EXPECT_TRUE(StartProgram("true", {}));
}

}  // namespace
}  // namespace base
