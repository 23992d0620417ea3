/*
 * Formats one fixed date and time with several patterns and compares the text exactly.
 */
#include "imaging/date_format.h"

#include <gtest/gtest.h>

namespace imaging {
namespace {

TEST(FormatDateWith, DateAndTimeTokens) {
  const base::TDateTime when = base::EncodeDate(2024, 3, 7) + base::EncodeTime(14, 5, 9, 0);
  EXPECT_EQ(FormatDateWith("dd/mm/yyyy", when), "07/03/2024");
  EXPECT_EQ(FormatDateWith("d mmm yy", when), "7 Mar 24");
  EXPECT_EQ(FormatTimeWith("hh:nn:ss", when), "14:05:09");
  // After h, mm means minutes, not the month.
  EXPECT_EQ(FormatTimeWith("h:mm am/pm", when), "2:05 pm");
}

}  // namespace
}  // namespace imaging
