/*
 * Drives buttons, edits and check boxes with simulated input and checks which events and results
 * come out. The button test needs a running modal loop, so its input is queued from OnActivate;
 * the other controls are operated directly.
 */
#include "platform/ui/controls.h"

#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/ui/form.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(Button, ModalResultEndsTheModalFormAndCancelAnswersEsc) {
  TestApp();
  Form dialog;
  auto* ok = new Button(&dialog, "&OK");
  ok->SetModalResult(mrOk);
  auto* cancel = new Button(&dialog, "&Cancel");
  cancel->SetCancel(true);
  int cancel_clicks = 0;
  cancel->OnClick = [&](Button*) {
    ++cancel_clicks;
    dialog.SetTag(0);
    dialog.Close();
  };
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(ok);
  layout->addWidget(cancel);

  // The click is queued to arrive after activation, once the modal loop is handling events. No
  // handler is set on this button: its modal result alone must close the form.
  dialog.OnActivate = [&](Form*) { QTimer::singleShot(0, ok, [ok] { ok->click(); }); };
  EXPECT_EQ(dialog.ShowModal(), mrOk);

  dialog.OnActivate = [&](Form*) {
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  };
  // The same form is shown a second time, so the mrOk of the first run must not linger.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(cancel_clicks, 1);
}

TEST(Edit, MaxLengthPasswordAndReadOnly) {
  TestApp();
  Form form;
  auto* edit = new Edit(&form);
  form.Show();
  edit->setFocus();
  edit->SetMaxLength(5);
  QTest::keyClicks(edit, "abcdefgh");
  EXPECT_EQ(edit->Text(), "abcde");
  edit->SetPasswordChar('*');
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  // The password character changes the display, not the stored text.
  EXPECT_EQ(edit->Text(), "abcde");
  edit->SetReadOnly(true);
  QTest::keyClicks(edit, "z");
  EXPECT_EQ(edit->Text(), "abcde");
  int changes = 0;
  edit->OnChange = [&](Edit*) { ++changes; };
  // Read-only blocks typing but not the program, and a change by the program also runs OnChange.
  edit->SetText("x");
  EXPECT_EQ(changes, 1);
  form.Hide();
}

TEST(CheckBox, ClickRunsForNewStatesOnly) {
  TestApp();
  CheckBox box(nullptr, "Display picture Information");
  int clicks = 0;
  box.OnClick = [&](CheckBox*) { ++clicks; };
  box.SetChecked(true);
  // Setting the same state again must stay silent: the first call counts 1, this one adds nothing,
  // and the click that unchecks the box makes 2.
  box.SetChecked(true);
  box.click();
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace ui
