/*
 * Checks the shared helpers for progress, hourglass, temporary files, rounding, number parsing and
 * date text, and repeats some pixel format checks. Most helpers are plain functions of their
 * arguments. The hourglass keeps a process-wide depth and handler, and temporary files live in a
 * real folder, so those two tests put back what they change.
 */
#include "imaging/dv_misc.h"

#include <gtest/gtest.h>

#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "imaging/dib_types.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"

namespace imaging {
namespace {

TEST(FireProgress, ReportsOnlyChangesWithinZeroToHundred) {
  std::vector<int> fired;
  // The handler stores what it is given, so the list shows which calls fired, while the return
  // value is the percentage the caller would pass as the last argument next time.
  TDedaravuProgressEvent record = [&](const void*, uint8_t p) { fired.push_back(p); };
  // An empty range from 0 to 0 counts as 0 percent instead of dividing by zero, and it fires
  // because the last value was 7.
  EXPECT_EQ(FireProgress(nullptr, 5, 0, 0, record, 7), 0);
  // 50 of 200 is 25 percent, the same as the last value, so nothing fires.
  EXPECT_EQ(FireProgress(nullptr, 50, 0, 200, record, 25), 25);
  // The start value differs from real percentages, so even a first 0 is reported.
  EXPECT_EQ(FireProgress(nullptr, 0, 0, 100, record, kNoPercentYet), 0);
  // 500 of 100 is cut to 100 percent.
  EXPECT_EQ(FireProgress(nullptr, 500, 0, 100, record, 0), 100);
  EXPECT_EQ(FireProgress(nullptr, int64_t{1} << 40, 0, int64_t{1} << 41, record, 0), 50);
  EXPECT_EQ(fired, (std::vector<int>{0, 0, 100, 50}));
  EXPECT_EQ(FireProgress(nullptr, 30, 0, 100, nullptr, 0), 0);
}

TEST(Hourglass, OnlyTheOutermostPairShowsAndHides) {
  std::vector<bool> shown;
  // The handler refers to a local vector, so it has to be removed before this test returns.
  SetHourglassHandler([&](bool busy) { shown.push_back(busy); });
  BeginHourglass();
  BeginHourglass();
  EndHourglass();
  EXPECT_EQ(HourglassDepth(), 1);
  EndHourglass();
  EndHourglass();  // unbalanced: ignored
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(HourglassDepth(), 0);
  SetHourglassHandler(nullptr);
}

TEST(CreateTempFile, CreatesNumberedPrivateFilesExclusively) {
  // The extension is accepted with or without its dot. These first calls also make sure that the
  // folder exists before a link is placed in it below.
  const std::string first = CreateTempFile("En", "tif");
  const std::string second = CreateTempFile("En", ".tif");
  const std::string folder = AddBackslash(TempFolder());
  EXPECT_EQ(first.substr(0, folder.size()), folder);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.ends_with(".tif"));
  struct stat st;
  // lstat looks at the entry itself, so a link in place of the file would be seen as a link.
  ASSERT_EQ(lstat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(TempFolder().c_str(), &st), 0);
  // No permission bits for group or others may be set on the folder.
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A name taken by a link is skipped, never followed.
  const std::string next = folder + "Lk0.x";
  // The link points at nothing, so a check that followed it would take the name for free. Number 0
  // must count as used, and the file gets number 1. The test needs Lk0.x and Lk1.x to be unused at
  // the start.
  ASSERT_EQ(symlink("/nonexistent-target", next.c_str()), 0);
  const std::string made = CreateTempFile("Lk", "x");
  EXPECT_EQ(made, folder + "Lk1.x");
  for (const std::string& f : {first, second, next, made}) unlink(f.c_str());
}

TEST(AddBackslash, UsesTheSlash) {
  EXPECT_EQ(AddBackslash(""), "/");
  EXPECT_EQ(AddBackslash("/tmp/"), "/tmp/");
  EXPECT_EQ(AddBackslash("/tmp"), "/tmp/");
}

TEST(Rounding, HalvesToEvenAndTruncationTowardZero) {
  const struct {
    long double value;
    int64_t round, trunc, floor, ceil;
  } cases[] = {
      {2.5L, 2, 2, 2, 3}, {3.5L, 4, 3, 3, 4}, {-2.5L, -2, -2, -3, -2}, {-0.4L, 0, 0, -1, 0}, {7.0L, 7, 7, 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.value), c.round) << static_cast<double>(c.value);
    EXPECT_EQ(SafeTrunc(c.value), c.trunc);
    EXPECT_EQ(Floor(c.value), c.floor);
    EXPECT_EQ(Ceil(c.value), c.ceil);
  }
  // 1e30 is far above the largest 64-bit integer, about 9.2e18, and the other two have no integer
  // value at all.
  for (long double bad : {std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::infinity(),
                          1e30L}) {
    EXPECT_THROW(SafeTrunc(bad), base::Exception);
    EXPECT_THROW(Round(bad), base::Exception);
  }
  try {
    SafeTrunc(1e30L);
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "DvMisc unit: Error in SafeTrunc.");
  }
  EXPECT_EQ(RoundToDigits(3, 90.0044L), 90.004L);
  EXPECT_NEAR(static_cast<double>(Power(2, 10)), 1024.0, 1e-9);
}

