/*
 * Runs the repair and compression commands on real album files and on the program's thumbnail
 * table, with a fake main window that records what the commands report. Each album test builds a
 * file, sets it as the chosen one, calls a menu handler and then compares the recorded steps and
 * messages. Afterwards the file is read again through a separate database, so the result does not
 * depend on the slots the command used. ExpectEndedCleanly holds the state that an album command
 * must leave behind, whether it succeeded, found damage or was cancelled.
 */
#include "editor/album_maintenance.h"

#include <filesystem>

#include "editor_fixture.h"
#include "engine/table_manager/data_manager.h"
#include "engine/tests/stored_damage.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace editor_test {
namespace {

using editor::TAlbumMaintenance;

// The main window as the commands see it: the chosen file, the panels and
// every message.
class FakeMainWindow : public editor::TMaintenanceHost {
 public:
  bool ChooseAlbum(std::string& file_name) override {
    // An empty name stands for a user who cancels the file choice.
    if (chosen.empty()) return false;
    file_name = chosen;
    return true;
  }
  void SetPanel(int panel, const std::string& text) override {
    // The panel keeps its latest text, blank or not, while the histories take only texts that are
    // not blank. A test can thus check both that a panel was cleared at the end and what it showed
    // on the way.
    panels[panel] = text;
    if (panel == 0 && !text.empty()) steps.push_back(text);
    if (panel == 1 && !text.empty()) progress.push_back(text);
  }
  void ProcessMessages() override {}
  void ShowInfo(const std::string& text) override { messages.push_back(text); }
  void SetBusy(bool b) override { busy = b; }
  void ClearPagesAndSelection() override { ++cleared; }

  std::string chosen;
  std::string panels[2];
  std::vector<std::string> steps, progress, messages;
  bool busy = false;
  int cleared = 0;
};

class AlbumMaintenanceTest : public ProgramDatabaseTest {
 protected:
  std::vector<PictureRow> Rows(int n) {
    std::vector<PictureRow> rows;
    for (int i = 0; i < n; ++i) rows.push_back({"p" + std::to_string(i) + ".jpg", "Trips"});
    return rows;
  }
  // The album's pictures read afresh.
  static std::vector<std::string> Names(const std::string& file, const std::string& password = "") {
    engine::TSoloDatabase reader;
    reader.SetDatabaseName("album_reader");
    reader.SetDatabaseFileName(file);
    reader.SetPassword(password);
    reader.Open();
    engine::TSoloTable pictures;
    pictures.SetDatabaseName("album_reader");
    editor::DefinePicturesTable(pictures);
    pictures.Open();
    return Column(pictures, "FILENAME");
  }
  void ExpectEndedCleanly() {
    EXPECT_EQ(window.panels[0], "");
    EXPECT_EQ(window.panels[1], "");
    EXPECT_FALSE(window.busy);
    EXPECT_FALSE(slots.Slot1.DB.Connected());
    EXPECT_FALSE(slots.Slot2.DB.Connected());
  }

