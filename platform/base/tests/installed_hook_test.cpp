/*
 * Checks that a stored function can be replaced while a copy of it is being called or while other
 * threads fetch it, and that an unset or cleared hook yields an empty function.
 */
#include "platform/base/installed_hook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace base {
namespace {

TEST(InstalledHook, AFunctionRunsOutsideTheLockAndMayInstallAnother) {
  TInstalledHook<std::function<int()>> hook;
  EXPECT_FALSE(hook.Get());
  hook.Set([&hook] {
    hook.Set([] { return 2; });  // would deadlock if Get held the lock
    return 1;
  });
  const auto first = hook.Get();
  EXPECT_EQ(first(), 1);
  EXPECT_EQ(first(), 1);  // the caller's copy survives the replacement
  EXPECT_EQ(hook.Get()(), 2);
  hook.Set(nullptr);
  EXPECT_FALSE(hook.Get());
}

TEST(InstalledHook, ReadersOnOtherThreadsSeeAWholeFunction) {
  TInstalledHook<std::function<int()>> hook;
  hook.Set([] { return 7; });
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const auto f = hook.Get();
        // The writer alternates between functions returning 7 and 8, so either answer is right; an
        // empty function or another number means a reader saw a half-made replacement.
        if (!f || (f() != 7 && f() != 8)) ++wrong;
      }
    });
  for (int i = 0; i < 2000; ++i) hook.Set([v = 7 + i % 2] { return v; });
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace base
