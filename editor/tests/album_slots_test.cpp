/*
 * Opens small album files through TAlbumSlots and checks what stays connected, what the user is
 * asked and what the password cache holds afterwards. The fixture writes four albums, and
 * ScriptedPrompts supplies the typed passwords and records captions and messages. A test sets the
 * scripted answers before the open that uses them. Both slots share one cache yet walk it
 * differently, so several tests compare its exact content and order.
 */
#include "editor/album_slots.h"

#include "editor_fixture.h"
#include "platform/base/fs.h"

namespace editor_test {
namespace {

using editor::AlbumKey;
using editor::TAlbumSlots;

// Albums in the sandbox: a.alb and b.alb under "secret", c.alb under
// "other", plain.alb without a password.
class AlbumSlotsTest : public EditorTest {
 protected:
  void SetUp() override {
    MakeAlbum(a, "secret", {{"a1.jpg", "Trips"}});
    MakeAlbum(b, "secret", {{"b1.jpg", ""}, {"b2.jpg", ""}});
    MakeAlbum(c, "other", {});
    MakeAlbum(plain, "", {{"p.jpg", ""}});
  }

  // An entry becomes text such as "a.alb=secret", in cache order, so one comparison covers names,
  // passwords, order and duplicates.
  std::vector<std::string> CacheEntries() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < slots.AlbumPasswordCache.Count(); ++i) {
      const editor::APassList& e = slots.AlbumPasswordCache.Entry(i);
      out.push_back(base::ExtractFileName(e.FileName) + "=" + e.Password);
    }
    return out;
  }

  const std::string a = Folder() + "a.alb", b = Folder() + "b.alb", c = Folder() + "c.alb",
                    plain = Folder() + "plain.alb";
  // Declared before slots, which is built with it and reports through it.
  ScriptedPrompts prompts;
  TAlbumSlots slots{prompts};
};

TEST_F(AlbumSlotsTest, TheOpenAlbumIsNotTouchedAgainUnderAnotherNameOfTheSameFile) {
  ASSERT_TRUE(slots.AlbumOpen(plain));
  EXPECT_EQ(slots.Slot1.ThumbTable.RecordCount(), 1);
  const engine::TSoloDatabaseManager* handle = slots.Slot1.DB.Handle();
  EXPECT_TRUE(slots.AlbumOpen(Folder() + "./plain.alb"));
  // The same handle as before shows that the database was kept, not closed and opened again.
  EXPECT_EQ(slots.Slot1.DB.Handle(), handle);
  EXPECT_TRUE(slots.Slot1.IsOpen());
  // Letter case names another file on Linux: that one does not exist.
  EXPECT_FALSE(slots.AlbumOpen(Folder() + "PLAIN.alb"));
  // A failed open does not fall back to the album that was open before it.
  EXPECT_FALSE(slots.Slot1.DB.Connected());
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"box: Could not locate album : \"" +
                                                       Folder() + "PLAIN.alb\""});
}

TEST_F(AlbumSlotsTest, MissingEmptyAndDamagedFilesGiveFalse) {
  const std::string missing = Folder() + "gone.alb";
  EXPECT_FALSE(slots.AlbumOpen(""));
  EXPECT_FALSE(slots.AlbumOpen2(missing));
  WriteFile(Folder() + "junk.alb", 5000);
  EXPECT_FALSE(slots.AlbumOpen(Folder() + "junk.alb"));
  EXPECT_FALSE(slots.Slot1.DB.Connected());
  // A container without the album's tables.
  {
    // The block destroys this database object before the slot opens the same file.
    engine::TSoloDatabase empty;
    empty.SetDatabaseName("empty");
    empty.SetDatabaseFileName(Folder() + "empty.alb");
    empty.CreateDatabase();
  }
  EXPECT_FALSE(slots.AlbumOpen(Folder() + "empty.alb"));
  EXPECT_FALSE(slots.Slot1.DB.Connected());
  EXPECT_FALSE(slots.Slot1.ThumbTable.Active());
  // Four attempts give two messages. The empty name is silent, AlbumOpen2 reports the missing file
  // as "info" where AlbumOpen uses "box", and only one of the two damaged files brings "Album
  // failed to open."
  EXPECT_EQ(prompts.messages,
            (std::vector<std::string>{"info: Could not locate album : \"" + missing + "\"",
                                      "box: Album failed to open."}));
  EXPECT_TRUE(prompts.captions.empty());
}

TEST_F(AlbumSlotsTest, PasswordsAreAskedOnceAndRememberedForThisAndOtherAlbums) {
  // The album was made with "secret", so "wrong" brings the dialog a second time and "SeCrEt" is
  // accepted; the cache and the database then hold the lower-case form.
  prompts.answers = {"wrong", "SeCrEt"};
  ASSERT_TRUE(slots.AlbumOpen(a));
  EXPECT_EQ(prompts.captions, (std::vector<std::string>{"a.alb Password", "a.alb Password"}));
  EXPECT_EQ(CacheEntries(), std::vector<std::string>{"a.alb=secret"});
  EXPECT_EQ(slots.Slot1.DB.Password(), "secret");
  // b.alb shares the password: it opens without a dialog and is remembered
  // under its own name.
  ASSERT_TRUE(slots.AlbumOpen(b));
  // Two rows show that b is now the open album, since a has only one.
  EXPECT_EQ(slots.Slot1.ThumbTable.RecordCount(), 2);
  EXPECT_EQ(CacheEntries(), (std::vector<std::string>{"a.alb=secret", "b.alb=secret"}));
  // The second open of a in this run asks nothing.
  ASSERT_TRUE(slots.AlbumOpen(a));
  EXPECT_EQ(prompts.captions.size(), 2u);
  EXPECT_EQ(slots.AlbumPasswordCache.Entry(0).FileName, AlbumKey(a));
}

