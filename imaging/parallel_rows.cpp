#include "imaging/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/base/work_pool.h"

namespace imaging {

namespace {

// Below about this many pixel operations a thread costs more than it saves.
constexpr int64_t kMinWorkPerThread = 1 << 19;

}  // namespace

void ParallelRows(int count, int64_t work_per_row, const std::function<void(int row)>& job,
                  const std::function<void(int done)>& report) {
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  // Rows are claimed one at a time by whichever thread is free; only slot 0
  // (the calling thread) reports. A failing row (out of memory) stops the
  // others; the caller gets its exception once every thread has left the job.
  const auto rows = [&](int slot, int32_t, int32_t) {
    for (int row = next++; row < count; row = next++) {
      try {
        job(row);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = count;
        return;
      }
      const int finished = ++done;
      if (slot == 0) report(finished);
    }
  };
  const int64_t total = int64_t{count} * std::max<int64_t>(work_per_row, 1);
  const int64_t wanted = std::min<int64_t>(total / kMinWorkPerThread, count);
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = int(std::clamp<int64_t>(wanted, 1, std::min(cores, base::kMaxPoolThreads)));
  // One chunk per thread: each chunk takes rows until none is left.
  base::RunSlices(threads, threads, threads, rows);
  if (failure) std::rethrow_exception(failure);
  report(count);
}

}  // namespace imaging
