/*
 * Works the folder dialog and the dialogs it opens through their real controls, over a sandbox
 * folder on disk. The path decides the category list and the category buttons change the
 * sub-folders behind it, so tests compare the list, the disk and the messages together. A button
 * that opens another dialog does not return until that dialog closes; its answer is therefore
 * armed with WhenModal or Answer before the click. The last test covers the help buttons of the
 * folder and album dialogs.
 */
#include "editor/folder_form.h"

#include <QTest>

#include <fstream>

#include "editor/album_form.h"
#include "editor/category_names.h"
#include "editor/locate_folder.h"
#include "editor/name_dialogs.h"
#include "editor/tests/groups_fixture.h"
#include "platform/base/fs.h"

namespace editor_test {
namespace {

using editor::TFolder_F;

// Only the exact names "." and ".." are special, so "..." and "x..y" pass, while a slash is
// refused wherever it stands.
TEST(CategoryNames, OnlyASinglePathComponentIsAFolderName) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"Beach", true}, {"a b", true},   {"...", true}, {"x..y", true},
               {"", false},     {".", false},    {"..", false}, {"../x", false},
               {"a/b", false},  {"/abs", false}, {"x/", false}};
  for (const auto& c : cases) EXPECT_EQ(editor::IsSinglePathComponent(c.name), c.valid) << c.name;
  // The explicit length keeps the zero byte; built from the literal alone the string would be just
  // "a", a valid name.
  EXPECT_FALSE(editor::IsSinglePathComponent(std::string("a\0b", 3)));
}

// The folder dialog alone, over "pics" with the sub-folders A, b and C.
class FolderFormTest : public EditorTest {
 protected:
  FolderFormTest() {
    // The sub-folders have to exist before the path is set, because setting it fills the list.
    for (const char* sub : {"A", "b", "C"}) base::ForceDirectories(Pics() + "/" + sub);
    d.Path_T->SetText(Pics());
  }

  std::string Pics() const { return Folder() + "pics"; }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < d.Category_L->Count(); ++i) out.push_back(d.Category_L->Item(i));
    return out;
  }
  // Answers the category name dialog with `name` (OK) when it shows.
  void Answer(const std::string& name) {
    // This arms one showing only, so each click that opens the name dialog needs its own call.
    WhenModal(*d.NewCategory, [this, name] {
      d.NewCategory->Name_T->SetText(name);
      d.NewCategory->ok_B->click();
    });
  }
  // A name that is not listed leaves the selection as it was.
  void Select(const std::string& category) {
    for (int i = 0; i < d.Category_L->Count(); ++i)
      if (d.Category_L->Item(i) == category) d.Category_L->SetItemIndex(i);
  }

  WithApp app;
  ScriptedPrompts prompts;
  TFolder_F d{nullptr, prompts};
  ScriptedBoxes dialogs;
};

TEST_F(FolderFormTest, CategoriesAreTheSubFoldersSortedAndFollowThePath) {
  std::ofstream(Pics() + "/file.jpg") << "x";
  // The order ignores letter case: comparing bytes would put "b" after "C".
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "b", "C"}));
  // Typing is limited to Backspace; the list follows every change.
  QTest::keyClicks(d.Path_T, "zz");
  EXPECT_EQ(d.Path_T->Text(), Pics());
  // From the end, Backspace turns "pics" into "pic", which does not exist, so the list empties.
  d.Path_T->setCursorPosition(static_cast<int>(Pics().size()));
  QTest::keyClick(d.Path_T, Qt::Key_Backspace);
  EXPECT_EQ(d.Path_T->Text(), Folder() + "pic");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(FolderFormTest, NewRenameAndDeleteChangeTheDiskAtOnce) {
  // The surrounding spaces are trimmed before the folder is made.
  Answer("  Beach ");
  d.BewCategory_BClick();
  EXPECT_TRUE(base::DirectoryExists(Pics() + "/Beach"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "b", "Beach", "C"}));

  Select("A");
  Answer("Zoo");
  d.ModifyCategory_BClick();
  EXPECT_FALSE(base::DirectoryExists(Pics() + "/A"));
  EXPECT_TRUE(base::DirectoryExists(Pics() + "/Zoo"));

  // Renaming onto another category would merge two of them.
  Select("Zoo");
  Answer("b");
  d.ModifyCategory_BClick();
  EXPECT_EQ(prompts.messages.back(), "info: Cannot rename " + Pics() + "/Zoo.");
  EXPECT_TRUE(base::DirectoryExists(Pics() + "/Zoo"));

  std::ofstream(Pics() + "/b/p.jpg") << "x";
  Select("b");
  // One answer for each of the three deletions. Yes for "b" still fails because p.jpg is in it, No
  // keeps "C", and the second try on "C", which is still selected, removes it.
  dialogs.answers = {ui::mrYes, ui::mrNo, ui::mrYes};
  d.DeleteCategory_BClick();
  EXPECT_EQ(dialogs.shown.back(), "Are you sure you want to delete \"b\" category.");
  EXPECT_EQ(prompts.messages.back(),
            "info: Could not delete category, please move/delete all pictures in this category "
            "before deleting category.");
  EXPECT_TRUE(base::FileExists(Pics() + "/b/p.jpg"));
  Select("C");
  d.DeleteCategory_BClick();
  EXPECT_TRUE(base::DirectoryExists(Pics() + "/C"));
  d.DeleteCategory_BClick();
  EXPECT_FALSE(base::DirectoryExists(Pics() + "/C"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"b", "Beach", "Zoo"}));
}

