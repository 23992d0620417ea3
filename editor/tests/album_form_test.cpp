/*
 * Drives the album dialog against real album files in a temporary folder, with scripted answers in
 * place of the user. The tests cover creating and locating an album, editing its categories,
 * setting and clearing passwords, and the checks behind OK. Most follow one path: Show puts an
 * album's path into the dialog and loads its categories, a click handler runs, and the list, the
 * messages and the stored records are compared. Slot 1 is shared between dialog and tests, so
 * which album it holds afterwards is part of what is checked.
 */
#include "editor/album_form.h"

#include <algorithm>

#include "editor/name_dialogs.h"
#include "editor/tests/groups_fixture.h"
#include "platform/base/fs.h"

namespace editor_test {
namespace {

using editor::TAlbum_F;

// Uses a database object of its own and gives no password, so neither the slot nor its remembered
// passwords are involved.
bool Encrypted(const std::string& file) {
  engine::TSoloDatabase db;
  db.SetDatabaseFileName(file);
  return db.Encrypted();
}

// The album dialog alone over album slot 1; "a.alb" holds pictures in the
// categories Family (stored as "FAMILY" by one picture) and Trips, "b.alb"
// is empty.
class AlbumFormTest : public EditorTest {
 protected:
  AlbumFormTest() {
    MakeAlbum(A(), "",
              {PictureRow{"1.jpg", "Family"}, PictureRow{"2.jpg", "FAMILY"},
               PictureRow{"3.jpg", "Trips"}});
    MakeAlbum(B(), "", {});
    d.OnProgressText = [this](const std::string& text) { progress.push_back(text); };
  }

  std::string A() const { return Folder() + "a.alb"; }
  std::string B() const { return Folder() + "b.alb"; }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < d.Category_L->Count(); ++i) out.push_back(d.Category_L->Item(i));
    return out;
  }
  // The match is exact, letter case included. A name that is not listed leaves the selection as it
  // was.
  void Select(const std::string& category) {
    for (int i = 0; i < d.Category_L->Count(); ++i)
      if (d.Category_L->Item(i) == category) d.Category_L->SetItemIndex(i);
  }
  // Must be called before the click that opens the name dialog, because that click does not return
  // until the dialog closes. The name is captured by copy since the step runs after Answer has
  // returned.
  void Answer(const std::string& name) {
    WhenModal(*d.NewCategory, [this, name] {
      d.NewCategory->Name_T->SetText(name);
      d.NewCategory->ok_B->click();
    });
  }
  void Show(const std::string& path) {
    d.Path_T->SetText(path);
    d.LoadCatagories();
  }
  // CATEGORY of every picture of slot 1's album, in record order.
  std::vector<std::string> PictureCategories() {
    EXPECT_TRUE(album_slots.AlbumOpen(d.Path_T->Text()));
    engine::TSoloTable& t = album_slots.Slot1.ThumbTable;
    // With no index chosen the rows come in record order, so the result can be compared with the
    // order in which MakeAlbum was given them.
    t.SetIndexName("");
    return Column(t, "CATEGORY");
  }

  // The order of the members matters: the application object comes before the dialog, and the
  // slots and prompts that the dialog refers to are built before it and destroyed after it.
  WithApp app;
  ScriptedPrompts prompts;
  editor::TAlbumSlots album_slots{prompts};
  TAlbum_F d{nullptr, album_slots, prompts};
  ScriptedBoxes dialogs;
  std::deque<std::string>& files = dialogs.files;
  std::vector<std::string> progress;
};

TEST_F(AlbumFormTest, CreateWritesAnEmptyUnencryptedAlbumAndListsNoCategory) {
  // With this caption the click is expected to create the chosen file rather than open an existing
  // one.
  d.Locate_B->SetCaption("Create..");
  // Fills the list from the first album, so the empty list below shows that it was reloaded for
  // the new one.
  Show(A());
  files = {Folder() + "new.alb"};
  d.Locate_BClick();
  EXPECT_EQ(d.Path_T->Text(), Folder() + "new.alb");
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(Encrypted(Folder() + "new.alb"));
  ASSERT_TRUE(album_slots.AlbumOpen(Folder() + "new.alb"));
  EXPECT_EQ(album_slots.Slot1.ThumbTable.RecordCount(), 0);
  EXPECT_EQ(album_slots.Slot1.CategoryTable.RecordCount(), 0);
  // No working file with a name ending in a tilde may stay behind.
  EXPECT_EQ(base::ListDirectory(Folder(), "*~").size(), 0u);
}

