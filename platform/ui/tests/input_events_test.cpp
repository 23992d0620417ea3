/*
 * Sends Qt key, mouse and wheel events to widgets and checks what the handlers from Events() and a
 * form's Input() receive and can change. Handlers get keys and the handled flag by reference: a
 * key set to zero or a wheel marked handled goes no further. With key preview, and for the wheel,
 * the form's handlers come before the control's. Key state is queried without naming a widget, so
 * tests must release what they press.
 */
#include "platform/ui/input_events.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "platform/ui/form.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

// Shows a form with a focused edit for the life of one test. The edit is a child of the form,
// which deletes it.
struct EditForm {
  EditForm() {
    edit = new QLineEdit(&form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(edit);
    form.Show();
    edit->setFocus();
  }
  ~EditForm() { form.Hide(); }
  Application& app = TestApp();  // before the form
  Form form;
  QLineEdit* edit;
};

TEST(InputEvents, KeyPressSetToZeroSwallowsTheCharacter) {
  EditForm f;
  Events(f.edit).OnKeyPress = [](QWidget*, char& key) {
    // The zero drops the character and a changed value replaces it: "axbxc" loses both x and its a
    // becomes A, giving "Abc".
    if (key == 'x') key = 0;
    if (key == 'a') key = 'A';
  };
  QTest::keyClicks(f.edit, "axbxc");
  EXPECT_EQ(f.edit->text().toStdString(), "Abc");
}

TEST(InputEvents, KeyDownSetToZeroConsumesTheKey) {
  EditForm f;
  f.edit->setText("abc");
  std::vector<int> seen;
  Events(f.edit).OnKeyDown = [&](QWidget*, int& key, ShiftState) {
    seen.push_back(key);
    if (key == VK_BACK) key = 0;
  };
  QTest::keyClick(f.edit, Qt::Key_Backspace);
  QTest::keyClick(f.edit, Qt::Key_Left);
  QTest::keyClick(f.edit, Qt::Key_Delete);
  // The swallowed Backspace leaves "abc" with the cursor at the end. Left puts it before c and
  // Delete removes c. Had Backspace worked too, "a" would remain.
  EXPECT_EQ(f.edit->text().toStdString(), "ab");
  EXPECT_EQ(seen, (std::vector<int>{VK_BACK, VK_LEFT, VK_DELETE}));
}

TEST(InputEvents, VirtualKeyCodesOfTheKeysTheFormsTest) {
  EditForm f;
  std::vector<int> seen;
  Events(f.edit).OnKeyDown = [&](QWidget*, int& key, ShiftState) { seen.push_back(key); };
  // In the order of the expected codes below. The keypad modifier is what gives plus and minus
  // their codes 107 and 109.
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Return, {}},   {Qt::Key_Escape, {}},   {Qt::Key_Space, {}},
      {Qt::Key_PageUp, {}},   {Qt::Key_PageDown, {}}, {Qt::Key_Up, {}},
      {Qt::Key_Insert, {}},   {Qt::Key_F1, {}},       {Qt::Key_F12, {}},
      {Qt::Key_Plus, Qt::KeypadModifier}, {Qt::Key_Minus, Qt::KeypadModifier},
      {Qt::Key_Shift, {}},    {Qt::Key_Control, {}},
  };
  for (const auto& [key, mods] : keys) QTest::keyPress(f.edit, key, mods);
  EXPECT_EQ(seen, (std::vector<int>{13, 27, 32, 33, 34, 38, 45, 112, 123, 107, 109, 16, 17}));
  // Leaves Shift and Control up for the tests that follow in the same process.
  for (const auto& [key, mods] : keys) QTest::keyRelease(f.edit, key, mods);
}

TEST(InputEvents, KeyPreviewGivesTheFormTheKeyFirstAndOnlyOnce) {
  EditForm f;
  f.form.SetKeyPreview(true);
  std::vector<std::string> calls;
  // Escape is zeroed here and doesn't reach the edit. F5 keeps its code, so the edit sees it next;
  // when Qt then passes the ignored key to the parent, the form must not report it a second time.
  f.form.Input().OnKeyDown = [&](QWidget*, int& key, ShiftState) {
    calls.push_back("form " + std::to_string(key));
    if (key == VK_ESCAPE) key = 0;
  };
  Events(f.edit).OnKeyDown = [&](QWidget*, int& key, ShiftState) {
    calls.push_back("edit " + std::to_string(key));
  };
  QTest::keyClick(f.edit, Qt::Key_Escape);
  QTest::keyClick(f.edit, Qt::Key_F5);  // unhandled by the edit, handed on to the form
  EXPECT_EQ(calls, (std::vector<std::string>{"form 27", "form 116", "edit 116"}));
}

