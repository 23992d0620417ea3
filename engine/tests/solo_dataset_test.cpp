// The dataset core beside the album surface: read-only and encrypted
// tables, record numbers, index-building progress and calculated fields.
#include "engine/dataset/solo_dataset.h"

#include <gtest/gtest.h>

#include "album_tables.h"
#include "engine/engine_state.h"

namespace engine_test {
namespace {

using engine::TSoloTable;

// Drives the picture table through components handed out by Pictures(), often one to write and
// another to read the same table. Properties that shape an open, such as read-only, password and
// index name, are set before Open or CreateTable. The tests then check values, positions and exact
// error texts, and after a refused call they also check that nothing was changed or left open.
class SoloDataset : public AlbumTest {};

TEST_F(SoloDataset, ReadOnlyTableRefusesWrites) {
  TSoloTable& w = Pictures();
  w.CreateTable();
  w.Open();
  AddPicture(w, "a.jpg", "", "pic");
  w.Close();
  TSoloTable& t = Pictures();
  t.SetReadOnly(true);
  t.Open();
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "pic");
  // A write stream, a delete and an edit are each tried, as none of them may get past the
  // read-only setting. The count of 1 afterwards shows that the refused Delete removed nothing.
  EXPECT_EQ(Error([&] { t.CreateBlobStream(t.FindField("PICTURE"), data::bmWrite); }),
            "Error in TSoloDataset.CreateBlobStream - Dataset is read only!");
  EXPECT_EQ(Error([&] { t.Delete(); }), "Error in TSoloDataSet.InternalDelete - table is read only.");
  EXPECT_THROW(t.Edit(), data::EDatabaseError);
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(SoloDataset, EncryptedTableNeedsItsPassword) {
  TSoloTable& t = Pictures();
  // Flag and password are set before CreateTable, so the table is encrypted from its first record.
  t.SetEncrypted(true);
  t.SetPassword("secret");
  t.CreateTable();
  t.Open();
  EXPECT_TRUE(t.Encrypted());
  AddPicture(t, "a.jpg", "", "hidden picture");
  t.Close();
  // Asked while the table is closed, so the answer cannot lean on an open data manager.
  EXPECT_TRUE(t.IsTableEncrypted());
  TSoloTable& wrong = Pictures();
  wrong.SetPassword("guess");
  EXPECT_EQ(Error([&] { wrong.Open(); }), "TSoloDataset.OpenTable - invalid password.");
  // A failed open has to undo its own steps: the component is inactive, holds no database, and no
  // data manager stays registered. The list can be empty only because t was closed before.
  EXPECT_FALSE(wrong.Active());
  EXPECT_EQ(wrong.Database(), nullptr);
  EXPECT_TRUE(engine::Engine().DataManagers.empty());
  t.Open();
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "hidden picture");
}

TEST_F(SoloDataset, BlobStreamsOfTheCurrentRecord) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  AddPicture(t, "a.jpg", "", "first");
  AddPicture(t, "b.jpg", "", "second");
  std::vector<std::string> changed;
  // Installed after the two appends, so their field changes are not counted.
  t.OnDataEvent = [&](data::TDataEvent e, data::TField* f) {
    if (e == data::deFieldChange && f != nullptr) changed.push_back(f->FieldName());
  };
  {
    auto read = t.CreateBlobStream(t.FindField("PICTURE"), data::bmRead);
    EXPECT_EQ(Error([&] { read->Write("x", 1); }),
              "Error in TSoloBlobStream.Write - blob stream is read only!");
  }
  t.Edit();
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "second");  // read during the edit
  {
    auto s = t.CreateBlobStream(t.FindField("THUMB"), data::bmReadWrite);
    s->WriteBuffer("tt", 2);
  }
  // Exactly one entry: the write to THUMB is reported once, and reading PICTURE during the edit
  // reports nothing.
  EXPECT_EQ(changed, std::vector<std::string>{"THUMB"});
  t.Post();
  t.Close();
  t.Open();
  t.Last();
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "second");  // written back unchanged
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), "tt");
  t.First();
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "first");  // each record its own stream
}