TEST_F(FolderFormTest, NamesThatAreNotOneComponentNeverReachOutsideTheFolder) {
  for (const char* name : {"../out", "sub/x", ".."}) {
    prompts.messages.clear();
    Answer(name);
    d.BewCategory_BClick();
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"info: Invalid name."}) << name;
    // Renaming needs a selection; without one the click would stop at a different message and the
    // name would not be tested.
    Select("A");
    Answer(name);
    d.ModifyCategory_BClick();
    EXPECT_EQ(prompts.messages.back(), "info: Invalid name.") << name;
  }
  // Seen from pics, "../out" would have landed here.
  EXPECT_FALSE(base::DirectoryExists(Folder() + "out"));
  EXPECT_TRUE(base::DirectoryExists(Pics() + "/A"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "b", "C"}));
}

TEST_F(FolderFormTest, CategoryButtonsAskForAFolderAndASelection) {
  // Five clicks give five messages. With a missing folder the list is empty, so modify and delete
  // find no categories; with pics back there are categories but no selection. No answer is armed
  // for the name dialog, so each click has to stop at its message.
  d.Path_T->SetText(Folder() + "missing");
  d.BewCategory_BClick();
  d.ModifyCategory_BClick();
  d.DeleteCategory_BClick();
  d.Path_T->SetText(Pics());
  d.ModifyCategory_BClick();
  d.DeleteCategory_BClick();
  EXPECT_EQ(
      prompts.messages,
      (std::vector<std::string>{"info: Please select a valid folder before creating categories",
                                "info: No categories to modify.", "info: No categories to delete.",
                                "info: Please select category to modify.",
                                "info: Please select category to delete."}));
}

TEST_F(FolderFormTest, OkNeedsANameAndAnExistingFolder) {
  // The tag is 1 when OK was accepted and 0 when it was refused and Cancel closed the dialog. An
  // accepted path loses its trailing slash, except for the root, which stays "/" rather than
  // becoming empty; a refused path stays as entered.
  const struct {
    std::string name, path;
    int tag;
    std::string kept_path, message;
  } cases[] = {
      {"  ", Pics(), 0, Pics(), "info: Please complete Name before saving."},
      {"Pics", Pics() + "/", 1, Pics(), ""},
      {"Root", "/", 1, "/", ""},
      {"Gone", Folder() + "gone", 0, Folder() + "gone",
       "info: Folder path is invalid, please select a folder that contains your pictures."},
  };
  for (const auto& c : cases) {
    prompts.messages.clear();
    const int tag = TagAfterOk(d, *d.ok_B, *d.Cancel_B, [&] {
      d.Name_T->SetText(c.name);
      d.Path_T->SetText(c.path);
    });
    EXPECT_EQ(tag, c.tag) << c.path;
    EXPECT_EQ(d.Path_T->Text(), c.kept_path);
    EXPECT_EQ(prompts.messages.empty() ? "" : prompts.messages.front(), c.message) << c.path;
  }
  // A path longer than the item's LOC would be stored cut, naming another
  // folder ("pic" is one): it is refused whole.
  base::ForceDirectories(Folder() + "pic");
  // The limit is one character short of the whole path, so a cut would end in the existing "pic"
  // and a check that the folder exists would not catch it.
  d.PathLimit = static_cast<int>(Pics().size()) - 1;
  EXPECT_EQ(TagAfterOk(d, *d.ok_B, *d.Cancel_B, [&] {
              d.Name_T->SetText("Pics");
              d.Path_T->SetText(Pics());
            }),
            0);
  EXPECT_EQ(d.Path_T->Text(), Pics());
}

