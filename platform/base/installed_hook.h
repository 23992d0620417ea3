// A function installed at start-up by a layer the library must not depend on
// (the desktop's metafile player, a dialog box, a password prompt) and read
// by any thread.
//
// Get answers a copy: a caller runs it outside the lock, so the function may
// itself install another, and a Set while it runs never pulls it from under
// the caller. An empty function means "not installed".
#pragma once

#include <mutex>
#include <utility>

namespace base {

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

}  // namespace base