  // The declaration order is needed: the slots use the prompts, and the tools use the slots and
  // the window, so each is built before its user.
  ScriptedPrompts prompts;
  editor::TAlbumSlots slots{prompts};
  FakeMainWindow window;
  TAlbumMaintenance tools{slots, db, window};
};

TEST_F(AlbumMaintenanceTest, RepairOfAnEncryptedAlbumAsksItsPasswordAndRepairs) {
  const std::string file = Folder() + "Locked.alb";
  MakeAlbum(file, "secret", Rows(3));
  // No answer is scripted yet, so the prompt counts as cancelled. It is still recorded, which is
  // why two captions are expected after the repair.
  ASSERT_FALSE(slots.AlbumOpen(file));  // a cancelled prompt opens nothing
  window.chosen = file;
  // The album was made with "secret"; the capital letter shows that case does not matter when the
  // password is typed.
  prompts.answers = {"Secret"};
  tools.MMenuRepairAlbum1Click();
  EXPECT_EQ(prompts.captions.size(), 2u);
  EXPECT_EQ(window.steps, std::vector<std::string>{" Repairing album Locked.alb"});
  EXPECT_EQ(window.messages, std::vector<std::string>{"All data repaired successfully."});
  EXPECT_FALSE(window.progress.empty());
  EXPECT_EQ(window.cleared, 1);
  ExpectEndedCleanly();
  EXPECT_EQ(Names(file, "secret"), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg"}));
  // Remembered now: a second repair asks nothing; a cancelled choice does nothing.
  tools.MMenuRepairAlbum1Click();
  EXPECT_EQ(prompts.captions.size(), 2u);
  window.chosen.clear();
  tools.MMenuRepairAlbum1Click();
  // The second repair adds one message to the first, and the cancelled choice adds none.
  EXPECT_EQ(window.messages.size(), 2u);
}

TEST_F(AlbumMaintenanceTest, RepairOfADamagedAlbumShowsTheLogAndKeepsTheTable) {
  const std::string file = Folder() + "Damaged.alb";
  MakeAlbum(file, "", Rows(4));
  {
    // Record 2 loses its required FILENAME (its null flag set).
    ASSERT_TRUE(slots.AlbumOpen2(file));
    // The layout is taken by value while the table is open, so it can still be used after the slot
    // is closed.
    const engine::TRecordLayout layout = slots.Slot2.ThumbTable.DMHandle()->Layout();
    slots.Slot2.Close();
    slots.Slot2.DB.Open();
    // Record and field count from 0 here: record 1 is the second row, p1.jpg, and field 0 is
    // FILENAME.
    engine_test::SetStoredNullFlag(file, "PICTURES.dat", layout, 1, 0);
    slots.Slot2.Close();
  }
  window.chosen = file;
  tools.MMenuRepairAlbum1Click();
  ASSERT_EQ(window.messages.size(), 1u);
  // Just the start of the log is compared; the details that follow it are left open.
  EXPECT_TRUE(
      base::StartsWith(window.messages[0],
                       "Some problems found. Repair log:Table \"PICTURES\" repaired with errors."))
      << window.messages[0];
  ExpectEndedCleanly();
  // The damaged row p1.jpg is dropped, and its three neighbours survive in their order.
  EXPECT_EQ(Names(file), (std::vector<std::string>{"p0.jpg", "p2.jpg", "p3.jpg"}));
}

TEST_F(AlbumMaintenanceTest, CompressionShrinksTheAlbumAndKeepsItsPictures) {
  const std::string file = Folder() + "Big.alb";
  MakeAlbum(file, "secret", Rows(40));
  // One answer serves the whole test, so the compression has to manage with the password
  // remembered from this opening.
  prompts.answers = {"secret"};
  ASSERT_TRUE(slots.AlbumOpen(file));
  for (int i = 0; i < 35; ++i) slots.AlbumDeletePicture("Trips", "p" + std::to_string(i) + ".jpg");
  // Measured after the 35 deletions, so the smaller size below must come from the compression and
  // not from deleting.
  const int64_t before = base::FileSize(file);
  window.chosen = file;
  tools.Menu_CompressAlbumClick();
  EXPECT_EQ(window.steps,
            (std::vector<std::string>{" Reindexing album Big.alb", " Compressing album Big.alb"}));
  EXPECT_EQ(window.messages, std::vector<std::string>{"Album compacted successfully."});
  EXPECT_LT(base::FileSize(file), before);
  ExpectEndedCleanly();
  // 40 pictures less 35 leaves 5. They are read with the password, which has to work on the
  // compressed file as well.
  EXPECT_EQ(Names(file, "secret").size(), 5u);
}

TEST_F(AlbumMaintenanceTest, ACancelledPromptStillLeavesPagesClearedAndSlotsClosed) {
  const std::string file = Folder() + "Locked.alb";
  MakeAlbum(file, "secret", Rows(1));
  MakeAlbum(Folder() + "Shown.alb", "", Rows(1));
  // Puts another album into slot 1, so the test can tell that the command closes it even though
  // the password prompt is then cancelled.
  ASSERT_TRUE(slots.AlbumOpen(Folder() + "Shown.alb"));
  window.chosen = file;
  tools.Menu_CompressAlbumClick();
  EXPECT_EQ(window.cleared, 1);
  EXPECT_TRUE(window.messages.empty());
  ExpectEndedCleanly();
  window.chosen = Folder() + "junk.alb";
  // 3000 bytes that are not an album: the repair has to stop without any message.
  WriteFile(window.chosen, 3000);
  tools.MMenuRepairAlbum1Click();
  EXPECT_TRUE(window.messages.empty());  // AlbumOpen2 refused it quietly
}

// vanished*: deleted files of an existing folder; unmounted: a folder that
// is not there (a USB stick or a share not mounted) keeps its rows.
TEST_F(AlbumMaintenanceTest, ThumbCompressionDropsRowsOfVanishedFilesOnly) {
  std::filesystem::create_directories(Folder() + "pics");
  // The three vanished files are stored one after another, so a walk that skipped the row
  // following a deletion would leave one of them behind.
  const std::vector<std::string> rows = {
      Folder() + "pics/a_kept.jpg",     Folder() + "pics/b_vanished.jpg",
      Folder() + "pics/c_vanished.jpg", Folder() + "pics/d_vanished.jpg",
      Folder() + "unmounted/e.jpg",     Folder() + "pics/f_kept.jpg"};
  for (const std::string& name : rows) {
    // Only the kept names get a real file; for the others a scratch file is written, while the row
    // below is stored for every name.
    WriteFile(name.find("kept") != std::string::npos ? name : Folder() + "scratch", 10);
    db.DatabaseThumbSaveBmp(name, "BM", 80, 80);
  }
  ASSERT_TRUE(db.Thumbstable.Locate("FILENAME", rows[4], 0));
  db.Thumbstable.Edit();
  // Notes typed by the user exist nowhere but in the row, so losing the row of an unmounted folder
  // would lose them too.
  db.Thumbstable.SetFieldValues("NOTES", "the user's notes");
  db.Thumbstable.Post();
  tools.Menu_CompressLocalAbum1Click();
  // The expected order is that of the paths, not of saving: "pics" sorts before "unmounted", so
  // row 5 comes ahead of row 4.
  EXPECT_EQ(Column(db.Thumbstable, "FILENAME"),
            (std::vector<std::string>{rows[0], rows[5], rows[4]}));
  // The rows checked, then the compaction's progress.
  ASSERT_GE(window.progress.size(), 6u);
  // The six numbers count the rows checked, one for each stored picture, including the rows that
  // are dropped. Texts after them may vary, hence the lower bound above.
  EXPECT_EQ(std::vector<std::string>(window.progress.begin(), window.progress.begin() + 6),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(window.steps, (std::vector<std::string>{" Checking pictures exists",
                                                    " Updating Indexes", " Compacting database"}));
  EXPECT_EQ(window.messages, std::vector<std::string>{"Thumbs compressed successfully."});
  EXPECT_FALSE(window.busy);
  // The program database is open again, with everything else as it was.
  EXPECT_TRUE(db.MenuItemsTable.Active());
  EXPECT_EQ(db.MenuSectionsTable.RecordCount(), 2);
  ASSERT_TRUE(db.Thumbstable.Locate("FILENAME", rows[4], 0));
  EXPECT_EQ(db.Thumbstable.FieldValues("NOTES").AsString(), "the user's notes");
}

TEST_F(AlbumMaintenanceTest, ProgressShowsBetweenTheEnds) {
  struct Case {
    double percent;
    const char* text;
  };
  // Blank depends on the exact value and not on the rounded one: 0 and 100 clear the panel, while
  // 0.2 still shows 0% and 99.6 shows 100%.
  for (const Case& c : {Case{0, ""}, Case{100, ""}, Case{42.4, "42% completed"},
                        Case{99.6, "100% completed"}, Case{0.2, "0% completed"}}) {
    tools.AlbumDBProgress(c.percent);
    EXPECT_EQ(window.panels[1], c.text) << c.percent;
  }
}

}  // namespace
}  // namespace editor_test
