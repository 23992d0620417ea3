/*
 * Drives the password dialog through real key presses and clicks while it runs modally. RunDialog
 * queues a script, shows the dialog and returns its Tag, which is 1 after OK and 0 after any other
 * way out tried here. Each script must end by closing the dialog, or ShowModal does not return.
 * Reusing one dialog for several showings also checks that nothing carries over.
 */
#include "editor/shared/password_form.h"

#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

using ui::testing::RunUntil;
using ui::testing::TestApp;

// Runs the dialog modally while `script` types into it; answers its Tag.
// The script starts once the dialog's activation has run.
int RunDialog(TPassword_F& dialog, const std::function<void()>& script) {
  bool activated = false;
  // The form's own handler is kept and runs first, so the flag is set only after its work is done.
  // The wrapper calls it unconditionally, so the form must have one.
  const auto activate = dialog.OnActivate;
  dialog.OnActivate = [&](ui::Form* f) {
    activate(f);
    activated = true;
  };
  // ShowModal blocks, so the script is queued beforehand and runs from the dialog's own event
  // loop.
  QTimer::singleShot(0, [&] {
    RunUntil([&] { return activated; });
    script();
  });
  dialog.ShowModal();
  // The wrapper refers to locals of this function, so it must not stay on the dialog, which
  // outlives the call.
  dialog.OnActivate = activate;
  return dialog.Tag();
}

TEST(PasswordFormTest, IsTheDesignedSmallDialog) {
  TestApp();
  TPassword_F dialog;
  EXPECT_EQ(dialog.Caption(), "Album Password Protection");
  EXPECT_EQ(dialog.ClientWidth(), 271);
  EXPECT_EQ(dialog.ClientHeight(), 101);
  EXPECT_EQ(dialog.BorderStyle(), ui::bsSingle);
  EXPECT_EQ(dialog.BorderIcons(), ui::biSystemMenu);
  EXPECT_EQ(dialog.Label1->Caption(), "Password :");
  EXPECT_EQ(dialog.Password_T->MaxLength(), 20);
  EXPECT_EQ(dialog.Password_T->echoMode(), QLineEdit::Password);
}

TEST(PasswordFormTest, OkNeedsTextOtherThanBlanksAndEnterActsAsOk) {
  TestApp();
  TPassword_F dialog;
  bool disabled_for_blanks = false;
  const int tag = RunDialog(dialog, [&] {
    QTest::keyClicks(dialog.Password_T, "   ");
    disabled_for_blanks = !dialog.OK_B->isEnabled();
    QTest::keyClick(dialog.Password_T, Qt::Key_Return);  // OK disabled: nothing
    QTest::keyClicks(dialog.Password_T, "Se cret");
    QTest::keyClick(dialog.Password_T, Qt::Key_Return);
  });
  EXPECT_TRUE(disabled_for_blanks);
  EXPECT_EQ(tag, 1);
  // The three blanks are still there: the first Return neither closed the dialog nor cleared the
  // field, and the text is not trimmed.
  EXPECT_EQ(dialog.Password_T->Text(), "   Se cret");
  // The next showing starts empty, with OK disabled and Tag 0.
  bool fresh = false;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        fresh = dialog.Password_T->Text().empty() && !dialog.OK_B->isEnabled() &&
                                dialog.Tag() == 0;
                        QTest::keyClicks(dialog.Password_T, "x");
                        QTest::keyClick(dialog.Password_T, Qt::Key_Escape);
                      }),
            0);
  EXPECT_TRUE(fresh);
}

TEST(PasswordFormTest, CancelAndTheCloseBoxLeaveTagZero) {
  TestApp();
  TPassword_F dialog;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        QTest::keyClicks(dialog.Password_T, "pw");
                        dialog.Cancel_B->click();
                      }),
            0);
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        QTest::keyClicks(dialog.Password_T, "pw");
                        dialog.close();
                      }),
            0);
  // OK after two cancelled showings of the same dialog still gives 1, so an earlier 0 does not
  // stick.
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        QTest::keyClicks(dialog.Password_T, "pw");
                        dialog.OK_B->click();
                      }),
            1);
}

}  // namespace
}  // namespace editor