TEST(InputEvents, AsyncKeyStateFollowsShiftCtrlAndTheRightButton) {
  EditForm f;
  QTest::keyPress(f.edit, Qt::Key_Shift);
  EXPECT_TRUE(IsKeyDown(VK_SHIFT));
  // One Shift press answers to the general code and to the left one; for Control the right one is
  // checked.
  EXPECT_TRUE(IsKeyDown(VK_LSHIFT));
  EXPECT_FALSE(IsKeyDown(VK_CONTROL));
  QTest::keyPress(f.edit, Qt::Key_Control, Qt::ShiftModifier);
  EXPECT_TRUE(IsKeyDown(VK_RCONTROL));
  QTest::keyRelease(f.edit, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
  QTest::keyRelease(f.edit, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_FALSE(IsKeyDown(VK_SHIFT));
  EXPECT_FALSE(IsKeyDown(VK_CONTROL));
  QTest::mousePress(f.edit, Qt::RightButton);
  EXPECT_TRUE(IsKeyDown(VK_RBUTTON));
  // A key that is down has the top bit set, which makes the returned value negative.
  EXPECT_LT(GetAsyncKeyState(VK_RBUTTON), 0);
  QTest::mouseRelease(f.edit, Qt::RightButton);
  EXPECT_FALSE(IsKeyDown(VK_RBUTTON));
}

TEST(InputEvents, ClickComesBeforeMouseUpAndOnlyForAReleaseInside) {
  EditForm f;
  QWidget* area = new QWidget(&f.form);
  area->setGeometry(0, 0, 50, 50);
  // A child added after its parent was shown stays hidden until shown itself.
  area->show();
  std::vector<std::string> calls;
  // Bound by reference so that the handlers go into the widget's own set and not into a copy.
  auto& events = Events(area);
  events.OnMouseDown = [&](QWidget*, MouseButton, ShiftState, int x, int y) {
    calls.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  events.OnClick = [&](QWidget*) { calls.push_back("click"); };
  events.OnMouseUp = [&](QWidget*, MouseButton, ShiftState, int, int) { calls.push_back("up"); };
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(5, 6));
  QTest::mouseClick(area, Qt::RightButton, {}, QPoint(5, 6));
  // The left button gives down, click, up; the right one gives no click.
  EXPECT_EQ(calls, (std::vector<std::string>{"down 5,6", "click", "up", "down 5,6", "up"}));
}

TEST(InputEvents, FormWheelHandlersRunBeforeTheControlsAndSeeShift) {
  EditForm f;
  std::vector<std::string> calls;
  auto& form_events = f.form.Input();
  form_events.OnMouseWheelDown = [&](QWidget*, ShiftState shift, QPoint, bool& handled) {
    calls.push_back(shift & ssShift ? "down shift" : "down");
    handled = true;
  };
  form_events.OnMouseWheelUp = [&](QWidget*, ShiftState shift, QPoint, bool& handled) {
    calls.push_back(shift & ssCtrl ? "up ctrl" : "up");
    // Left unhandled, so this event must go on to the edit.
    handled = false;
  };
  int edit_wheels = 0;
  // Both directions share one counter: a total of 1 means that one of the two events sent reached
  // the edit.
  Events(f.edit).OnMouseWheelDown = [&](QWidget*, ShiftState, QPoint, bool&) { ++edit_wheels; };
  Events(f.edit).OnMouseWheelUp = [&](QWidget*, ShiftState, QPoint, bool&) { ++edit_wheels; };
  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    // The angle delta is in eighths of a degree, and 120 is one notch of a common wheel; a
    // negative value turns it down.
    QWheelEvent e(QPointF(5, 5), QPointF(f.edit->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.edit, &e);
  };
  wheel(-120, Qt::ShiftModifier);
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(calls, (std::vector<std::string>{"down shift", "up ctrl"}));
  EXPECT_EQ(edit_wheels, 1);  // the unhandled one goes on to the control
}

}  // namespace
}  // namespace ui
