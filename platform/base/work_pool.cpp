#include "platform/base/work_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/cpu.h"

namespace base {

namespace {

// Tells the processor the thread is spinning (it saves power and lets the
// sibling hyper-thread run); where there is no such instruction, nothing.
inline void CpuRelax() {
#if TARVEL_X86
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long a helper keeps looking for the next run, or the caller for the
// end of its run, before it sleeps: runs of a large transfer follow each
// other closely, and a sleeping thread takes long to wake.
constexpr auto kSpin = std::chrono::microseconds(100);

template <typename Ready>
bool SpinUntil(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  do {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      CpuRelax();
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

// A thread that claimed a chunk holds the run (and the job it points to)
// until it reports that chunk.
class TWorkPool {
 public:
  static TWorkPool& Instance() {
    static TWorkPool pool;
    return pool;
  }

  ~TWorkPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      state_.store(TRunState::Word(++generation_, 0, 0), std::memory_order_release);
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Run(int32_t count, int threads, int32_t chunks, const TSliceWork& work) {
    std::unique_lock<std::mutex> running(run_mutex_, std::try_to_lock);
    if (!running.owns_lock()) {
      work(0, 0, count);
      return;
    }
    StartHelpers(threads - 1);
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
  TWorkPool() = default;

  // Called with run_mutex_ held: no run is under way.
  void StartHelpers(int helpers) {
    try {
      while (int(threads_.size()) < helpers) {
        const int slot = int(threads_.size()) + 1;
        threads_.emplace_back([this, slot] { Serve(slot); });
      }
    } catch (const std::system_error&) {
      // Fewer helpers: the caller claims the chunks nobody else takes.
    }
  }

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

  std::mutex run_mutex_;  // held by the caller whose run owns the helpers
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_cv_;
  std::vector<std::thread> threads_;
  const TSliceWork* job_ = nullptr;
  int32_t count_ = 0;
  uint32_t generation_ = 0;  // the callers' count of runs
  std::atomic<int32_t> done_{0};
  std::atomic<uint64_t> state_{0};
  std::atomic<bool> stop_{false};
  std::exception_ptr error_;
};

}  // namespace

void RunSlices(int32_t count, int threads, int32_t chunks, const TSliceWork& work) {
  if (count <= 0) return;
  threads = std::clamp(threads, 1, kMaxPoolThreads);
  chunks = std::clamp<int32_t>(chunks, 1, std::min(count, kMaxPoolChunks));
  if (threads == 1 || chunks == 1) {
    work(0, 0, count);
    return;
  }
  TWorkPool::Instance().Run(count, threads, chunks, work);
}

}  // namespace base
