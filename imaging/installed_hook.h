// A function installed once at start-up by a layer this library must not
// depend on (the desktop's metafile player, another bitmap loader), read by
// any thread.
#pragma once

#include <mutex>
#include <utility>

namespace imaging {

template <class Function>
class TInstalledHook {
 public:
  void Set(Function function) {
    std::lock_guard lock(mutex_);
    function_ = std::move(function);
  }
  Function Get() const {
    std::lock_guard lock(mutex_);
    return function_;
  }

 private:
  mutable std::mutex mutex_;
  Function function_;
};

}  // namespace imaging