TEST(CreateAlbumFile, ReplacesAnAlbumOnlyWhenTheNewOneIsCompleteAndFailsCleanly) {
  WithApp app;
  TempDir dir;
  const std::string file = dir.Path() + "/x.alb";
  MakeAlbum(file, "", {PictureRow{"1.jpg", "C"}});
  editor::CreateAlbumFile(file, "secret");
  // The album made above had no password, so an encrypted file proves that it was replaced.
  EXPECT_TRUE(Encrypted(file));
  // The folder does not exist, so creation has to throw. The single entry counted next is x.alb,
  // which means the failed attempt left nothing in the parent folder.
  EXPECT_THROW(editor::CreateAlbumFile(dir.Path() + "/missing/y.alb"), std::exception);
  EXPECT_EQ(base::ListDirectory(dir.Path()).size(), 1u);
  engine::ShutdownEngine();
}

TEST_F(AlbumFormTest, LocateTakesAnAlbumThatOpensAndTheListComesBackToTheShownAlbum) {
  // Slot 1 holds the second album while the first one is listed. Reading the categories has to
  // borrow the slot and then give the second album back.
  ASSERT_TRUE(album_slots.AlbumOpen(B()));
  Show(A());
  // Family appears once although one picture stores it as "FAMILY".
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Family", "Trips"}));
  EXPECT_TRUE(base::SameFile(album_slots.Slot1.DB.DatabaseFileName(), B()));
  d.Path_T->SetText("");
  files = {A()};
  d.Locate_BClick();
  EXPECT_EQ(d.Path_T->Text(), A());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Family", "Trips"}));
  EXPECT_TRUE(base::SameFile(album_slots.Slot1.DB.DatabaseFileName(), A()));
  // A file that cannot be opened leaves the path of the last good album in place.
  files = {Folder() + "missing.alb"};
  d.Locate_BClick();
  EXPECT_EQ(d.Path_T->Text(), A());
}

TEST_F(AlbumFormTest, CategoryNamesStayUniqueIgnoringLetterCase) {
  Show(A());
  // "TRIPS" differs from an existing category only in letter case and is refused; "Work" is new
  // and is added.
  Answer("TRIPS");
  d.BewCategory_BClick();
  Answer("Work");
  d.BewCategory_BClick();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Family", "Trips", "Work"}));

  // A rename onto another category would merge the two.
  Select("Work");
  Answer("family");
  d.ModifyCategory_BClick();
  // One message comes from the refused new name and one from the refused rename.
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{"box: Category already exists.",
                                                        "box: Category already exists."}));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Family", "Trips", "Work"}));

  // Another letter case of the same category renames every picture in it.
  Select("Family");
  Answer("Kin");
  d.ModifyCategory_BClick();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Kin", "Trips", "Work"}));
  // Both pictures move, the one stored as "Family" and the one stored as "FAMILY".
  EXPECT_EQ(PictureCategories(), (std::vector<std::string>{"Kin", "Kin", "Trips"}));
  Select("Kin");
  Answer("KIN");
  d.ModifyCategory_BClick();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"KIN", "Trips", "Work"}));
  // Still the two earlier messages: changing only the letter case of a category must not count as
  // a clash with itself.
  EXPECT_EQ(prompts.messages.size(), 2u);
}

TEST_F(AlbumFormTest, ACategoryInUseIsNotDeleted) {
  Show(A());
  Answer("Empty");
  d.BewCategory_BClick();
  Select("Trips");
  // One yes for each of the two deletions. The first is confirmed and still refused, because a
  // picture uses Trips.
  dialogs.answers = {ui::mrYes, ui::mrYes};
  d.DeleteCategory_BClick();
  EXPECT_EQ(dialogs.shown.back(), "Are you sure you want to delete \"Trips\" category.");
  EXPECT_EQ(prompts.messages.back(),
            "info: Could not delete category, please move/delete all pictures in this category "
            "before deleting category.");
  // The refusal must not leave the album open in the slot.
  EXPECT_FALSE(album_slots.Slot1.IsOpen());
  Select("Empty");
  d.DeleteCategory_BClick();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Family", "Trips"}));
}

