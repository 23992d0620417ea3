/*
 * Checks the program's own database: the rows a new one starts with, what survives reopening, the
 * answers of the lookup methods and how thumbnail rows are kept per file. Tests on
 * ProgramDatabaseTest use a db that is open already, while those on EditorTest make their own and
 * call DatabaseThumbsCheck before OpenTables. Results are mostly read with Column, which returns
 * one field of every row as text and moves the table's cursor on the way.
 */
#include "editor/program_database.h"

#include <sys/stat.h>

#include "editor/shared/general_procedures.h"
#include "editor_fixture.h"
#include "platform/base/fs.h"

namespace editor_test {
namespace {

using editor::TProgramDatabase;

TEST_F(ProgramDatabaseTest, FirstStartCreatesTwoGroupsNoItemsAndOneConfigRow) {
  EXPECT_TRUE(base::FileExists(Folder() + "tarvel.dat"));
  engine::TSoloTable& s = db.MenuSectionsTable;
  EXPECT_EQ(Column(s, "SECTIONID"), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(Column(s, "CAPTION"), (std::vector<std::string>{"Folders", "Albums"}));
  EXPECT_EQ(Column(s, "BCOLOR"), (std::vector<std::string>{"$00E8FFFD", "$00F8FFCE"}));
  EXPECT_EQ(Column(s, "FCOLOR"), (std::vector<std::string>{"clBlack", "clWindowText"}));
  // Column writes a null as "<null>", so this tells a state that was never saved from one saved as
  // closed, which reads "F".
  EXPECT_EQ(Column(s, "OPENED"), (std::vector<std::string>{"<null>", "<null>"}));
  EXPECT_EQ(Column(s, "DESC"), (std::vector<std::string>{"<null>", "<null>"}));
  EXPECT_EQ(db.MenuItemsTable.RecordCount(), 0);
  EXPECT_EQ(db.Thumbstable.RecordCount(), 0);
  engine::TSoloTable& c = db.MenuConfigTable;
  ASSERT_EQ(c.RecordCount(), 1);
  c.First();
  EXPECT_EQ(c.FieldValues("RECORDID").AsInteger(), 1);
  EXPECT_EQ(c.FieldValues("NAME").AsString(), "tarvel");
  EXPECT_EQ(c.FieldValues("VERSION").AsString(), "20");
  EXPECT_EQ(c.FieldValues("INSTALL").AsDateTime(), kCreated);
  // Paths of Linux homes are long: LOC takes what the dialogs accept.
  EXPECT_EQ(editor::LocFieldSize(db.MenuItemsTable), editor::kLocSize);
  // 241 characters with the slash; a shorter field could not give the path back whole.
  const std::string long_path = "/" + std::string(240, 'p');
  AddItem(0, 0, "long", editor::kItemFolder, long_path);
  EXPECT_EQ(Column(db.MenuItemsTable, "LOC"), std::vector<std::string>{long_path});
}

TEST_F(EditorTest, AnExistingProgramDatabaseIsOpenedNotCreatedAgain) {
  {
    // The inner scope destroys the first object before the second opens the same files.
    TProgramDatabase first(Folder());
    first.DatabaseThumbsCheck();
    ASSERT_TRUE(first.OpenTables());
    first.MenuItemsTable.Append();
    first.MenuItemsTable.SetFieldValues("CAPTION", "kept");
    first.MenuItemsTable.Post();
  }
  TProgramDatabase again(Folder());
  again.DatabaseThumbsCheck();
  ASSERT_TRUE(again.OpenTables());
  EXPECT_EQ(Column(again.MenuItemsTable, "CAPTION"), std::vector<std::string>{"kept"});
  // Still two groups: creating the database again would have lost the item above or added the
  // starting rows a second time.
  EXPECT_EQ(again.MenuSectionsTable.RecordCount(), 2);
}

// A database made when LOC held 50 characters keeps its field: the dialogs
// learn the limit from the open table, not from the definition.
TEST_F(EditorTest, AnOlderMenuItemsTableKeepsItsSmallerLocation) {
  TProgramDatabase db(Folder());
  db.DatabaseThumbsCheck();
  // Element 4, counted from zero, is LOC. The table is created with the short field and the
  // current definition is then put back, so definition and stored table disagree when the tables
  // are opened.
  db.MenuItemsTable.FieldDefs()[4].Size = 50;
  db.MenuItemsTable.CreateTable();
  editor::DefineMenuItemsTable(db.MenuItemsTable);
  ASSERT_TRUE(db.OpenTables());
  EXPECT_EQ(editor::LocFieldSize(db.MenuItemsTable), 50);
  db.CloseTables();
  // A closed table has no field to measure and answers 0, so callers must be ready for that value.
  EXPECT_EQ(editor::LocFieldSize(db.MenuItemsTable), 0);
}

TEST_F(ProgramDatabaseTest, HighestItemIdAndSectionNameAnswerEveryCase) {
  AddItem(1, 2, "c");
  AddItem(1, 0, "a");
  AddItem(1, 1, "b");
  // An ID above those of group 1, in another group: a search that ignored the group would answer 5
  // instead of 2.
  AddItem(3, 5, "of a group without a row");
  struct Case {
    int group;
    int highest;
    const char* name;
  };
  // Group 1 got its IDs as 2, 0, 1, so the answer is the highest and not the last added. Group 0
  // has a name but no items, and group 7 has neither; -1 makes the next free ID 0.
  for (const Case& c : {Case{1, 2, "Albums"}, Case{0, -1, "Folders"}, Case{7, -1, ""}}) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(db.DatabaseGetHighestItemID(c.group), c.highest);
    EXPECT_EQ(db.DatabaseGetSectionName(c.group), c.name);
  }
  db.CloseTables();  // every failure answers the neutral value
  EXPECT_EQ(db.DatabaseGetHighestItemID(1), -1);
  EXPECT_EQ(db.DatabaseGetSectionName(1), "");
}

TEST_F(ProgramDatabaseTest, SectionStateIsSavedPerGroup) {
  // The position in the list is the SECTIONID, and the states are stored as "T" and "F".
  db.DatabaseSaveMenuSectionState({true, false});
  EXPECT_EQ(Column(db.MenuSectionsTable, "OPENED"), (std::vector<std::string>{"T", "F"}));
  db.DatabaseSaveMenuSectionState({false, true, true});  // a third group has no row
  EXPECT_EQ(Column(db.MenuSectionsTable, "OPENED"), (std::vector<std::string>{"F", "T"}));
}

TEST_F(ProgramDatabaseTest, ThumbnailRowsAreKeyedByTheExactFileName) {
  const std::string photo = Folder() + "Photo.jpg";
  WriteFile(photo, 1500);
  db.DatabaseThumbSaveBmp(photo, "BM-first", 80, 60);
  engine::TSoloTable& t = db.Thumbstable;
  ASSERT_EQ(t.RecordCount(), 1);
  t.First();
  t.Edit();
  // Stands for a caption typed by the user, which a later save of the thumbnail must not
  // overwrite.
  t.SetFieldValues("CAPTION", "by the user");
  t.Post();
  struct stat st;
  ASSERT_EQ(stat(photo.c_str(), &st), 0);

  WriteFile(photo, 2500);
  // The file has grown and the thumbnail is new, but the path is the same, so the existing row is
  // updated: size, thumbnail and date change and the caption stays.
  db.DatabaseThumbSaveBmp(photo, "BM-second", 100, 100);
  ASSERT_EQ(t.RecordCount(), 1);
  t.First();
  EXPECT_EQ(t.FieldValues("FILESIZE").AsString(), "2.50");
  EXPECT_EQ(t.FieldValues("THUMBSIZE").AsString(), "100x100");
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), "BM-second");
  EXPECT_EQ(t.FieldValues("CRC").AsInteger(), 0);
  EXPECT_EQ(t.FieldValues("CAPTION").AsString(), "by the user");
  base::TDateTime when = 0;
  int64_t size = 0;
  ASSERT_TRUE(editor::GetFileDateTime(photo, when, size));
  EXPECT_EQ(t.FieldValues("PICDATE").AsDateTime(), when);

