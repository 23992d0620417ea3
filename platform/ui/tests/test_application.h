// The one application of the test executable, and helpers that run the loop
// until a condition holds (with a generous limit, never a timed assertion).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QTest>

#include "platform/ui/application.h"
#include "platform/ui/guard.h"

namespace ui::testing {

inline Application& TestApp() {
  static int argc = 1;
  static char name[] = "platform_ui_tests";
  static char* argv[] = {name, nullptr};
  static Application* app = [] {
    auto* a = new Application(argc, argv);
    a->SetTitle("Tarvel Photo Album");
    return a;
  }();
  return *app;
}

inline bool RunUntil(const std::function<bool()>& condition) {
  TestApp();
  return QTest::qWaitFor(condition, 10000);
}

// Collects the messages of exceptions that escaped handlers.
class CapturedMessages {
 public:
  CapturedMessages() {
    TestApp();
    SetExceptionSink([this](const std::string& m) { messages.push_back(m); });
  }
  ~CapturedMessages() { SetExceptionSink(nullptr); }
  std::vector<std::string> messages;
};

}  // namespace ui::testing