// The shown album sits in slot 1; a path typed by hand names another one.
TEST_F(AlbumFormTest, PasswordsChangeTheAlbumOfThePathNeverTheOneInTheSlot) {
  ASSERT_TRUE(album_slots.AlbumOpen(A()));
  d.Path_T->SetText(B());
  // These differ in more than letter case, so they do not match, and the first box is emptied for
  // another try.
  d.password1_T->SetText("One");
  d.password2_T->SetText("two");
  d.SetPassword_BClick();
  EXPECT_EQ(d.password1_T->Text(), "");
  EXPECT_EQ(prompts.messages.back(), "info: Password does not match, please re-enter password.");

  // These differ in letter case alone and are accepted as equal.
  d.password1_T->SetText("Secret");
  d.password2_T->SetText("sECRET");
  d.SetPassword_BClick();
  EXPECT_EQ(prompts.messages.back(),
            "info: The Album has been successfully encrypted with your new password.");
  EXPECT_TRUE(Encrypted(B()));
  EXPECT_FALSE(Encrypted(A()));
  EXPECT_EQ(progress.back(), "");
  // Without this check the loop below would also pass if nothing but empty texts had arrived.
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                          [](const std::string& text) { return !text.empty(); }));
  for (const std::string& text : progress)
    EXPECT_TRUE(text.empty() || text.find("% completed") != std::string::npos) << text;

  // The lower-case password opens it.
  album_slots.Slot1.Close();
  // The slot is closed and the cache emptied so that opening has to ask. The single caption
  // counted below shows that the first answer was accepted.
  album_slots.AlbumPasswordCache.Clear();
  prompts.answers = {std::string("secret")};
  ASSERT_TRUE(album_slots.AlbumOpen(B()));
  EXPECT_EQ(prompts.captions.size(), 1u);

  // The slot goes back to the first album while the path still names the second, so clearing must
  // again follow the path.
  ASSERT_TRUE(album_slots.AlbumOpen(A()));
  d.ClearPassword_BClick();
  EXPECT_FALSE(Encrypted(B()));
  d.Path_T->SetText(A());
  d.ClearPassword_BClick();  // no password: success
  EXPECT_EQ(prompts.messages.back(),
            "info: The Album has been successfully unencrypted, it can now be accessed without a "
            "password.");

  d.Path_T->SetText(Folder() + "none.alb");
  // No file stands behind the path, so each of the three commands has to refuse with its own
  // message. No name is scripted, as the category command must stop before its dialog opens.
  d.SetPassword_BClick();
  d.ClearPassword_BClick();
  d.BewCategory_BClick();
  EXPECT_EQ(
      std::vector<std::string>(prompts.messages.end() - 3, prompts.messages.end()),
      (std::vector<std::string>{
          "info: Please create or locate album under the General Tab before setting passwords.",
          "info: Please create or locate album under the General Tab before clearing passwords.",
          "info: Please locate album file before creating categories"}));
}

TEST_F(AlbumFormTest, OkNeedsANameAndAnExistingFile) {
  const struct {
    std::string name, path;
    int tag;
    std::string message;
  } cases[] = {
      {" ", A(), 0, "info: Name must be completed before saving."},
      {"A", A() + "/", 1, ""},
      {"A", Folder() + "none.alb", 0,
       "info: Album path is invalid, please select an album using the locate button."},
  };
  for (const auto& c : cases) {
    // Emptied for each case, because the first message is the one compared.
    prompts.messages.clear();
    const int tag = TagAfterOk(d, *d.ok_B, *d.Cancel_B, [&] {
      d.Name_T->SetText(c.name);
      d.Path_T->SetText(c.path);
    });
    EXPECT_EQ(tag, c.tag) << c.path;
    EXPECT_EQ(prompts.messages.empty() ? "" : prompts.messages.front(), c.message) << c.path;
  }
}

}  // namespace
}  // namespace editor_test
