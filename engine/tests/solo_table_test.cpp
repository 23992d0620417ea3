// The table component on the album tables: creation from stored
// definitions, record changes with BLOBs, index order and walks, counts,
// fields and the errors callers see.
#include "engine/dataset/solo_table.h"

#include <gtest/gtest.h>

#include "album_tables.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/file.h"
#include "platform/base/fs.h"

namespace engine_test {
namespace {

using base::Variant;
using engine::TSoloTable;

class SoloTable : public AlbumTest {};

TEST_F(SoloTable, CreatesAlbumTablesFromStoredDefinitions) {
  TSoloTable& pictures = Pictures();
  pictures.CreateTable();
  TSoloTable& category = Table(DefineCategory);
  category.CreateTable();
  pictures.SetIndexName("FNAMECAT");
  pictures.Open();
  EXPECT_EQ(pictures.FieldDefs().Count(), 10);  // the record id stays hidden
  EXPECT_EQ(pictures.BLOBCompression(), storage::clFastest);
  EXPECT_FALSE(pictures.AutoIndexes());
  ASSERT_EQ(pictures.IndexDefs().Count(), 2);
  EXPECT_EQ(pictures.IndexDefs()[1].Name, "FNAMECAT");
  EXPECT_EQ(pictures.IndexDefs()[1].Fields, "CATEGORY;FILENAME");
  EXPECT_TRUE(pictures.IndexDefs()[1].Options & data::ixCaseInsensitive);
  EXPECT_EQ(pictures.RecordCount(), 0);
  EXPECT_TRUE(pictures.Eof());
  EXPECT_TRUE(pictures.FieldValues("FILENAME").IsNull());  // an empty table reads null
  EXPECT_EQ(TSoloTable::CurrentVersion(), "5.40 ");
  std::vector<std::string> names;
  pictures.GetTableNames(names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CATEGORY", "PICTURES"}));
  // A table in use cannot be created again.
  TSoloTable& again = Pictures();
  EXPECT_EQ(Error([&] { again.CreateTable(); }),
            "TSoloDataSet.InternalCreateTable - Table is busy, table PICTURES");
  EXPECT_EQ(Error([&] { pictures.CreateTable(); }),
            "TSoloDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
}

TEST_F(SoloTable, RecordsWithBlobsSurviveReopening) {
  const std::string picture(300000, 'p');
  std::string thumb;
  for (int i = 0; i < 5000; ++i) thumb += static_cast<char>(i * 7);
  {
    TSoloTable& t = Pictures();
    t.CreateTable();
    t.Open();
    t.Append();
    t.SetFieldValues("FILENAME", "beach.jpg");
    t.SetFieldValues("PICDATE", Variant::Date(45000.5));
    t.SetFieldValues("CRC", 513);
    t.SetFieldValues("NOTES", "sunny");
    t.SetFieldValues("THUMB", thumb);
    {
      auto s = t.CreateBlobStream(t.FindField("PICTURE"), data::bmWrite);
      s->WriteBuffer(picture.data(), static_cast<int64_t>(picture.size()));
    }
    t.Post();
    EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "beach.jpg");  // the record stays current
    EXPECT_EQ(t.FieldValues("PICTURE").AsString(), picture);
    t.Edit();
    t.SetFieldValues("CAPTION", "Beach");
    t.Post();  // the BLOBs are kept when not written
  }
  tables.clear();
  TSoloTable& t = Pictures();
  t.Open();
  ASSERT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldValues("CAPTION").AsString(), "Beach");
  EXPECT_EQ(t.FieldValues("CRC").AsInteger(), 513);
  EXPECT_DOUBLE_EQ(t.FieldValues("PICDATE").AsDateTime(), 45000.5);
  EXPECT_EQ(t.FieldValues("NOTES").AsString(), "sunny");
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), thumb);
  auto s = t.CreateBlobStream(t.FindField("PICTURE"), data::bmRead);
  std::string read(static_cast<size_t>(s->Size()), '\0');
  s->ReadBuffer(read.data(), s->Size());
  EXPECT_EQ(read, picture);
  EXPECT_TRUE(t.FieldValues("CATEGORY").IsNull());
}

TEST_F(SoloTable, EmptyValuesAreNullAndBlobWritesCanBeCancelled) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  AddPicture(t, "a.jpg", "", "old");
  EXPECT_TRUE(t.FieldValues("CATEGORY").IsNull());  // an empty string is stored as null
  EXPECT_TRUE(t.FieldValues("THUMB").IsNull());
  t.Edit();
  t.SetFieldValues("PICTURE", "new");
  t.Cancel();
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "old");
  t.Edit();
  t.SetFieldValues("PICTURE", "");
  t.SetFieldValues("NOTES", "");
  t.Post();
  EXPECT_TRUE(t.FieldValues("PICTURE").IsNull());
  EXPECT_TRUE(t.FindField("NOTES")->IsNull());
  EXPECT_THROW(t.FieldValues("NOTES").AsDateTime(), base::Exception);  // null converts to nothing
}

