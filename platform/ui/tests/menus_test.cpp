/*
 * Checks that menu items pass themselves to a shared handler, that virtual keys map to Qt key
 * sequences, and that a right click reaches the list's own event before its popup menu opens.
 * Names and log entries tell the senders and steps apart.
 */
#include "platform/ui/menus.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/section_list_box.h"
#include "platform/ui/tests/test_application.h"

namespace ui {
namespace {

using testing::TestApp;

TEST(Menus, SharedHandlerRecognisesItsSenderByName) {
  TestApp();
  QMenuBar bar;
  QMenu* thumbs = AddSubMenu(&bar, "&Thumbs");
  std::vector<std::string> clicked;
  auto handler = [&](MenuItem* sender) { clicked.push_back(sender->Name()); };
  MenuItem* caption = AddMenuItem(thumbs, "MenuViewCaption1", "View Caption", handler);
  // The caption "-" makes a separator, which still counts among the three actions.
  AddMenuItem(thumbs, "N1", "-");
  MenuItem* date = AddMenuItem(thumbs, "MenuViewDate1", "View Date", handler);
  date->SetChecked(true);
  caption->trigger();
  date->trigger();
  date->SetEnabled(false);
  // Triggering a disabled item does nothing, so the log keeps two entries.
  date->trigger();
  EXPECT_EQ(clicked, (std::vector<std::string>{"MenuViewCaption1", "MenuViewDate1"}));
  EXPECT_EQ(thumbs->actions().size(), 3);
  EXPECT_TRUE(thumbs->actions()[1]->isSeparator());
  EXPECT_EQ(caption->Caption(), "View Caption");
}

TEST(Menus, ShortCutsFromVirtualKeys) {
  EXPECT_EQ(ShortCut(VK_F1), QKeySequence(Qt::Key_F1));
  // Letters have their upper-case character code as virtual key.
  EXPECT_EQ(ShortCut('C', ssCtrl), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(ShortCut(VK_DELETE, ssShift), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
}

TEST(Menus, RightClickEventRunsBeforeThePopupWhichKnowsItsComponent) {
  TestApp();
  SectionListBox list;
  list.resize(140, 200);
  list.AddSection("Trips").AddItem("Rome");
  // Expanded so that the item "Rome" has a row to click on.
  list.Section(0).SetState(lssExpanded);
  PopupMenu menu;
  AddMenuItem(&menu, "Add1", "Add Pictures...");
  list.SetPopupMenu(&menu);
  std::vector<std::string> log;
  list.OnSubItemRClick = [&](SectionListBox*, int, int) { log.push_back("rclick"); };
  menu.OnPopup = [&](PopupMenu* m) {
    log.push_back("popup");
    EXPECT_EQ(m->PopupComponent(), &list);
  };
  list.show();
  // Queued before the click so that it can fire while the popup is open; nothing else in the test
  // closes it.
  QTimer::singleShot(0, &menu, [&] { menu.close(); });
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(20, list.RowTop(0, 0) + 3));
  EXPECT_EQ(log, (std::vector<std::string>{"rclick", "popup"}));
}

}  // namespace
}  // namespace ui
