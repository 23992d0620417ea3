/*
 * Exercises the commands that attach, modify and detach folder items and create or modify albums,
 * checking that positions within a group stay contiguous from 0. As in a user's session, the
 * current group and item indexes in `w->Nav` decide what a command acts on, so tests set them
 * first or rely on where the previous command left them. Dialog work is armed with WhenModal
 * before the command is called; `answers` and `files` supply the replies to confirmations and file
 * choices.
 */
#include "editor/album_form.h"
#include "editor/folder_form.h"
#include "editor/tests/groups_fixture.h"
#include "platform/base/fs.h"
#include "platform/ui/menus.h"

namespace editor_test {
namespace {

using editor::TFolder_F;

// Group 0 "Folders" holds the folders f0, f1, f2 (all "pics"), group 1
// "Albums" is empty.
class ItemCommandsTest : public GroupsTest {
 protected:
  ItemCommandsTest() {
    base::ForceDirectories(Pics());
    AddItems(0, {"f0", "f1", "f2"});
  }
  std::string Pics() const { return Folder() + "pics"; }
  TFolder_F& Dialog() { return w->FolderForm(); }

  // The attach-folder command into the current group, `act` choosing the
  // group and position; the dialog's name and path filled in.
  void Attach(const std::string& name, std::function<void(TFolder_F&)> act) {
    // `act` runs after the name and path are set and before OK, so it can override them or read
    // the defaults the dialog offers.
    WhenModal(Dialog(), [this, name, act] {
      Dialog().Name_T->SetText(name);
      Dialog().Path_T->SetText(Pics());
      act(Dialog());
      Dialog().ok_B->click();
    });
    w->Submenu_AttachDirectoryClick();
  }
};

// Three items leave positions 0 to 3 for a new one, and 3, the end, is the default. Choosing 0 for
// the second item shifts the other four down.
TEST_F(ItemCommandsTest, AttachAppendsAtTheEndOrMovesToTheChosenPosition) {
  int max = -1, value = -1;
  Attach("end", [&](TFolder_F& d) {
    max = d.Index_L->MaxValue();
    value = d.Index_L->Value();
  });
  EXPECT_EQ(max, 3);
  EXPECT_EQ(value, 3);
  Attach("first", [](TFolder_F& d) { d.Index_L->SetValue(0); });
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Folders: first f0 f1 f2 end", "Albums:"}));
  // The new item is selected and shown.
  EXPECT_EQ(w->Section_L->SelectedSection(), 0);
  EXPECT_EQ(w->Section_L->SelectedItem(), 0);
  EXPECT_EQ(w->Nav.CurrentItemIndex, 0);
  EXPECT_FALSE(w->Nav.ShowingAlbum);
}

TEST_F(ItemCommandsTest, AnotherGroupChosenInTheDialogGetsTheItemAtItsEnd) {
  bool enabled = true;
  int value = -1;
  Attach("a0", [&](TFolder_F& d) {
    d.Section_L->SetItemIndex(1);
    // The position control is read after this handler has run: it then describes group 1, no
    // longer the group the dialog opened with.
    d.Section_LChange();
    enabled = d.Index_L->isEnabled();
    value = d.Index_L->Value();
  });
  EXPECT_FALSE(enabled);  // an empty group: only position 0
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Items(), (std::vector<std::string>{"f0@0.0", "f1@0.1", "f2@0.2", "a0@1.0"}));
}

// f0 leaves group 0, where f1 and f2 close up to 0 and 1, and enters group 1 between a0 and a1,
// pushing a1 to 2.
TEST_F(ItemCommandsTest, ModifyMovesAcrossGroupsKeepingBothNumberingsContiguous) {
  AddItems(1, {"a0", "a1"});
  w->Nav.CurrentGroupIndex = 0;
  w->Nav.CurrentItemIndex = 0;
  int max = -1, value = -1;
  WhenModal(Dialog(), [&] {
    TFolder_F& d = Dialog();
    // Read before the group changes: f0 is one of three items, so it can only take positions 0 to
    // 2.
    max = d.Index_L->MaxValue();
    value = d.Index_L->Value();
    EXPECT_EQ(d.Name_T->Text(), "f0");
    d.Name_T->SetText("moved");
    d.Section_L->SetItemIndex(1);
    d.Section_LChange();
    d.Index_L->SetValue(1);
    d.ok_B->click();
  });
  w->Submenu_ModifyFolderClick();
  EXPECT_EQ(max, 2);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"f1@0.0", "f2@0.1", "a0@1.0", "moved@1.1", "a1@1.2"}));
  // The selection follows the moved item, and the second modify below depends on that to open the
  // same item.
  EXPECT_EQ(w->Nav.CurrentGroupIndex, 1);
  EXPECT_EQ(w->Nav.CurrentItemIndex, 1);

  // Without a change of group or position one row is edited.
  WhenModal(Dialog(), [&] {
    Dialog().Description_Memo->SetText("notes");
    Dialog().ok_B->click();
  });
  w->Submenu_ModifyFolderClick();
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"f1@0.0", "f2@0.1", "a0@1.0", "moved@1.1", "a1@1.2"}));
  ASSERT_TRUE(w->Db.MenuItemsTable.Locate("CAPTION", "moved", 0));
  EXPECT_EQ(w->Db.MenuItemsTable.FieldByName("DESC").AsString(), "notes");
}

