/*
 * Exercises the life of a form: activation, modal loops, closing, placement and errors in
 * handlers. Work is queued with Later so that it runs from an event loop, which for a modal dialog
 * is the loop inside ShowModal. Closing passes through OnCloseQuery, which may veto, and then
 * OnClose, which picks the action; inside a running handler it waits until that handler returns.
 * Tests pump messages with RunUntil or ProcessMessages before they check, because activation and
 * destruction may arrive through the loop.
 */
#include "platform/ui/form.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::CapturedMessages;
using testing::RunUntil;
using testing::TestApp;

// Runs f from the event loop, as a handler would run.
void Later(std::function<void()> f) {
  // The zero timer fires once control is back in an event loop. Guard makes f count as a handler,
  // so a Close inside f takes effect after f returns.
  QTimer::singleShot(0, [f = std::move(f)] { Guard(f); });
}

TEST(Form, ActivatesOncePerShowingAlsoAfterNestedModalCloses) {
  TestApp();
  Form opener;
  Form dialog;
  int opener_activations = 0;
  int dialog_activations = 0;
  bool dialog_done = false;
  opener.OnActivate = [&](Form*) {
    ++opener_activations;
    // Without this test the second showing would open the dialog again and spoil its count of 1.
    if (opener_activations == 1) {
      Later([&] {
        dialog.ShowModal();
        dialog_done = true;
      });
    }
  };
  dialog.OnActivate = [&](Form* f) {
    ++dialog_activations;
    f->SetModalResult(mrOk);
  };
  opener.Show();
  ASSERT_TRUE(RunUntil([&] { return dialog_done; }));
  // Gives a late activation, caused by the dialog's closing, the chance to arrive and be counted.
  App().ProcessMessages();
  EXPECT_EQ(opener_activations, 1);
  EXPECT_EQ(dialog_activations, 1);

  opener.Hide();
  opener.Show();
  ASSERT_TRUE(RunUntil([&] { return opener_activations == 2; }));
  EXPECT_EQ(dialog_activations, 1);
  opener.Hide();
}

// One way to end a modal form and the result ShowModal must then return; name becomes the suffix
// of the test's name.
struct ModalCase {
  const char* name;
  std::function<void(Form&)> end;  // run from a handler inside the modal loop
  int expected_result;
};

