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

// The run's state in one word, so that a thread claims a chunk of the run
// it believes in or of none: generation (24 bits), threads taking part
// (8 bits), chunk count (16 bits), next chunk to claim (16 bits).
struct TRunState {
  uint32_t generation, threads, chunks, next;
  explicit TRunState(uint64_t word)
      : generation(uint32_t(word >> 40)),
        threads(uint32_t(word >> 32) & 0xFF),
        chunks(uint32_t(word >> 16) & 0xFFFF),
        next(uint32_t(word) & 0xFFFF) {}
  static uint64_t Word(uint32_t generation, uint32_t threads, uint32_t chunks) {
    return uint64_t(generation & 0xFFFFFF) << 40 | uint64_t(threads) << 32 | uint64_t(chunks) << 16;
  }
};

// A run is cut into chunks that the caller and the threads claim one at a
// time, so a thread the system is slow to schedule delays nothing: the
// others take its share. The run ends when every chunk is done; a thread
// that claimed a chunk holds the run (and the job it points to) until it
// reports that chunk.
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
      state_.store(TRunState::Word(++generation_, 0, 0), std::memory_order_release);
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Run(int32_t count, int threads, int32_t chunks, const TPageSliceWork& work) {
    std::unique_lock<std::mutex> running(run_mutex_, std::try_to_lock);
    if (!running.owns_lock()) {
      work(0, 0, count);
      return;
    }
    while (int(threads_.size()) < threads - 1) {
      const int slot = int(threads_.size()) + 1;
      threads_.emplace_back([this, slot] { Serve(slot); });
    }
    job_ = &work;
    count_ = count;
    error_ = nullptr;
    done_.store(0);
    const uint32_t generation = ++generation_ & 0xFFFFFF;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.store(TRunState::Word(generation, uint32_t(threads), uint32_t(chunks)),
                   std::memory_order_release);
    }
    start_.notify_all();
    Work(0, generation);
    const auto ended = [&] { return done_.load(std::memory_order_acquire) == chunks; };
    if (!SpinUntil(ended)) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_cv_.wait(lock, ended);
    }
    job_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  TPageWorkPool() = default;

  // Claims and handles chunks of run `generation` until none is left.
  void Work(int slot, uint32_t generation) {
    for (;;) {
      uint64_t word = state_.load(std::memory_order_acquire);
      TRunState run(word);
      do {
        run = TRunState(word);
        if (run.generation != generation || uint32_t(slot) >= run.threads || run.next >= run.chunks)
          return;
      } while (!state_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                             std::memory_order_acquire));
      const auto bound = [&](uint32_t chunk) {
        return int32_t(int64_t(count_) * chunk / run.chunks);
      };
      try {
        (*job_)(slot, bound(run.next), bound(run.next + 1));
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == int32_t(run.chunks)) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_cv_.notify_one();
      }
    }
  }

  void Serve(int slot) {
    uint32_t seen = 0;
    for (;;) {
      const auto started = [&] {
        return TRunState(state_.load(std::memory_order_acquire)).generation != seen;
      };
      if (!SpinUntil(started)) {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, started);
      }
      if (stop_.load()) return;
      seen = TRunState(state_.load(std::memory_order_acquire)).generation;
      Work(slot, seen);
    }
  }

  std::mutex run_mutex_;  // held by the caller whose run owns the threads
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_cv_;
  std::vector<std::thread> threads_;
  const TPageSliceWork* job_ = nullptr;
  int32_t count_ = 0;
  uint32_t generation_ = 0;  // the caller's count of runs
  std::atomic<int32_t> done_{0};
  std::atomic<uint64_t> state_{0};
  std::atomic<bool> stop_{false};
  std::exception_ptr error_;
};

}  // namespace

void SetPageCipherThreads(int threads) { g_threads = std::clamp(threads, 1, kMaxPageThreads); }

int PageCipherThreads() { return g_threads; }

void RunPageSlices(int32_t count, int32_t min_slice, const TPageSliceWork& work) {
  if (count <= 0) return;
  const int threads = g_threads.load();
  // Chunks of at least min_slice pages, a few per thread for the balance.
  const int32_t chunks = std::clamp<int32_t>(count / std::max<int32_t>(min_slice, 1), 1, 4 * threads);
  if (threads == 1 || chunks == 1) {
    work(0, 0, count);
    return;
  }
  TPageWorkPool::Instance().Run(count, threads, chunks, work);
}

}  // namespace storage
