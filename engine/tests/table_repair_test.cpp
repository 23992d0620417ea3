// The repair of one table: rebuilt record by record from a backup copy of
// its files, record ids kept where they are sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "album_tables.h"
#include "engine/dataset/solo_table.h"
#include "engine/table_manager/data_manager.h"

namespace engine_test {
namespace {

using engine::TSoloTable;

class TableRepair : public AlbumTest {
 protected:
  // Three pictures with record ids 1, 2, 3; the table is left closed.
  TSoloTable& ThreePictures() {
    TSoloTable& t = Pictures();
    t.CreateTable();
    t.Open();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
      AddPicture(t, name, "Trips", std::string("picture of ") + name, "t");
    layout = t.DMHandle()->Layout();
    t.Close();
    return t;
  }

  // Overwrites the record id of physical record n in the table's file.
  void SetStoredId(int32_t n, int32_t id) {
    std::fstream f(dir / "PICTURES.dat", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(layout.RecordOffset(n) + layout.DataSize);
    f.write(reinterpret_cast<const char*>(&id), 4);
  }

  // File name -> (record id, picture) along the walk in record order.
  static std::map<std::string, std::pair<int32_t, std::string>> Records(TSoloTable& t) {
    std::map<std::string, std::pair<int32_t, std::string>> out;
    t.SetIndexName("");
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      out[t.FieldValues("FILENAME").AsString()] = {t.GetCurrentRecordId(),
                                                   t.FieldValues("PICTURE").AsString()};
    t.Close();
    return out;
  }

  engine::TRecordLayout layout;
};

TEST_F(TableRepair, KeepsRecordIdsAndBLOBsAndDeletesItsBackup) {
  TSoloTable& t = ThreePictures();
  TSoloTable& other = Table(DefineCategory);
  other.SetTableName("PICTURES_backup");  // a table of the user's: not the backup
  other.CreateTable();
  std::vector<double> percents;
  t.OnProgress = [&](void*, double percent, int process) {
    EXPECT_EQ(process, 3);
    percents.push_back(percent);
  };
  std::string log = "old";
  EXPECT_TRUE(t.RepairTable(log));
  EXPECT_EQ(log, "");
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_FALSE(t.Active());
  std::vector<std::string> names;
  t.GetTableNames(names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PICTURES", "PICTURES_backup"}));
  using R = std::pair<int32_t, std::string>;
  EXPECT_EQ(Records(t), (std::map<std::string, R>{{"a.jpg", {1, "picture of a.jpg"}},
                                                  {"b.jpg", {2, "picture of b.jpg"}},
                                                  {"c.jpg", {3, "picture of c.jpg"}}}));
  EXPECT_EQ(Records(other).size(), 0u);
}

TEST_F(TableRepair, GivesRepeatedAndZeroIdsFreshOnes) {
  TSoloTable& t = ThreePictures();
  SetStoredId(1, 1);  // b repeats a's id
  SetStoredId(2, 0);  // c has none
  std::string log;
  EXPECT_TRUE(t.RepairTable(log));
  EXPECT_EQ(log, "");
  const auto records = Records(t);
  EXPECT_EQ(records.at("a.jpg").first, 1);
  EXPECT_EQ(records.at("b.jpg").first, 2);
  EXPECT_EQ(records.at("c.jpg").first, 3);
  EXPECT_EQ(records.at("c.jpg").second, "picture of c.jpg");
  t.Open();
  t.Append();
  t.SetFieldValues("FILENAME", "d.jpg");
  t.Post();
  EXPECT_EQ(t.GetCurrentRecordId(), 4);  // the last id carries on
}

// A directory database has no container to rewrite: its tables are
// repaired in place.
TEST_F(TableRepair, DatabaseRepairOfADirectoryRebuildsItsTables) {
  TSoloTable& t = ThreePictures();
  SetStoredId(2, 0);
  db->Close();
  std::string log = "old";
  EXPECT_TRUE(db->RepairDatabase(log, false));
  EXPECT_EQ(log, "");
  EXPECT_FALSE(db->Connected());
  const auto records = Records(t);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records.at("c.jpg").first, 3);  // the largest id + 1
  EXPECT_EQ(records.at("c.jpg").second, "picture of c.jpg");
}

// A field whose value cannot be read from the backup is lost in the new
// table: the repair says so and keeps the backup.
TEST_F(TableRepair, FieldThatCannotBeCopiedKeepsTheBackup) {
  TSoloTable& t = ThreePictures();
  t.Open();
  engine::TSoloDataManager* m = t.DMHandle();
  const int64_t block_size = m->BlobFileHeader().BlockSize;
  const int32_t b_picture = 1 * 3 + 1;  // record 1, the second of three BLOB fields
  const int64_t at = m->BlobHeaders().PartList(b_picture)[0].FirstBlock * block_size;
  t.Close();
  {
    std::fstream f(dir / "PICTURES.bdf", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
  }
  std::string log;
  EXPECT_FALSE(t.RepairTable(log));
  EXPECT_NE(log.find("Error in TSoloTable.RepairTable - field PICTURE of record #2 could not be copied"),
            std::string::npos) << log;
  std::vector<std::string> names;
  t.GetTableNames(names);
  EXPECT_NE(std::find(names.begin(), names.end(), "PICTURES_backup"), names.end());
  t.SetIndexName("");
  t.Open();
  EXPECT_EQ(Walk(t, "PICTURE"),
            (std::vector<std::string>{"picture of a.jpg", "<null>", "picture of c.jpg"}));
  t.Close();
}

TEST_F(TableRepair, RefusesAnOpenOrMissingTable) {
  TSoloTable& t = ThreePictures();
  std::string log;
  t.Open();
  EXPECT_EQ(Error([&] { t.RepairTable(log); }),
            "Error in TSoloDataset.InternalRepairTable - table is opened.");
  t.Close();
  t.SetTableName("NONE");
  EXPECT_EQ(Error([&] { t.RepairTable(log); }),
            "Error in TSoloDataset.InternalRepairTable - table \"NONE\" does not exist.");
}

}  // namespace
}  // namespace engine_test
