// A re-entrant critical section and its scope guard, plus strong random
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace base {

class TCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

class TLockGuard {
 public:
  explicit TLockGuard(TCriticalSection& section) : section_(section) { section_.Enter(); }
  ~TLockGuard() { section_.Leave(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TCriticalSection& section_;
};

// Cryptographically strong random bytes (getrandom); raises on failure.
void RandomBytes(void* buffer, size_t count);
uint32_t RandomUInt32();

}  // namespace base
