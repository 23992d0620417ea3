// The maintenance commands as the menus run them, and the lock that keeps
// every other command out while one runs.
#include <gtest/gtest.h>

#include "editor/tests/shown_window_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

namespace editor_test {
namespace {

using MaintenanceLockTest = ShownWindowTest;

// Inside the file choice of a repair, nothing else can start: neither the
// same command again, nor another maintenance command, nor a deletion, nor
// an item of the navigation list, nor closing the window, nor anything in
// another window.
TEST_F(MaintenanceLockTest, NoSecondCommandStartsInsideARepair) {
  Open();
  ShowAlbum(3);
  w->Grid()->SetSelected(1, true);
  ui::MenuItem* repair = w->findChild<ui::MenuItem*>("MMenuRepairAlbum1");
  ui::MenuItem* compress = w->findChild<ui::MenuItem*>("Menu_CompressAlbum");
  ASSERT_TRUE(repair && compress);
  const bool detach_folder = w->MainMenu_DetachFolder->Enabled();
  ui::Form viewer;  // another window of the program, shown
  viewer.Show();
  int choices = 0;
  ui::SetDialogHook([&](ui::DialogRequest& r) {
    shown.push_back(r.text);
    if (r.kind != ui::DialogRequest::FileOpen) return ui::mrOk;
    ++choices;
    EXPECT_TRUE(w->Busy());
    EXPECT_FALSE(compress->Enabled());
    EXPECT_FALSE(w->Section_L->isEnabled());
    EXPECT_FALSE(w->DeletePicture_B->isEnabled());  // the tool bar
    EXPECT_FALSE(viewer.isEnabled());
    w->MMenuRepairAlbum1Click();
    w->Menu_CompressLocalAbum1Click();
    w->DeletePicture_BClick();
    w->Section_L->OnSubItemClick(w->Section_L, 1, 1);
    bool can_close = true;
    w->OnCloseQuery(w.get(), can_close);
    EXPECT_FALSE(can_close);
    r.value = Folder() + "album.alb";
    return ui::mrOk;
  });
  repair->trigger();
  EXPECT_EQ(choices, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Album|*.alb", "All data repaired successfully."}));
  EXPECT_EQ(w->Nav.CurrentItemIndex, 0);
  // Everything is given back as it was.
  EXPECT_FALSE(w->Busy());
  EXPECT_TRUE(compress->Enabled());
  EXPECT_TRUE(w->Section_L->isEnabled());
  EXPECT_TRUE(w->DeletePicture_B->isEnabled());
  EXPECT_TRUE(viewer.isEnabled());
  EXPECT_EQ(w->MainMenu_DetachFolder->Enabled(), detach_folder);
  EXPECT_EQ(w->PictureCount(), 0);  // the pages were cleared
  EXPECT_FALSE(w->Slots.Slot2.DB.Connected());
}

TEST_F(MaintenanceLockTest, CompressThumbsRunsFromItsMenuEntry) {
  Open();
  w->findChild<ui::MenuItem*>("Menu_CompressLocalAbum1")->trigger();
  EXPECT_EQ(shown, std::vector<std::string>{"Thumbs compressed successfully."});
  EXPECT_FALSE(w->Busy());
  EXPECT_TRUE(w->Db.Thumbstable.Active());
}

}  // namespace
}  // namespace editor_test
