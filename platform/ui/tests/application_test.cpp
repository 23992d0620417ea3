/*
 * Exercises the application object's message loop, idle handler, active form, termination and
 * start-up. The tests run real loops and plant timers or queued calls beforehand, since a blocking
 * call can be observed or ended just from inside its own loop. App() is shared between the tests,
 * so handlers and the terminated state are put back before a test ends.
 */
#include "platform/ui/application.h"

#include <QTimer>
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/test_application.h"
#include "platform/ui/timer.h"

namespace ui {
namespace {

using testing::CapturedMessages;
using testing::RunUntil;
using testing::TestApp;

TEST(Application, ExceptionInATimerTickIsShownAndTheLoopGoesOn) {
  CapturedMessages captured;
  Timer failing(nullptr, 1);
  failing.OnTimer = [](Timer* t) {
    // Stops the timer before the throw; another tick would add a second message and break the
    // exact comparison below.
    t->SetEnabled(false);
    throw base::EConvertError("'x' is not a valid integer value");
  };
  int ticks = 0;
  Timer counting(nullptr, 1);
  counting.OnTimer = [&](Timer*) { ++ticks; };
  // Three ticks of a second timer show that the loop outlived the exception.
  ASSERT_TRUE(RunUntil([&] { return ticks >= 3; }));
  EXPECT_EQ(captured.messages, std::vector<std::string>{"'x' is not a valid integer value"});
}

TEST(Application, IdleHandlerRunsWhenTheQueueEmpties) {
  TestApp();
  int idle_calls = 0;
  App().OnIdle = [&](bool& done) {
    ++idle_calls;
    done = true;
  };
  bool woken = false;
  // Ends the loop below; until the timer fires there is nothing else planned, which gives the idle
  // handler its chance to run.
  QTimer::singleShot(1, [&] { woken = true; });
  while (!woken) App().HandleMessage();
  // The handler refers to local variables, so it must be gone from the shared application before
  // they are.
  App().OnIdle = nullptr;
  EXPECT_GE(idle_calls, 1);
}

TEST(Application, ProcessMessagesRunsPendingWork) {
  TestApp();
  bool ran = false;
  // A queued call does not run on the spot, so a true flag proves that ProcessMessages delivered
  // it.
  QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
  App().ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST(Application, ScreenSizeIsThePrimaryScreen) {
  TestApp();
  EXPECT_GT(App().ScreenWidth(), 0);
  EXPECT_GT(App().ScreenHeight(), 0);
}

TEST(Application, ActiveFormIsTheRunningModalForm) {
  TestApp();
  Form main_form;
  Form dialog;
  Form* seen = nullptr;
  main_form.Show();
  dialog.OnActivate = [&](Form* f) {
    seen = App().ActiveForm();
    // Gives the modal loop its result; without one ShowModal would keep waiting.
    f->SetModalResult(mrOk);
  };
  dialog.ShowModal();
  EXPECT_EQ(seen, &dialog);
  main_form.Hide();
}

TEST(Application, TerminateEndsANestedModalLoop) {
  TestApp();
  Form dialog;
  // The zero timer postpones Terminate until the dialog's loop handles events, so it strikes a
  // loop that is already running.
  dialog.OnActivate = [](Form*) { QTimer::singleShot(0, [] { App().Terminate(); }); };
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_TRUE(App().Terminated());
  App().Run();  // with no main form it returns at once and ends the terminated loop
  EXPECT_FALSE(App().Terminated());
}

// Forms created at start-up: the first is the main form, OnCreate runs at
// creation, a Terminate during start-up ends Run before anything shows, and
// every form gets its OnDestroy, the last created first.
TEST(Application, TerminateDuringStartUpEndsRunAndDestroysTheForms) {
  TestApp();
  std::vector<std::string> calls;
  struct Named : Form {
    Named(std::vector<std::string>* calls, std::string name, bool terminate) {
      // Captures by value, because the constructor's parameters are gone by the time the later
      // handlers run.
      OnCreate = [=](Form*) {
        calls->push_back("create " + name);
        if (terminate) App().Terminate();
      };
      OnActivate = [=](Form*) { calls->push_back("activate " + name); };
      OnDestroy = [=](Form*) { calls->push_back("destroy " + name); };
    }
  };
  Form* main_form = App().CreateForm<Named>(&calls, "main", true);
  App().CreateForm<Named>(&calls, "viewer", false);
  EXPECT_EQ(App().MainForm(), main_form);
  App().Run();
  // The absence of any "activate" entry shows that no form was shown, although the second one was
  // still created after Terminate.
  EXPECT_EQ(calls, (std::vector<std::string>{"create main", "create viewer", "destroy viewer",
                                             "destroy main"}));
  EXPECT_EQ(App().MainForm(), nullptr);
}

}  // namespace
}  // namespace ui
