/*
 * Checks that Guard turns escaping exceptions into a shown message and a false result, and that it
 * runs deferred work on leaving a handler. CapturedMessages collects the texts, so failures can be
 * compared instead of displayed.
 */
#include "platform/ui/guard.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::CapturedMessages;

TEST(Guard, ShowsTheMessageOfAnyEscapingExceptionAndReportsFailure) {
  CapturedMessages captured;
  EXPECT_FALSE(Guard([] { throw base::EFOpenError("Cannot open file \"x.alb\""); }));
  // A thrown int carries no text, hence the fixed message.
  EXPECT_FALSE(Guard([] { throw 42; }));
  EXPECT_TRUE(Guard([] {}));
  EXPECT_EQ(captured.messages,
            (std::vector<std::string>{"Cannot open file \"x.alb\"", "Unknown exception"}));
}

TEST(Guard, DeferredWorkRunsWhenItsHandlerReturnsInRequestOrder) {
  CapturedMessages captured;
  std::vector<std::string> log;
  // No handler is running here, so the work runs immediately.
  DeferUntilHandlerReturns([&] { log.push_back("at once"); });
  Guard([&] {
    EXPECT_EQ(HandlerDepth(), 1);
    DeferUntilHandlerReturns([&] { log.push_back("outer 1"); });
    Guard([&] {
      // Belongs to the inner Guard and runs when that one returns, before "outer body". Its
      // exception is shown as a message and doesn't stop the next deferred item, "inner".
      DeferUntilHandlerReturns([&] { throw base::Exception("deferred failed"); });
      DeferUntilHandlerReturns([&] { log.push_back("inner"); });
      log.push_back("inner body");
    });
    DeferUntilHandlerReturns([&] { log.push_back("outer 2"); });
    log.push_back("outer body");
  });
  EXPECT_EQ(HandlerDepth(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"at once", "inner body", "inner", "outer body", "outer 1",
                                           "outer 2"}));
  EXPECT_EQ(captured.messages, std::vector<std::string>{"deferred failed"});
}

}  // namespace
}  // namespace ui