// A browsed value is decoded straight into the field's bytes: it is read
// anew from the table each time, and a later edit starts from the stored
// value, not from a stream copy read before it.
TEST_F(SoloDataset, BrowsedBlobValuesAreReadAnewFromTheTable) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  AddPicture(t, "a.jpg", "", std::string(100000, 'p'), "thumb");
  // Empty strings are stored as null, which is why this record shows as "<null>" in the walks
  // below.
  AddPicture(t, "b.jpg", "", "", "");
  t.First();
  { auto held = t.CreateBlobStream(t.FindField("PICTURE"), data::bmRead); }  // a copy in the slot
  TSoloTable& other = Pictures();
  other.Open();
  other.First();
  other.Edit();
  other.SetFieldValues("PICTURE", "changed");
  other.Post();
  // t has not moved since First and read its stream before the other table posted, yet it must
  // show the new value. THUMB, which the other edit did not write, keeps its own.
  EXPECT_EQ(t.FieldValues("PICTURE").AsString(), "changed");
  EXPECT_EQ(t.FieldValues("THUMB").AsString(), "thumb");
  t.Edit();
  {
    auto s = t.CreateBlobStream(t.FindField("PICTURE"), data::bmReadWrite);
    // The stream opens on the stored "changed", so writing at its end gives "changed+". Starting
    // from the earlier copy would give the long run of p with a plus sign instead.
    s->Seek(0, base::TSeekOrigin::soEnd);
    s->WriteBuffer("+", 1);
  }
  t.Post();
  EXPECT_EQ(Walk(t, "PICTURE"), (std::vector<std::string>{"changed+", "<null>"}));
  EXPECT_EQ(Walk(other, "PICTURE"), (std::vector<std::string>{"changed+", "<null>"}));
}

TEST_F(SoloDataset, RecordNumbers) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.SetIndexName("FNAMECAT");
  t.Open();
  // Record numbers count from 1, and 0 stands for an empty table.
  EXPECT_EQ(t.RecNo(), 0);
  // Added as c, a, b with no category, the records are ordered by file name in FNAMECAT: a is 1, b
  // is 2, c is 3. Number 2 is therefore b, though b was added last.
  for (const char* n : {"c", "a", "b"}) AddPicture(t, n, "");
  t.SetRecNo(2);
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "b");
  t.SetRecNo(9);  // beyond the records: nothing happens
  EXPECT_EQ(t.RecNo(), 2);
  t.Append();
  EXPECT_EQ(t.RecNo(), 4);  // a record being inserted
  t.Cancel();
  EXPECT_EQ(t.RecNo(), 2);
  // From b the first Next reaches c, and the second finds no further record and sets Eof.
  t.Next();
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "c");  // Next on the last stays on it
  t.First();
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "a");
}

TEST_F(SoloDataset, IndexBuildsReportProgressOnlyToAHandler) {
  TSoloTable& t = Pictures();
  t.CreateTable();
  t.Open();
  for (const char* n : {"c", "a", "b"}) AddPicture(t, n, "");
  t.RebuildAllIndexes();  // no handler: nothing shown, nothing raised
  // The start value -1 is no percentage, so a handler that is never called cannot pass the check
  // for 100.
  int starts = 0, finishes = 0;
  double last = -1;
  // The flags add 0 or 1 per call, which counts the calls that carry them. One start and one
  // finish are expected for the whole rebuild, not for each index.
  t.OnBuildIndexesProgress = [&](void*, double percent, bool start, bool finish) {
    starts += start;
    finishes += finish;
    last = percent;
  };
  t.RebuildAllIndexes();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(last, 100);
  t.SetIndexName("FNAMECAT");
  t.First();
  EXPECT_EQ(t.FieldValues("FILENAME").AsString(), "a");
}

TEST_F(SoloDataset, CalculatedFieldsLiveBehindTheRecord) {
  Pictures().CreateTable();
  TSoloTable& t = Pictures();
  t.AddField("FILENAME", data::ftString, 150);
  t.AddField("CRC", data::ftInteger);
  // CRC2 is no column of the stored table. It exists only among this component's fields, and the
  // handler fills it.
  t.AddField("CRC2", data::ftInteger, 0, data::fkCalculated);
  t.OnCalcFields = [](data::TDataSet& ds) {
    ds.FieldByName("CRC2").SetAsInteger(ds.FieldByName("CRC").AsInteger() * 2);
  };
  t.Open();
  t.Append();
  t.SetFieldValues("FILENAME", "a");
  t.SetFieldValues("CRC", 21);
  t.Post();
  // 21 * 2 = 42. CRC is read as well, to show that storing the calculated value did not overwrite
  // the record's own bytes.
  EXPECT_EQ(t.FieldValues("CRC2").AsInteger(), 42);
  EXPECT_EQ(t.FieldValues("CRC").AsInteger(), 21);
}

}  // namespace
}  // namespace engine_test
