/*
 * Checks how a position within a range becomes a percentage that is reported on change, and how
 * nested hourglass calls collapse into one show and one hide.
 */
#include "imaging/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace imaging {
namespace {

TEST(FireProgress, ReportsOnlyChangesWithinZeroToHundred) {
  std::vector<int> fired;
  TDedaravuProgressEvent record = [&](const void*, uint8_t p) { fired.push_back(p); };
  // An empty range yields 0 instead of dividing by zero.
  EXPECT_EQ(FireProgress(nullptr, 5, 0, 0, record, 7), 0);
  // 50 of 200 is 25, the value already reported, so nothing fires.
  EXPECT_EQ(FireProgress(nullptr, 50, 0, 200, record, 25), 25);
  EXPECT_EQ(FireProgress(nullptr, 0, 0, 100, record, kNoPercentYet), 0);
  EXPECT_EQ(FireProgress(nullptr, 500, 0, 100, record, 0), 100);
  // Positions beyond 32 bits must still scale correctly.
  EXPECT_EQ(FireProgress(nullptr, int64_t{1} << 40, 0, int64_t{1} << 41, record, 0), 50);
  EXPECT_EQ(fired, (std::vector<int>{0, 0, 100, 50}));
  EXPECT_EQ(FireProgress(nullptr, 30, 0, 100, nullptr, 0), 0);
}

TEST(Hourglass, OnlyTheOutermostPairShowsAndHides) {
  std::vector<bool> shown;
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

}  // namespace
}  // namespace imaging