TEST_F(SoloTable, IndexNameOrdersTheWalk) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.SetIndexName("FNAMECAT");
  t.Open();
  AddPicture(t, "b.jpg", "Zoo");
  AddPicture(t, "C.jpg", "");
  AddPicture(t, "a.jpg", "zoo");
  AddPicture(t, "d.jpg", "");
  const std::vector<std::string> by_key = {"C.jpg", "d.jpg", "a.jpg", "b.jpg"};
  EXPECT_EQ(Walk(t, "FILENAME"), by_key);
  t.Last();
  t.SetIndexName("fnamecat");  // the same index: nothing changes, the record stays
  EXPECT_EQ(t.IndexName(), "fnamecat");
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "b.jpg");
  t.SetIndexName("");  // record order
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "b.jpg");  // switching keeps the record current
  EXPECT_EQ(Walk(t, "FILENAME"), (std::vector<std::string>{"b.jpg", "C.jpg", "a.jpg", "d.jpg"}));
  // In record order a key change does not move the record in the walk.
  t.First();
  t.Edit();
  t.SetFieldValues("CATEGORY", "AAA");
  t.Post();
  EXPECT_EQ(Walk(t, "FILENAME"), (std::vector<std::string>{"b.jpg", "C.jpg", "a.jpg", "d.jpg"}));
  t.SetIndexName("FNAMECAT");
  EXPECT_EQ(Walk(t, "FILENAME"), (std::vector<std::string>{"C.jpg", "d.jpg", "b.jpg", "a.jpg"}));
  EXPECT_EQ(Error([&] { t.SetIndexName("NOPE"); }),
            "Error in TSoloDataSet.OpenIndex - index \"NOPE\" not found!");
  // A field list asks for a case-sensitive index; the default index stays.
  EXPECT_EQ(Error([&] { t.SetIndexFieldNames("CATEGORY;FILENAME"); }),
            "Index for fields \"CATEGORY;FILENAME\" does not exist.");
  EXPECT_EQ(t.CurrentIndexNo(), 0);
}

TEST_F(SoloTable, PostKeepsTheRecordAndDeleteMovesToTheNext) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.SetIndexName("FNAMECAT");
  t.Open();
  for (const char* n : {"c", "a", "e", "b", "d"}) AddPicture(t, n, "", std::string(n) + "-pic");
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "d");
  EXPECT_EQ(t.RecNo(), 4);
  t.First();
  t.Next();  // b
  t.Edit();
  t.SetFieldValues("FILENAME", "f");
  t.Post();
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "f");
  EXPECT_EQ(t.RecNo(), 5);
  t.First();  // a
  t.Next();   // c
  t.Delete();
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "d");
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "d-pic");  // BLOBs follow their rows
  t.Last();
  t.Delete();  // the last: the new last becomes current
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "e");
  EXPECT_EQ(Walk(t, "PICTURE"), (std::vector<std::string>{"a-pic", "d-pic", "e-pic"}));
  while (t.RecordCount() > 0) t.Delete();
  EXPECT_EQ(Error([&] { t.Delete(); }), "Error in TSoloDataSet.InternalDelete - no records in table.");
  t.Close();
  EXPECT_EQ(Error([&] { t.Delete(); }), "Error in TSoloDataSet.InternalDelete - table is not open.");
  EXPECT_EQ(Error([&] { t.RecordCount(); }),
            "Error in TSoloDataSet.GetRecordCount - no table was opened.");
  EXPECT_THROW(t.First(), base::Exception);
}

TEST_F(SoloTable, RefusedRecordsWriteNothing) {
  TSoloTable& t = Table(DefineCategory);
  t.IndexDefs().Add("ByName", "CATEGORY", data::ixPrimary);  // primary only: checked as unique
  t.CreateTable();
  t.Open();
  t.Append();
  t.SetFieldValues("CATEGORY", "Trips");
  t.Post();
  t.Append();
  t.SetFieldValues("CATEGORYX", "x");
  EXPECT_EQ(Error([&] { t.Post(); }), "Field 'CATEGORY' must have a value");
  t.SetFieldValues("CATEGORY", "Trips");
  EXPECT_EQ(Error([&] { t.Post(); }),
            "TSoloDataSet.InternalPost - key violation.\r\nTable name = \"CATEGORY\".\r\n"
            "Unique index name = \"ByName\".");
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 1);
  // A whole record in one step is checked the same way.
  EXPECT_THROW(t.AppendRecord({base::Variant("Trips"), base::Variant("z")}), data::EDatabaseError);
  t.AppendRecord({base::Variant("Zoo")});
  EXPECT_EQ(t.RecordCount(), 2);
  t.Delete();
  t.Edit();  // the record's own key is no violation
  t.SetFieldValues("CATEGORYX", "y");
  t.Post();
  t.Close();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldValues("CATEGORYX").AsString(), "y");
}

