/*
 * Checks where the message dialog is placed and how the busy cursor switches. A dialog hook stands
 * in for the user: it copies each request, so the coordinates can be read afterwards, and answers
 * 1.
 */
#include "editor/shared/ui_procedures.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include "platform/ui/form.h"
#include "platform/ui/screen_cursor.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

TEST(UiProceduresTest, MessageStandsOverTheMiddleOfTheActiveForm) {
  ui::testing::TestApp();
  ui::DialogRequest seen;
  ui::SetDialogHook([&](ui::DialogRequest& r) {
    seen = r;
    return 1;
  });
  // Without an active form the dialog is centred on the screen.
  CenteredMessageDlg("hello", ui::mtInformation, ui::mbOK, 0);
  EXPECT_EQ(seen.x, -1);
  EXPECT_EQ(seen.y, -1);
  ui::Form form;
  form.SetLeft(300);
  form.SetTop(200);
  form.resize(400, 300);
  form.show();
  form.activateWindow();
  // Activation arrives through the event loop, so the test waits for it; before that the dialog
  // would still get -1, -1.
  ASSERT_TRUE(ui::testing::RunUntil([&] { return ui::App().ActiveForm() == &form; }));
  ShowInfo("Slide show successfully created.");
  const int text = QFontMetrics(form.Font()).horizontalAdvance("Slide show successfully created.");
  EXPECT_EQ(seen.type, ui::mtInformation);
  // For a text 200 pixels wide, x would be 300 + 200 - (100 + 50) = 350, given the form at left
  // 300 with width 400.
  EXPECT_EQ(seen.x, form.Left() + form.Width() / 2 - (text / 2 + 50));
  EXPECT_EQ(seen.y, form.Top() + form.Height() / 2 - 50);
  ui::SetDialogHook(nullptr);
}

TEST(UiProceduresTest, BusyCursorHasNoNesting) {
  ui::testing::TestApp();
  // Two calls with false are undone by a single true, which a counting cursor would not allow.
  SetBusyCursor(false);
  SetBusyCursor(false);
  EXPECT_EQ(ui::ScreenCursor(), ui::crHourGlass);
  SetBusyCursor(true);
  EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
}

}  // namespace
}  // namespace editor
