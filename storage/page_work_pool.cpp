#include "storage/page_work_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <immintrin.h>

namespace storage {

namespace {

int DefaultThreads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(int(processors), 1, 4);
}

std::atomic<int> g_threads{DefaultThreads()};

// How long a thread keeps looking for the next run, or the caller for the
// end of its run, before it sleeps: runs of a large transfer follow each
// other closely, and a sleeping thread takes long to wake.
constexpr auto kSpin = std::chrono::microseconds(100);

template <typename Ready>
bool SpinUntil(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  do {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      _mm_pause();
    }
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// The threads wait for a new run; a thread whose slot is beyond the
// run's slice count sits the run out. A run ends only when every thread
// with a slice in it has reported, so no thread can miss a run it has a
// slice in. The job fields change only between runs, while no thread reads
// them.
class TPageWorkPool {
 public:
  static TPageWorkPool& Instance() {
    static TPageWorkPool pool;
    return pool;
  }

  ~TPageWorkPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      ticket_.store(((ticket_.load() >> 8) + 1) << 8, std::memory_order_release);
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Run(int32_t count, int slices, const TPageSliceWork& work) {
    std::unique_lock<std::mutex> running(run_mutex_, std::try_to_lock);
    if (!running.owns_lock()) {
      work(0, 0, count);
      return;
    }
    while (int(threads_.size()) < slices - 1) {
      const int slot = int(threads_.size()) + 1;
      threads_.emplace_back([this, slot] { Serve(slot); });
    }
    job_ = &work;
    count_ = count;
    error_ = nullptr;
    pending_.store(slices - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const uint64_t next = (ticket_.load() >> 8) + 1;
      ticket_.store(next << 8 | uint64_t(slices), std::memory_order_release);
    }
    start_.notify_all();
    std::exception_ptr own_error;
    try {
      work(0, 0, SliceEnd(0));
    } catch (...) {
      own_error = std::current_exception();
    }
    const auto ended = [this] { return pending_.load(std::memory_order_acquire) == 0; };
    if (!SpinUntil(ended)) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, ended);
    }
    job_ = nullptr;
    if (own_error) std::rethrow_exception(own_error);
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  TPageWorkPool() = default;

  int Slices() const { return int(ticket_.load(std::memory_order_acquire) & 0xFF); }
  int32_t SliceEnd(int slot) const { return int32_t(int64_t(count_) * (slot + 1) / Slices()); }

  void Serve(int slot) {
    uint64_t seen = 0;
    for (;;) {
      const auto started = [&] { return ticket_.load(std::memory_order_acquire) >> 8 != seen >> 8; };
      if (!SpinUntil(started)) {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, started);
      }
      // One load gives the run and its slice count together: a thread with
      // no slice may still be looking while the next run is being set up.
      seen = ticket_.load(std::memory_order_acquire);
      if (stop_.load()) return;
      if (slot >= int(seen & 0xFF)) continue;
      std::exception_ptr error;
      try {
        (*job_)(slot, SliceEnd(slot - 1), SliceEnd(slot));
      } catch (...) {
        error = std::current_exception();
      }
      if (error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = error;
      }
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }

  std::mutex run_mutex_;  // held by the caller whose run owns the threads
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  const TPageSliceWork* job_ = nullptr;
  int32_t count_ = 0;
  std::atomic<int> pending_{0};
  // The run's generation times 256 plus its slice count.
  std::atomic<uint64_t> ticket_{0};
  std::atomic<bool> stop_{false};
  std::exception_ptr error_;
};

}  // namespace

void SetPageCipherThreads(int threads) { g_threads = std::clamp(threads, 1, kMaxPageThreads); }

int PageCipherThreads() { return g_threads; }

void RunPageSlices(int32_t count, int32_t min_slice, const TPageSliceWork& work) {
  if (count <= 0) return;
  const int32_t by_size = count / std::max<int32_t>(min_slice, 1);
  const int slices = int(std::clamp<int32_t>(by_size, 1, g_threads.load()));
  if (slices == 1) {
    work(0, 0, count);
    return;
  }
  TPageWorkPool::Instance().Run(count, slices, work);
}

}  // namespace storage