  // Another file on Linux, not the same row; and a vanished file.
  db.DatabaseThumbSaveBmp(Folder() + "photo.JPG", "BM-other", 80, 80);
  EXPECT_EQ(t.RecordCount(), 2);
  ASSERT_TRUE(t.Locate("FILENAME", Folder() + "photo.JPG", 0));
  EXPECT_EQ(Column(t, "FILESIZE").size(), 2u);
  // Column has moved the cursor through the whole table, so the row must be located again before
  // its fields are read.
  ASSERT_TRUE(t.Locate("FILENAME", Folder() + "photo.JPG", 0));
  EXPECT_TRUE(t.FieldByName("FILESIZE").AsString().empty());
  EXPECT_EQ(t.FieldValues("PICDATE").AsDateTime(), 0);
  ASSERT_TRUE(t.Locate("FILENAME", photo, 0));
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), "BM-second");
}

TEST_F(ProgramDatabaseTest, SizeTextTakesTheLow32BitsInThousands) {
  EXPECT_EQ(editor::FileSizeText(1500), "1.50");
  EXPECT_EQ(editor::FileSizeText(0), "0.00");
  // 2^32 + 2500 keeps only 2500 in its low 32 bits and reads "2.50", the same text as a file of
  // 2500 bytes.
  EXPECT_EQ(editor::FileSizeText((int64_t{1} << 32) + 2500), "2.50");
}

}  // namespace
}  // namespace editor_test
