/*
 * Checks that a named colour keeps its name until a choice in the real colour dialog replaces it
 * with a number.
 */
#include "platform/ui/color_button.h"

#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(ColorButton, KeepsSymbolicColoursUntilTheUserPicks) {
  TestApp();
  ColorButton button;
  button.SetColor(clWindowText);
  EXPECT_EQ(ColorToString(button.Color()), "clWindowText");
  int changes = 0;
  button.OnChange = [&](ColorButton*) { ++changes; };
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(0xCE, 0xFF, 0xF8));
    dialog->accept();
  });
  EXPECT_TRUE(button.Choose());
  // Blue comes first in the text: red CE, green FF and blue F8 read as 00 F8 FF CE.
  EXPECT_EQ(ColorToString(button.Color()), "$00F8FFCE");
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace ui
