#include "storage/container/page_work_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace storage {

namespace {

int DefaultThreads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(int(processors), 1, 4);
}

std::atomic<int> g_threads{DefaultThreads()};

}  // namespace

void SetPageCipherThreads(int threads) { g_threads = std::clamp(threads, 1, kMaxPageThreads); }

int PageCipherThreads() { return g_threads; }

void RunPageSlices(int32_t count, int32_t min_slice, const TPageSliceWork& work) {
  if (count <= 0) return;
  const int threads = g_threads.load();
  // Chunks of at least min_slice pages, a few per thread for the balance.
  const int32_t chunks = std::clamp<int32_t>(count / std::max<int32_t>(min_slice, 1), 1, 4 * threads);
  base::RunSlices(count, threads, chunks, work);
}

}  // namespace storage