TEST(StrToFloat, AcceptsDecimalsAndRefusesNonNumbers) {
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat("12.5")), 12.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat("-3e2")), -300.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat(".5")), 0.5);
  // The C library parser would take several of these, such as "nan", "0x1p3" and " 1", so the
  // function must be stricter than that. "1e99999" is well formed but too large for a floating
  // point value.
  for (const char* bad : {"nan", "inf", "-Infinity", "0x1p3", "", " 1", "1 ", "1e", "--1", "1e99999"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << bad;
    } catch (const base::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

TEST(FormatDateWith, DateAndTimeTokens) {
  const base::TDateTime when = base::EncodeDate(2024, 3, 7) + base::EncodeTime(14, 5, 9, 0);
  // In a date pattern "mm" is the month, here 03. In the time pattern "h:mm" below the same
  // letters give the minutes, 05, and "am/pm" switches to the 12-hour clock, so 14 becomes 2.
  EXPECT_EQ(FormatDateWith("dd/mm/yyyy", when), "07/03/2024");
  EXPECT_EQ(FormatDateWith("d mmm yy", when), "7 Mar 24");
  EXPECT_EQ(FormatTimeWith("hh:nn:ss", when), "14:05:09");
  EXPECT_EQ(FormatTimeWith("h:mm am/pm", when), "2:05 pm");
}

TEST(ImageFormats, BitCountsNamesAndRefusals) {
  EXPECT_EQ(BitCountOf(ifGray16), 4);
  EXPECT_EQ(ImageFormatOfBitCount(8), ifColor256);
  EXPECT_EQ(ImageFormatName(ifGray16), "16 shades of gray");
  EXPECT_THROW(BitCountOf(6), EDedaravuError);
  EXPECT_THROW(ImageFormatOfBitCount(16), EDedaravuError);
  // The width alone no longer fits a signed 32-bit integer, and the result of 6442450944 bytes
  // does not fit an unsigned one either.
  EXPECT_EQ(DibBytesPerLine(int64_t{1} << 31, 24), (int64_t{3} << 31));
  uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
  SwapRedBlue(bytes, 7);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[5], 4);
  EXPECT_EQ(bytes[6], 7);
  EXPECT_THROW(RaiseLzwNotSupported(), EDedaravuError);
}

TEST(ImageFormats, SwapRedBlueOfEveryLengthTouchesWholeGroupsOnly) {
  for (int64_t length = 0; length < 70; ++length) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> expected = bytes;
    // The reference loop stops when fewer than three bytes remain, so for a length of 8 the last
    // two bytes stay as they were.
    for (int64_t g = 0; g + 3 <= length; g += 3) std::swap(expected[g], expected[g + 2]);
    SwapRedBlue(bytes.data(), length);
    EXPECT_EQ(bytes, expected) << length;
  }
}

}  // namespace
}  // namespace imaging
