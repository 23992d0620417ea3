/*
 * Checks the application-wide cursor against Qt's override cursor, and the cursor of a single
 * control against the widget's own. The two are separate: the first test touches no widget, the
 * second no override.
 */
#include "platform/ui/screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

// One value without a stack: two hourglasses need one default to end.
TEST(ScreenCursor, IsOneValueWithoutNesting) {
  TestApp();
  const struct {
    int cursor;
    Qt::CursorShape shape;
  } cases[] = {
      {crHourGlass, Qt::WaitCursor},      {crHourGlass, Qt::WaitCursor},
      {crNone, Qt::BlankCursor},          {crCross, Qt::CrossCursor},
      {crHandOpened, Qt::OpenHandCursor}, {crHandClosed, Qt::ClosedHandCursor},
  };
  for (const auto& c : cases) {
    SetScreenCursor(c.cursor);
    EXPECT_EQ(ScreenCursor(), c.cursor);
    // Ends the test on a null pointer, since the next line dereferences it.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.shape);
  }
  SetScreenCursor(crDefault);
  EXPECT_EQ(ScreenCursor(), crDefault);
  // Qt stacks override cursors, so null after six settings and one default shows that each setting
  // replaced the last instead of being pushed on top.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenCursor, ControlsKeepTheirOwnCursor) {
  TestApp();
  QWidget image;
  SetControlCursor(&image, crCross);
  EXPECT_EQ(image.cursor().shape(), Qt::CrossCursor);
  SetControlCursor(&image, crHandPoint);
  EXPECT_EQ(image.cursor().shape(), Qt::PointingHandCursor);
  SetControlCursor(&image, crDefault);
  EXPECT_EQ(image.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace ui
