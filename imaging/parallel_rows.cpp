#include "imaging/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging {

namespace {

// Below about this many pixel operations a thread costs more than it saves.
constexpr int64_t kMinWorkPerThread = 1 << 19;

// Helper threads that live as long as the program (a thumbnail is a few
// milliseconds of work; starting threads for each would cost a tenth of it).
// One job runs at a time; a second caller meanwhile works alone.
class RowPool {
 public:
  static RowPool& Instance() {
    // Never destroyed: the helpers may still wait on it while the program ends.
    static RowPool* pool = new RowPool;
    return *pool;
  }

  int Helpers() const { return static_cast<int>(threads_.size()); }
  std::mutex& JobMutex() { return job_mutex_; }

  // Runs `work` on up to `helpers` helper threads and waits for all of them
  // to leave it. Call with JobMutex held.
  void Run(int helpers, const std::function<void()>& work, const std::function<void()>& own_part) {
    {
      std::lock_guard lock(mutex_);
      work_ = &work;
      seats_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    own_part();
    std::unique_lock lock(mutex_);
    seats_ = 0;
    left_.wait(lock, [&] { return working_ == 0; });
    work_ = nullptr;
  }

 private:
  RowPool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    try {
      for (unsigned i = 1; i < cores; ++i) {
        threads_.emplace_back([this] { Loop(); });
        threads_.back().detach();
      }
    } catch (const std::system_error&) {
      // Fewer helpers than cores; the work still gets done.
    }
  }

  void Loop() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (seats_ == 0 || work_ == nullptr) continue;
      --seats_;
      ++working_;
      const std::function<void()>* work = work_;
      lock.unlock();
      (*work)();
      lock.lock();
      if (--working_ == 0) left_.notify_all();
    }
  }

  std::mutex job_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_, left_;
  const std::function<void()>* work_ = nullptr;
  uint64_t generation_ = 0;
  int seats_ = 0;
  int working_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace

void ParallelRows(int count, int64_t work_per_row, const std::function<void(int row)>& job,
                  const std::function<void(int done)>& report) {
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  // A failing row (out of memory) stops the others; the caller gets its
  // exception once every thread has left the job.
  auto rows = [&](bool reporting) {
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
      if (reporting) report(finished);
    }
  };
  const int64_t total = int64_t{count} * std::max<int64_t>(work_per_row, 1);
  const int64_t wanted = std::min<int64_t>(total / kMinWorkPerThread, count) - 1;
  RowPool* pool = wanted < 1 ? nullptr : &RowPool::Instance();
  std::unique_lock<std::mutex> lock;
  if (pool != nullptr) lock = std::unique_lock(pool->JobMutex(), std::try_to_lock);
  if (pool == nullptr || !lock.owns_lock() || pool->Helpers() == 0) {
    rows(true);
  } else {
    const std::function<void()> helper_part = [&] { rows(false); };
    pool->Run(static_cast<int>(std::min<int64_t>(wanted, pool->Helpers())), helper_part, [&] { rows(true); });
  }
  if (failure) std::rethrow_exception(failure);
  report(count);
}

}  // namespace imaging