TEST_F(SoloTable, PersistentFieldsForEveryColumn) {
  Pictures().CreateTable();
  TSoloTable& t = Pictures();
  const std::vector<std::pair<const char*, data::TFieldType>> columns = {
      {"FILENAME", data::ftString}, {"CATEGORY", data::ftString}, {"PICDATE", data::ftDateTime},
      {"FILESIZE", data::ftString}, {"CAPTION", data::ftString},  {"THUMBSIZE", data::ftString},
      {"CRC", data::ftInteger},     {"THUMB", data::ftBlob},      {"PICTURE", data::ftBlob},
      {"NOTES", data::ftMemo}};
  const std::vector<int> sizes = {150, 20, 0, 20, 100, 10, 0, 0, 0, 0};
  for (size_t i = 0; i < columns.size(); ++i)
    t.AddField(columns[i].first, columns[i].second, sizes[i]);
  t.Open();
  AddPicture(t, "x.png", "Home", "img", "th");
  t.Edit();
  t.SetFieldValues("CAPTION", std::string(130, 'c'));  // cut to the field's size
  t.SetFieldValues("FILESIZE", 0);
  t.Post();
  EXPECT_EQ(t.FieldCount(), 10);
  EXPECT_EQ(t.FindField("CAPTION")->AsString(), std::string(100, 'c'));
  EXPECT_EQ(t.FieldValues("FILESIZE").AsString(), "0");
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), "th");
  EXPECT_EQ(t.FindField("NOPE"), nullptr);
  EXPECT_EQ(t.FindField("picture")->FieldNo(), 9);
}

TEST_F(SoloTable, InvalidIndexNameLeavesNothingOpen) {
  Pictures().CreateTable();
  TSoloTable& t = Pictures();
  t.SetIndexName("MISSING");
  EXPECT_EQ(Error([&] { t.Open(); }), "TSoloDataSet.InternalOpen - Invalid index name 'MISSING'");
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.DMHandle(), nullptr);
  EXPECT_EQ(t.Database(), nullptr);
  EXPECT_TRUE(engine::Engine().DataManagers.empty());
  EXPECT_EQ(db->DataSetCount(), 0);
  t.SetIndexName("FNAMECAT");
  t.Open();
  EXPECT_TRUE(t.Active());
}

TEST_F(SoloTable, MissingTableIsReported) {
  TSoloTable& t = Pictures();
  EXPECT_FALSE(t.Exists());
  EXPECT_EQ(Error([&] { t.Open(); }), "TSoloDataset.OpenTable - table \"PICTURES\" does not exist.");
  EXPECT_FALSE(t.Active());
  t.CreateTable();
  EXPECT_TRUE(t.Exists());
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
}

// Both album slots on one album: a delete through one table between Edit
// and Post on the other renumbers records; the post still writes the
// record being edited.
TEST_F(SoloTable, PostAfterAnotherDatasetDeletedWritesTheEditedRecord) {
  TSoloTable& a = Pictures();
  a.CreateTable();
  a.SetIndexName("FNAMECAT");
  a.Open();
  for (const char* n : {"p0", "p1", "p2", "p3"}) AddPicture(a, n, "", std::string(n) + "-pic");
  TSoloTable& b = Pictures();
  b.SetIndexName("FNAMECAT");
  b.Open();
  a.Last();  // p3, the physical last record
  a.Edit();
  a.SetFieldValues("CAPTION", "edited");
  a.SetFieldValues("PICTURE", "p3-new");
  b.First();  // p0: deleting it moves p3 into its physical place
  b.Delete();
  a.Post();
  EXPECT_EQ(a.FieldValues("FILENAME").AsString(), "p3");
  EXPECT_EQ(Walk(a, "PICTURE"), (std::vector<std::string>{"p1-pic", "p2-pic", "p3-new"}));
  EXPECT_EQ(Walk(b, "CAPTION"), (std::vector<std::string>{"<null>", "<null>", "edited"}));
  // The record being edited deleted by the other: the post is refused.
  a.First();
  a.Edit();
  a.SetFieldValues("CAPTION", "lost");
  b.First();
  b.Delete();
  EXPECT_EQ(Error([&] { a.Post(); }), "Error in TSoloDataSet.InternalPost - record was deleted.");
  a.Cancel();
  EXPECT_EQ(Walk(a, "FILENAME"), (std::vector<std::string>{"p2", "p3"}));
  // A delete through a dataset whose record the other moved deletes that record.
  a.Last();  // p3
  b.First();  // p2
  b.Delete();  // p3 moves to p2's physical place
  a.Delete();
  EXPECT_EQ(a.RecordCount(), 0);
  EXPECT_EQ(b.RecordCount(), 0);
}

