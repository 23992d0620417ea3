/*
 * Runs TFormAlbumPrompts against a real password form, first for its message boxes and then for
 * its password prompt. The dialog hook records the box requests instead of showing them. The
 * password dialog is worked through its own controls by a timer, because AskPassword returns only
 * after the dialog has closed.
 */
#include "editor/album_prompts.h"

#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

TEST(AlbumPromptsTest, MessagesGoToTheirBoxesAndTheTypedPasswordIsNotKeptInTheDialog) {
  ui::testing::TestApp();
  std::vector<ui::DialogRequest> seen;
  ui::SetDialogHook([&](ui::DialogRequest& r) {
    seen.push_back(r);
    return ui::mrOk;
  });
  ui::Form main_form;
  TPassword_F dialog;
  TFormAlbumPrompts prompts(dialog, main_form);
  prompts.Message(TAlbumPrompts::Box::Plain, "Album failed to open.");
  prompts.Message(TAlbumPrompts::Box::Info, "Could not locate album : \"x\"");
  ui::SetDialogHook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, ui::DialogRequest::MessageBox);
  EXPECT_EQ(seen[0].text, "Album failed to open.");
  EXPECT_EQ(seen[1].kind, ui::DialogRequest::Message);
  EXPECT_EQ(seen[1].type, ui::mtInformation);

  // The prompt processes messages before the dialog runs: the script waits
  // for the modal dialog by polling.
  const auto when_modal = [&](std::function<void()> script) {
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, [&dialog, poll, script] {
      // Waiting for a disabled OK_B as well as the modal state means the script meets a prompt
      // nobody has filled in yet; stopping the timer first makes it run once.
      if (!dialog.IsModal() || dialog.OK_B->isEnabled()) return;
      poll->stop();
      poll->deleteLater();
      script();
    });
    poll->start(5);
  };
  bool typed = false;
  when_modal([&] {
    QTest::keyClicks(dialog.Password_T, "MyPw");
    typed = true;
    dialog.OK_B->click();
  });
  std::string password;
  ASSERT_TRUE(prompts.AskPassword("x.alb Password", password));
  EXPECT_TRUE(typed);
  EXPECT_EQ(password, "MyPw");
  EXPECT_EQ(dialog.Caption(), "x.alb Password");
  // The password leaves through the reference argument while the form's field is emptied, so the
  // reused dialog does not carry it along.
  EXPECT_EQ(dialog.Password_T->Text(), "");
  when_modal([&] { dialog.Cancel_B->click(); });
  EXPECT_FALSE(prompts.AskPassword("x.alb Password", password));
}

}  // namespace
}  // namespace editor
