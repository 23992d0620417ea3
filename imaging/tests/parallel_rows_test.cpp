/*
 * Checks that ParallelRows runs each row once, reports a count that does not fall on the calling
 * thread, and passes a row's exception to the caller without spoiling later runs.
 */
#include "imaging/parallel_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace imaging {
namespace {

TEST(ParallelRows, EveryRowOnceAndProgressOnTheCallingThread) {
  // The same promises must hold for a tiny amount of work and for a large one.
  for (int64_t work : {int64_t{1}, int64_t{1} << 22}) {
    // The counters are atomic because rows may run on several threads; the variables below are
    // plain since progress is expected on the calling thread.
    std::vector<std::atomic<int>> seen(300);
    const std::thread::id caller = std::this_thread::get_id();
    int last = 0;
    bool elsewhere = false, falling = false;
    ParallelRows(
        300, work, [&](int row) { ++seen[static_cast<size_t>(row)]; },
        [&](int done) {
          elsewhere |= std::this_thread::get_id() != caller;
          falling |= done < last;
          last = done;
        });
    for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
    EXPECT_EQ(last, 300);
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(falling);
  }
}

TEST(ParallelRows, AFailingRowReachesTheCaller) {
  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelRows(
                   1000, int64_t{1} << 22,
                   [&](int row) {
                     ++ran;
                     if (row == 10) throw std::runtime_error("row");
                   },
                   [](int) {}),
               std::runtime_error);
  // Rows other than the failing one may run or be skipped, so just an upper limit is certain.
  EXPECT_LE(ran.load(), 1000);
  // The pool is usable again afterwards.
  std::atomic<int> count{0};
  ParallelRows(64, int64_t{1} << 22, [&](int) { ++count; }, [](int) {});
  EXPECT_EQ(count.load(), 64);
}

}  // namespace
}  // namespace imaging