TEST_F(FolderFormTest, TheLocateDialogChoosesAFolderAndMakesNewOnes) {
  editor::TLocateFolder_F& locate = *d.LocateFolder;
  // The scripts nest: the outer one runs while the locate dialog is modal, and arms the name
  // dialog before each SpeedButton2Click. Nothing in it happens until Locate_BClick below, which
  // returns after ok_B.
  WhenModal(locate, [&] {
    EXPECT_EQ(locate.ChosenFolder(), Pics());  // opened at the path
    WhenModal(*locate.SingleInput, [&] {
      EXPECT_EQ(locate.SingleInput->Caption(), "Create Folder");
      locate.SingleInput->Name_T->SetText("../escape");
      locate.SingleInput->ok_B->click();
    });
    locate.SpeedButton2Click();
    WhenModal(*locate.SingleInput, [&] {
      locate.SingleInput->Name_T->SetText(" New ");
      locate.SingleInput->ok_B->click();
    });
    locate.SpeedButton2Click();
    // The trailing slash is gone by the time the path reaches Path_T.
    locate.DriveView->SetSelectedPath(Pics() + "/New/");
    locate.ok_B->click();
  });
  d.Locate_BClick();
  // Only "../escape" was refused; " New " was trimmed and created under pics.
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"info: Invalid name."});
  EXPECT_FALSE(base::DirectoryExists(Folder() + "escape"));
  EXPECT_TRUE(base::DirectoryExists(Pics() + "/New"));
  EXPECT_EQ(d.Path_T->Text(), Pics() + "/New");

  // Nothing chosen yet under the list of drives: no folder is made anywhere.
  prompts.messages.clear();
  locate.DriveView->SetSelectedPath(ui::kDrivesRoot);
  WhenModal(*locate.SingleInput, [&] {
    locate.SingleInput->Name_T->SetText("x");
    locate.SingleInput->ok_B->click();
  });
  locate.SpeedButton2Click();
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"info: Cannot create Drives/x."});
}

TEST_F(FolderFormTest, TheNameDialogAcceptsOnlyANameThatIsNotBlank) {
  editor::TNewFolderCategory_F& n = *d.NewCategory;
  WhenModal(n, [&] {
    EXPECT_FALSE(n.ok_B->isEnabled());
    QTest::keyClicks(n.Name_T, "  ");
    EXPECT_FALSE(n.ok_B->isEnabled());
    QTest::keyClick(n.Name_T, Qt::Key_Return);  // OK disabled: nothing
    EXPECT_TRUE(n.Visible());
    // The field now holds "  Sea ", which is enough to enable OK; Name() later gives it back
    // trimmed.
    QTest::keyClicks(n.Name_T, "Sea ");
    EXPECT_TRUE(n.ok_B->isEnabled());
    QTest::keyClick(n.Name_T, Qt::Key_Return);
  });
  // Emptied before the dialog shows, so the script, which runs inside ShowModal, first meets a
  // disabled OK.
  n.Name_T->SetText("");
  n.ShowModal();
  EXPECT_EQ(n.Tag(), 1);
  EXPECT_EQ(n.Name(), "Sea");
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST(ItemDialogsHelp, EachDialogOpensItsOwnHelpPage) {
  WithApp app;
  ScriptedPrompts prompts;
  editor::TAlbumSlots album_slots{prompts};
  editor::TFolder_F folder{nullptr, prompts};
  editor::TAlbum_F album{nullptr, album_slots, prompts};
  ScriptedBoxes dialogs;
  folder.Help_B->click();
  album.Help_B->click();
  // The album's help follows the active page: the same button leads to page 106 at first and to
  // 105 on the password page.
  album.PageControl1->SetActivePageIndex(editor::TAlbum_F::kPasswordPage);
  album.Help_B->click();
  // The recorded boxes name the page that was wanted, and stopping here on a wrong count keeps the
  // indexing below in range.
  ASSERT_EQ(dialogs.shown.size(), 3u);  // no help pages beside the tests
  const char* pages[] = {"context-107.html", "context-106.html", "context-105.html"};
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(dialogs.shown[i].find(pages[i]), std::string::npos) << i;
}

}  // namespace
}  // namespace editor_test