class ModalEnd : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ModalEnd, ReturnsTheResultAndKeepsTheTag) {
  TestApp();
  Form dialog;
  dialog.SetTag(0);
  dialog.OnActivate = [&](Form* f) {
    // Queued so that the end comes from the running modal loop and not from inside the activation.
    // The pointer stays valid, since dialog lives until ShowModal has returned.
    Later([f] {
      f->SetTag(1);
      GetParam().end(*f);
    });
  };
  EXPECT_EQ(dialog.ShowModal(), GetParam().expected_result);
  EXPECT_EQ(dialog.Tag(), 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.IsModal());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModalEnd,
    ::testing::Values(
        ModalCase{"ModalResult", [](Form& f) { f.SetModalResult(mrOk); }, mrOk},
        ModalCase{"Close", [](Form& f) { f.Close(); }, mrCancel},
        ModalCase{"CloseBox",
                  [](Form& f) {
                    // sendEvent delivers the event at once, as the close box of the window would,
                    // without going through Close().
                    QCloseEvent close;
                    QCoreApplication::sendEvent(&f, &close);
                  },
                  mrCancel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Form, CloseQueryVetoKeepsModalFormOpenUntilItAllows) {
  TestApp();
  Form dialog;
  int queries = 0;
  dialog.OnCloseQuery = [&](Form* f, bool& can_close) {
    // The first query gives 1 >= 2, a veto; the second gives 2 >= 2 and lets the form close. The
    // first result, mrOk, is lost and mrYes is returned.
    can_close = ++queries >= 2;
    if (queries == 1) {
      // Queued because the veto can take effect only after this handler has returned.
      Later([f] {
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->ModalResult(), mrNone);  // the veto cleared it
        f->SetModalResult(mrYes);
      });
    }
  };
  dialog.OnActivate = [&](Form* f) { Later([f] { f->SetModalResult(mrOk); }); };
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  EXPECT_EQ(queries, 2);
}

TEST(Form, CloseBoxOfShownFormRunsCloseHandlersAndHides) {
  TestApp();
  Form form;
  std::vector<std::string> calls;
  bool allow = false;
  form.OnCloseQuery = [&](Form*, bool& can_close) {
    calls.push_back("query");
    can_close = allow;
  };
  form.OnClose = [&](Form*, CloseAction& action) {
    calls.push_back("close");
    // The action comes in preset to hide; a handler that leaves it alone gets a hidden form.
    EXPECT_EQ(action, caHide);
  };
  form.Show();
  QCloseEvent first;
  QCoreApplication::sendEvent(&form, &first);
  EXPECT_TRUE(form.isVisible());
  allow = true;
  QCloseEvent second;
  QCoreApplication::sendEvent(&form, &second);
  EXPECT_FALSE(form.isVisible());
  // The vetoed attempt adds just "query": OnClose runs after a query that allows closing.
  EXPECT_EQ(calls, (std::vector<std::string>{"query", "query", "close"}));
}

TEST(Form, CloseInsideAHandlerTakesEffectWhenItReturns) {
  TestApp();
  Form form;
  form.Show();
  Guard([&] {
    form.Close();
    App().ProcessMessages();
    // Even pumping messages doesn't hide the form while the guarded handler is still running.
    EXPECT_TRUE(form.isVisible());
  });
  EXPECT_FALSE(form.isVisible());
}

// The transfer pattern: a tick of the modal form processes messages, a click
// closes the form, the tick finishes its work and only then the loop ends.
TEST(Form, ModalCloseDuringHandlerWithProcessMessagesWaitsForTheHandler) {
  TestApp();
  Form dialog;
  bool handler_finished = false;
  bool visible_after_close = false;
  dialog.OnActivate = [&](Form* f) {
    Later([&, f] {
      Later([f] { f->Close(); });  // the Cancel click
      // The first rounds run the queued Close inside this handler; the remaining ones show that
      // further pumping doesn't hide the form either.
      for (int i = 0; i < 5; ++i) App().ProcessMessages();
      visible_after_close = f->isVisible();
      handler_finished = true;
    });
  };
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_TRUE(handler_finished);
  EXPECT_TRUE(visible_after_close);
}

TEST(Form, ShowModalOfAVisibleFormRaises) {
  TestApp();
  Form form;
  form.Show();
  EXPECT_THROW(form.ShowModal(), base::Exception);
  form.Hide();
}

TEST(Form, CaptionAndBoundsReadBack) {
  TestApp();
  Form form;
  form.SetCaption("Set Page");
  form.SetBounds(10, 20, 300, 200);
  EXPECT_EQ(form.Caption(), "Set Page");
  EXPECT_EQ(form.Left(), 10);
  EXPECT_EQ(form.Top(), 20);
  EXPECT_EQ(form.Width(), 300);
  EXPECT_EQ(form.Height(), 200);
  form.SetWindowState(wsMaximized);
  EXPECT_EQ(form.WindowState(), wsMaximized);
}

TEST(Form, ScreenCenterPlacesTheFormAtItsFirstShowing) {
  TestApp();
  Form form;
  form.SetPosition(poScreenCenter);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  // The first showing replaces the left and top of SetBounds but keeps its size: on a screen 1000
  // wide, left becomes (1000 - 200) / 2 = 400. A later showing leaves SetLeft's value alone.
  EXPECT_EQ(form.Left(), (App().ScreenWidth() - 200) / 2);
  EXPECT_EQ(form.Top(), (App().ScreenHeight() - 100) / 2);
  form.Hide();
  form.SetLeft(5);
  form.Show();
  EXPECT_EQ(form.Left(), 5);
  form.Hide();
}

TEST(Form, CloseWithCaFreeDestroysTheForm) {
  TestApp();
  // caFree deletes the form, so it must be on the heap. QPointer turns null when the object dies,
  // which makes the destruction visible without touching freed memory.
  QPointer<Form> form = new Form;
  int destroyed = 0;
  form->OnClose = [](Form*, CloseAction& action) { action = caFree; };
  form->OnDestroy = [&](Form*) { ++destroyed; };
  form->Show();
  form->Close();
  App().ProcessMessages();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(destroyed, 1);
}

TEST(Form, ExceptionInActivationShowsMessageAndLoopGoesOn) {
  CapturedMessages captured;
  Form form;
  int later_ticks = 0;
  form.OnActivate = [&](Form*) {
    // Queued before the throw; its tick shows that the loop survived the exception.
    Later([&] { ++later_ticks; });
    throw base::Exception("Activation failed");
  };
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return later_ticks == 1; }));
  EXPECT_EQ(captured.messages, std::vector<std::string>{"Activation failed"});
  form.Hide();
}

}  // namespace
}  // namespace ui
