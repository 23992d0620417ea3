// The guard around every handler the layer runs: an exception that escapes a
// handler, a timer tick or an event override is shown as a message and the
// program goes on. No exception ever unwinds through Qt's frames.
//
// The guard also counts how deeply handlers are nested. Work that must wait
// until the running handler has returned (a Close requested inside a handler)
// is queued with DeferUntilHandlerReturns and runs when the handler at that
// depth has finished.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace ui {

// Receives the message of an exception that escaped a handler. The default
// shows a message box captioned with the application's title; tests install
// their own sink to see the message without a blocking box.
using ExceptionSink = std::function<void(const std::string& message)>;
void SetExceptionSink(ExceptionSink sink);  // an empty sink restores the box
void ShowException(const std::string& message);

// Number of guarded handlers running on the stack (0 in the bare loop).
int HandlerDepth();

// Runs action at once when no handler runs, else when the innermost running
// handler has returned.
void DeferUntilHandlerReturns(std::function<void()> action);

class HandlerScope {
 public:
  HandlerScope();
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};

// Runs f inside the guard. Returns false when f raised.
template <class F>
bool Guard(F&& f) {
  HandlerScope scope;
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
  return false;
}

// Calls an optional handler inside the guard; nothing when it is empty.
template <class Fn, class... Args>
void Fire(const std::function<Fn>& handler, Args&&... args) {
  if (handler) Guard([&] { handler(std::forward<Args>(args)...); });
}

}  // namespace ui
