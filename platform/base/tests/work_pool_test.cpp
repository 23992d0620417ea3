#include "platform/base/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace base {
namespace {

// Two callers at once, each over many runs: the pool serves one, the other
// works alone; either way every item is handled once, slots stay below the
// run's thread count, and no slot runs twice at a time.
TEST(WorkPool, ConcurrentCallersHandleEveryItemOnceWithOwnSlots) {
  std::atomic<int> faults{0};
  const auto caller = [&](int threads) {
    for (int32_t count : {2, 5, 64, 1000, 70000}) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
      std::vector<std::atomic<bool>> busy(static_cast<size_t>(threads));
      RunSlices(count, threads, count, [&](int slot, int32_t begin, int32_t end) {
        if (slot < 0 || slot >= threads || busy[size_t(slot)].exchange(true)) {
          ++faults;
          return;
        }
        for (int32_t k = begin; k < end; ++k) ++seen[size_t(k)];
        busy[size_t(slot)] = false;
      });
      for (const auto& s : seen)
        if (s.load() != 1) ++faults;
    }
  };
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) caller(3);
  });
  for (int i = 0; i < 20; ++i) caller(kMaxPoolThreads);
  other.join();
  EXPECT_EQ(faults.load(), 0);
}

}  // namespace
}  // namespace base