TEST_F(AlbumSlotsTest, AStaleEntryIsTriedOnceRemovedAndTheDialogShown) {
  slots.AlbumPasswordCache.Add(AlbumKey(c), "changed elsewhere");
  prompts.answers = {"other"};
  ASSERT_TRUE(slots.AlbumOpen(c));
  EXPECT_EQ(prompts.captions.size(), 1u);
  // The stale entry is gone and the typed "other" stands in its place, leaving one entry for c
  // instead of two.
  EXPECT_EQ(CacheEntries(), std::vector<std::string>{"c.alb=other"});
}

TEST_F(AlbumSlotsTest, CancellingTheDialogLeavesTheSlotDisconnected) {
  prompts.answers = {"wrong", std::nullopt};
  EXPECT_FALSE(slots.AlbumOpen(a));
  EXPECT_FALSE(slots.Slot1.DB.Connected());
  EXPECT_FALSE(slots.Slot1.ThumbTable.Active());
  // The rejected "wrong" must not be remembered, and cancelling brings no failure message.
  EXPECT_EQ(slots.AlbumPasswordCache.Count(), 0u);
  EXPECT_TRUE(prompts.messages.empty());
}

// The cache [b: stale, a: secret] in both slots: slot 1 goes on to the other
// album's password and remembers it; slot 2's single walk ends at b's own
// entry and asks.
TEST_F(AlbumSlotsTest, SlotTwoEndsItsWalkAtTheAlbumsOwnEntryAndAddsNoEntryForOthers) {
  struct Case {
    bool second;
    size_t dialogs;
    std::vector<std::string> cache;
  };
  // Both cases end with the same cache, b's new entry behind a's, so only the dialog count tells
  // them apart. Slot 1 drops "stale" and opens b with a's "secret"; slot 2 drops it too, but asks
  // once and stores the typed "secret".
  for (const Case& k : {Case{false, 0, {"a.alb=secret", "b.alb=secret"}},
                        Case{true, 1, {"a.alb=secret", "b.alb=secret"}}}) {
    SCOPED_TRACE(k.second ? "slot 2" : "slot 1");
    // The cases share one fixture, so slots, cache and script start over each time.
    slots.Slot1.Close();
    slots.Slot2.Close();
    slots.AlbumPasswordCache.Clear();
    slots.AlbumPasswordCache.Add(AlbumKey(b), "stale");
    slots.AlbumPasswordCache.Add(AlbumKey(a), "secret");
    prompts.captions.clear();
    prompts.answers = {"secret"};
    ASSERT_TRUE(k.second ? slots.AlbumOpen2(b) : slots.AlbumOpen(b));
    EXPECT_EQ(prompts.captions.size(), k.dialogs);
    EXPECT_EQ(CacheEntries(), k.cache);
  }
  // Another album's password opens slot 2 without a new entry.
  slots.Slot2.Close();
  slots.AlbumPasswordCache.Clear();
  slots.AlbumPasswordCache.Add(AlbumKey(a), "secret");
  prompts.captions.clear();
  // The last case has used up the scripted answer, so a dialog here would be cancelled and the
  // open would fail.
  ASSERT_TRUE(slots.AlbumOpen2(b));
  EXPECT_TRUE(prompts.captions.empty());
  EXPECT_EQ(CacheEntries(), std::vector<std::string>{"a.alb=secret"});
}

TEST_F(AlbumSlotsTest, ARememberedPasswordKeepsAtMost20Characters) {
  slots.AlbumPasswordCache.Add("/x.alb", std::string(30, 'k'));
  EXPECT_EQ(slots.AlbumPasswordCache.Entry(0).Password, std::string(20, 'k'));
  slots.AlbumPasswordCache.Remove(0);
  slots.AlbumPasswordCache.Remove(5);  // out of range: nothing
  EXPECT_EQ(slots.AlbumPasswordCache.Count(), 0u);
}

TEST_F(AlbumSlotsTest, DeletingAPictureIgnoresTheCaseOfCategoryAndName) {
  // The same file name in two categories shows that both values must match: "travel" with
  // "PHOTO.JPG" removes one row and leaves Family, and an unknown category removes none.
  MakeAlbum(Folder() + "two.alb", "", {{"Photo.jpg", "Travel"}, {"Photo.jpg", "Family"}});
  ASSERT_TRUE(slots.AlbumOpen(Folder() + "two.alb"));
  slots.AlbumDeletePicture("travel", "PHOTO.JPG");
  EXPECT_EQ(Column(slots.Slot1.ThumbTable, "CATEGORY"), std::vector<std::string>{"Family"});
  slots.AlbumDeletePicture("Nowhere", "Photo.jpg");
  EXPECT_EQ(slots.Slot1.ThumbTable.RecordCount(), 1);
}

}  // namespace
}  // namespace editor_test
