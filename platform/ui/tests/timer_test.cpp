/*
 * Runs real timers in the message loop and counts their ticks. To show that a timer stays silent,
 * a second timer of 1 ms serves as the clock: once it has ticked five times, the silent one has
 * had its chance to fire.
 */
#include "platform/ui/timer.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::RunUntil;
using testing::TestApp;

TEST(Timer, IntervalZeroNeverFires) {
  TestApp();
  Timer silent(nullptr, 0, true);
  int silent_ticks = 0;
  silent.OnTimer = [&](Timer*) { ++silent_ticks; };
  silent.SetEnabled(true);  // enabling again does not start it either
  int ticks = 0;
  Timer counting(nullptr, 1);
  counting.OnTimer = [&](Timer*) { ++ticks; };
  ASSERT_TRUE(RunUntil([&] { return ticks >= 5; }));
  EXPECT_EQ(silent_ticks, 0);
  EXPECT_EQ(silent.Interval(), 0);
  EXPECT_TRUE(silent.Enabled());
}

TEST(Timer, DisabledTimerDoesNotFireAndIntervalReadsBack) {
  TestApp();
  Timer timer(nullptr, 299, false);
  EXPECT_EQ(timer.Interval(), 299);
  EXPECT_FALSE(timer.Enabled());
  int ticks = 0;
  timer.OnTimer = [&](Timer* t) {
    ++ticks;
    t->SetEnabled(false);
  };
  // Setting an interval on a disabled timer only stores it; the 1 ms count starts with
  // SetEnabled(true) below.
  timer.SetInterval(1);
  int other = 0;
  Timer counting(nullptr, 1);
  counting.OnTimer = [&](Timer*) { ++other; };
  ASSERT_TRUE(RunUntil([&] { return other >= 5; }));
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return ticks == 1; }));
  EXPECT_FALSE(timer.Enabled());
}

TEST(Timer, TickThatProcessesMessagesIsNotReentered) {
  TestApp();
  Timer slow(nullptr, 1);
  int depth = 0;
  int deepest = 0;
  int ticks = 0;
  slow.OnTimer = [&](Timer*) {
    ++ticks;
    deepest = std::max(deepest, ++depth);
    if (ticks == 1) {
      // Keeps the first tick busy in a nested message loop long enough for the slow timer to come
      // due again. A nested tick would raise depth to 2.
      int other = 0;
      Timer counting(nullptr, 1);
      counting.OnTimer = [&](Timer*) { ++other; };
      while (other < 5) App().HandleMessage();
    }
    --depth;
  };
  // Waits for a second tick, which shows that the timer fires again after the long one.
  ASSERT_TRUE(RunUntil([&] { return ticks >= 2; }));
  EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace ui