TEST_F(SoloTable, TwoTablesInOneContainerFile) {
  engine::TSoloDatabase file_db;
  file_db.SetDatabaseName("album");
  file_db.SetDatabaseFileName(dir / "album.alb");
  file_db.Open();
  auto on_file = [&](void (*define)(TSoloTable&)) -> TSoloTable& {
    TSoloTable& t = Table(define);
    t.SetDatabaseName("album");
    return t;
  };
  TSoloTable& pictures = on_file(DefinePictures);
  TSoloTable& category = on_file(DefineCategory);
  pictures.CreateTable();
  category.CreateTable();
  pictures.Open();
  category.Open();
  AddPicture(pictures, "one.jpg", "Trips", std::string(70000, 'z'), "t");
  category.Append();
  category.SetFieldValues("CATEGORY", "Trips");
  category.Post();
  file_db.Close();
  EXPECT_FALSE(pictures.Active());
  file_db.Open();
  pictures.Open();
  category.Open();
  EXPECT_EQ(pictures.FieldValues("PICTURE").AsString(), std::string(70000, 'z'));
  EXPECT_EQ(category.FieldValues("CATEGORY").AsString(), "Trips");
  // The player's way: the file opened read-only, the pictures read.
  file_db.Close();
  file_db.SetReadOnly(true);
  file_db.Open();
  pictures.SetIndexName("FNAMECAT");
  pictures.Open();
  EXPECT_TRUE(pictures.ReadOnly());
  EXPECT_EQ(Walk(pictures, "THUMB"), std::vector<std::string>{"t"});
  EXPECT_THROW(pictures.Edit(), data::EDatabaseError);
  tables.clear();
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// An exclusive table's files are opened without sharing: no other handle
// opens them until the table closes.
TEST_F(SoloTable, ExclusiveTableSharesNoFile) {
  engine::TSoloTable& t = Pictures();
  t.CreateTable();
  t.SetExclusive(true);
  t.Open();
  EXPECT_EQ(Error([&] { t.SetExclusive(false); }), "Error in TSoloTable.SetExclusive - table is opened.");
  auto other_open = [&](const char* ext) {
    base::File f;
    return f.Open(dir / (std::string("PICTURES") + ext), base::FileAccess::Read, base::ShareMode::DenyNone,
                  base::CreateMode::OpenExisting);
  };
  for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) EXPECT_FALSE(other_open(ext)) << ext;
  t.Close();
  EXPECT_TRUE(other_open(".dat"));
  t.SetExclusive(false);
  t.Open();
  EXPECT_TRUE(other_open(".dat"));
}

// Leaving memory: the memory copy's records reach the folder's files, the
// memory copy goes, and the table stays open on the files.
TEST_F(SoloTable, SwitchingInMemoryOffWritesTheTableToTheStore) {
  // A table on the files opened first keeps the folder the database's store.
  TSoloTable& on_files = Table(DefineCategory);
  on_files.CreateTable();
  on_files.Open();
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.SetInMemory(true);
  t.Open();
  AddPicture(t, "a.jpg", "Travel", "picture a");
  AddPicture(t, "b.jpg", "Family");
  const int64_t before = base::FileSize(dir / "PICTURES.dat");
  t.SetInMemory(false);
  EXPECT_TRUE(t.Active());
  EXPECT_FALSE(t.InMemory());
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_GT(base::FileSize(dir / "PICTURES.dat"), before);
  AddPicture(t, "c.jpg", "Misc");  // on the files now
  t.Close();

  // A memory copy left behind would be opened instead of the files.
  TSoloTable& again = Pictures();
  again.SetInMemory(true);
  again.Open();
  EXPECT_EQ(Walk(again, "FILENAME"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  again.First();
  EXPECT_EQ(again.FieldValues("PICTURE").AsString(), "picture a");
}

}  // namespace
}  // namespace engine_test
