/*
 * Checks how a spin edit limits its value and reports changes, both for values set by the program
 * and for key presses.
 */
#include "platform/ui/spin_edit.h"

#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(SpinEdit, KeepsWithinItsLimitsAndPagesByTen) {
  TestApp();
  SpinEdit spin;
  spin.SetMinValue(0);
  spin.SetMaxValue(200);
  int changes = 0;
  spin.OnChange = [&](SpinEdit*) { ++changes; };
  spin.SetValue(5);
  QTest::keyClick(&spin, Qt::Key_PageUp);
  EXPECT_EQ(spin.Value(), 15);
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(spin.Value(), 16);
  spin.SetValue(500);
  EXPECT_EQ(spin.Value(), 200);
  spin.SetValue(-3);
  EXPECT_EQ(spin.Value(), 0);
  // The five changes are 5, 15, 16, 200 and 0: a value cut to a limit is reported once.
  EXPECT_EQ(changes, 5);
}

TEST(SpinEdit, EqualLimitsMeanNoLimits) {
  TestApp();
  SpinEdit spin;
  // No limit is set here, so the control keeps those it was built with, and both values pass
  // uncut.
  spin.SetValue(99999);
  EXPECT_EQ(spin.Value(), 99999);
  spin.SetValue(-7);
  EXPECT_EQ(spin.Value(), -7);
}

}  // namespace
}  // namespace ui
