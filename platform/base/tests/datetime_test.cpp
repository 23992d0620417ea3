/*
 * Checks conversions between day-count dates, Unix seconds, file times and DOS dates, and the
 * behaviour of the tick counters. Tests that depend on local time use the ZoneTest fixture, which
 * changes TZ for the whole process and removes it after each test. The remaining tests set no
 * zone.
 */
#include "platform/base/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace base {
namespace {

class ZoneTest : public ::testing::Test {
 protected:
  void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // tzset makes the C library read TZ again; changing the environment alone may leave the old
    // zone in force.
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(ZoneTest, EpochsInUtc) {
  UseZone("UTC");
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(UnixToDateTime(0), kUnixDateDelta);
  EXPECT_EQ(DateTimeToUnix(kUnixDateDelta), 0);
  EXPECT_EQ(DateTimeToFileTime(kUnixDateDelta), 116444736000000000ULL);
  EXPECT_EQ(FileTimeToDateTime(116444736000000000ULL), kUnixDateDelta);
  EXPECT_EQ(DayOfWeek(0.0), 7);  // a Saturday
}

TEST_F(ZoneTest, DaylightSavingChangeRoundTrips) {
  UseZone("Europe/Berlin");
  // 2026-03-29: clocks go from 02:00 CET to 03:00 CEST at 01:00 UTC.
  const int64_t before = 1774745999;  // 00:59:59 UTC = 01:59:59 local
  const int64_t after = 1774746000;   // 01:00:00 UTC = 03:00:00 local
  int h, m, s, ms;
  DecodeTime(UnixToDateTime(before), h, m, s, ms);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(s, 59);
  DecodeTime(UnixToDateTime(after), h, m, s, ms);
  // One second later the local hour goes from 1 to 3, as hour 2 does not exist on that night.
  EXPECT_EQ(h, 3);
  // Steps of 15 minutes from two hours before the change to two hours after it, so both offsets
  // are converted there and back.
  for (int64_t t = before - 7200; t <= after + 7200; t += 900)
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t) << t;
  // October: the repeated hour still maps back to a moment that shows it.
  const int64_t autumn = 1792890000;  // 2026-10-25 01:00 UTC
  int y, mo, d;
  DecodeDate(UnixToDateTime(autumn), y, mo, d);
  EXPECT_EQ(mo, 10);
  EXPECT_EQ(d, 25);
}

TEST(DateTimeTest, NegativeValuesKeepThePositiveTimeOfDay) {
  int y, m, d, h, mi, s, ms;
  // The whole part, -1, is the day before 1899-12-30, and the fraction counts forward from its
  // midnight: .25 is 06:00.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, mi, s, ms);
  EXPECT_EQ(y, 1899);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  // This date lies before day zero, where simply adding the time fraction to the negative day
  // number would land on another day.
  const TDateTime t = ComposeDateTime(EncodeDate(1850, 6, 1), EncodeTime(23, 59, 59, 123));
  DecodeDate(t, y, m, d);
  DecodeTime(t, h, mi, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18500601);
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 235959123);
}

TEST(DateTimeTest, DosDateRoundTripAndInvalidParts) {
  const TDateTime t = ComposeDateTime(EncodeDate(2005, 7, 14), EncodeTime(13, 45, 30, 0));
  // DOS times store seconds in steps of two, so the even 30 comes back exactly.
  EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(t)), t);
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0u);
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_ANY_THROW(EncodeDate(2023, 13, 1));
  EXPECT_ANY_THROW(EncodeTime(24, 0, 0, 0));
}

TEST(DateTimeTest, TickCountAdvances) {
  const uint64_t t0 = GetTickCount64();
  struct timespec pause {0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  EXPECT_GE(GetTickCount64() - t0, 19u);
}

// The coarse tick reads the same clock: it lies between two fine readings,
// lagging by at most its resolution.
TEST(DateTimeTest, CoarseTickCountFollowsTickCount) {
  const uint32_t before = GetTickCount();
  const uint32_t coarse = GetCoarseTickCount();
  const uint32_t after = GetTickCount();
  // The signed difference keeps the order when the 32-bit counter wraps: 0xFFFFFFFF minus 1 reads
  // as -2.
  EXPECT_LE(static_cast<int32_t>(coarse - after), 0);
  EXPECT_LE(static_cast<int32_t>(before - coarse), 20);
}

}  // namespace
}  // namespace base