TEST_F(ItemCommandsTest, DetachRemovesTheRowOnlyAndRenumbers) {
  w->Nav.CurrentGroupIndex = 0;
  w->Nav.CurrentItemIndex = 0;
  // The menu entry must use up the No. If it did not reach the command, the direct call below
  // would get the No and f0 would stay.
  answers = {ui::mrNo, ui::mrYes};
  w->EnableDetachEntries(false, true);  // as a click on a folder item does
  w->findChild<ui::MenuItem*>("MainMenu_DetachFolder")->trigger();
  EXPECT_EQ(Items().size(), 3u);
  w->Submenu_DetachDirectoryClick();
  EXPECT_EQ(shown.back(), "Are you sure you want to detach \"f0\" folder.");
  EXPECT_EQ(Items(), (std::vector<std::string>{"f1@0.0", "f2@0.1"}));
  // Detaching drops the menu row; the folder on disk stays.
  EXPECT_TRUE(base::DirectoryExists(Pics()));
  EXPECT_EQ(w->Section_L->SelectedSection(), -1);
}

// Groups must be empty before they can go, so the three folders of group 0 are detached first.
// Group 1 is removed before group 0, which keeps index 0 valid for the second round.
TEST_F(ItemCommandsTest, WithoutGroupsNoDialogIsShown) {
  for (int g : {1, 0}) {
    w->Nav.CurrentGroupIndex = g;
    answers = {ui::mrYes};
    if (g == 0) {
      for (int i = 0; i < 3; ++i) {
        // After a detach the next folder moves up to position 0, so the same index serves three
        // times.
        w->Nav.CurrentItemIndex = 0;
        answers = {ui::mrYes};
        w->Submenu_DetachDirectoryClick();
      }
      answers = {ui::mrYes};
    }
    w->SubMenu_GroupRemoveClick();
  }
  ASSERT_EQ(w->Section_L->SectionCount(), 0);
  shown.clear();
  w->SubMenu_AddAlbum(false);
  w->Submenu_AttachDirectoryClick();
  // The two commands refuse with texts of their own, and no callback is armed because no dialog is
  // expected.
  EXPECT_EQ(shown, (std::vector<std::string>{"Please add new menu group before attaching album.",
                                             "Please add new group before attaching directory."}));
}

TEST_F(ItemCommandsTest, ANewAlbumIsCreatedThroughTheDialogAndShown) {
  w->Nav.CurrentGroupIndex = 1;
  editor::TAlbum_F& d = w->AlbumForm();
  std::string locate;
  // The path that the file choice behind Locate_BClick returns.
  files = {Folder() + "new.alb"};
  WhenModal(d, [&] {
    locate = d.Locate_B->Caption();
    d.Name_T->SetText("Holiday");
    d.Locate_BClick();
    d.ok_B->click();
  });
  w->findChild<ui::MenuItem*>("MainMenu_NewAlbum")->trigger();
  EXPECT_EQ(locate, "Create..");
  EXPECT_EQ(Shown().back(), "Albums: Holiday");
  EXPECT_TRUE(w->Nav.ShowingAlbum);
  // Slot 1 must hold the created file, not merely some open album.
  EXPECT_TRUE(base::SameFile(w->Slots.Slot1.DB.DatabaseFileName(), Folder() + "new.alb"));

  // Modify reopens the album in slot 1 for the dialog's pages.
  w->Slots.Slot1.Close();
  std::string path;
  WhenModal(d, [&] {
    path = d.Path_T->Text();
    locate = d.Locate_B->Caption();
    d.Cancel_B->click();
  });
  w->Nav.CurrentItemIndex = 0;
  w->Submenu_ModifyAlbumClick();
  EXPECT_EQ(path, Folder() + "new.alb");
  // The same button reads "Create.." for a new album and "Locate.." for an existing one.
  EXPECT_EQ(locate, "Locate..");
  EXPECT_TRUE(w->Slots.Slot1.IsOpen());
}

}  // namespace
}  // namespace editor_test
