// The ".dat" and ".idx" files of a small table, written byte by byte from
// the format here and compared with what the engine writes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

namespace engine_test {
namespace {

class Golden {
 public:
  explicit Golden(size_t size) : bytes_(size, 0) {}
  void I32(size_t at, int32_t v) { std::memcpy(&bytes_.at(at + 3) - 3, &v, 4); }
  void F64(size_t at, double v) { std::memcpy(&bytes_.at(at + 7) - 7, &v, 8); }
  void U8(size_t at, uint8_t v) { bytes_.at(at) = v; }
  void ShortString(size_t at, const std::string& s) {
    bytes_.at(at) = static_cast<uint8_t>(s.size());
    std::memcpy(&bytes_.at(at + s.size()) - s.size() + 1, s.data(), s.size());
  }
  void Text(size_t at, const std::string& s) { std::memcpy(&bytes_.at(at), s.data(), s.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Table header 284 bytes, two field headers of 267 bytes: H = 818. Record:
// NAME 11 bytes at 0, AGE at 11, id at 15, null flags at 19, CRC string at
// 20, padding to R = 15 + 32 = 47.
std::vector<uint8_t> ExpectedDat() {
  const size_t h = 284 + 2 * 267, r = 47;
  Golden g(h + 3 * r);
  g.I32(0, 3);                // LastRecordId
  g.ShortString(4, "ID");     // RecordIdFieldName
  g.I32(260, 2);              // FieldCount
  g.I32(264, 3);              // RecordCount
  g.F64(268, 4.5);            // Version
  g.U8(276, 0xF0);            // the id is the auto-increment field
  g.U8(279, 3);               // low byte of the change counter
  g.I32(280, 3);              // ChangeCounter
  g.ShortString(284, "NAME");
  g.U8(284 + 256, 1);         // ftString
  g.I32(284 + 259, 11);       // size + 1
  g.ShortString(551, "AGE");
  g.U8(551 + 256, 3);         // ftInteger
  g.I32(551 + 259, 4);
  g.U8(551 + 263, 1);         // required
  const struct { const char* name; int32_t age; } people[] = {{"Bob", 30}, {"Alice", 25}, {"Carl", 41}};
  for (int n = 0; n < 3; ++n) {
    const size_t at = h + n * r;
    g.Text(at, people[n].name);
    g.I32(at + 11, people[n].age);
    g.I32(at + 15, n + 1);
  }
  return g.Bytes();
}

// 16-byte header, two definitions of 256 + 4 + 4 + 1 + 1 + 3 bytes, then
// each index's record numbers.
std::vector<uint8_t> ExpectedIdx() {
  const size_t def = 256 + 4 + 4 + 1 + 1 + 3;
  Golden g(16 + 2 * def + 2 * 3 * 4);
  g.I32(0, 3);       // stamp = ChangeCounter
  g.I32(4, 2);       // IndexCount
  g.F64(8, 4.5);
  size_t at = 16;
  g.ShortString(at, "@ID");
  g.I32(at + 256, 1);
  g.I32(at + 260, -1);  // the record id
  g.U8(at + 264, 0xFF);  // ascending
  g.U8(at + 268, 2);     // ixUnique
  at += def;
  g.ShortString(at, "ByAge");
  g.I32(at + 256, 1);
  g.I32(at + 260, 1);    // AGE
  g.U8(at + 264, 0xFF);
  at += def;
  for (int32_t v : {0, 1, 2, 1, 0, 2}) {  // by id; by age 25, 30, 41
    g.I32(at, v);
    at += 4;
  }
  return g.Bytes();
}

class TableFilesGolden : public EngineTest {};

TEST_F(TableFilesGolden, CreateAndAppendsWriteTheDocumentedBytes) {
  TempDir dir;
  engine::TSoloDatabase db;
  db.SetDatabaseName(dir.Path() + "/");
  db.Open();
  CreatePeople(db);
  engine::TSoloDatasetBase ds;
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  AppendPeople(m);
  m->DisconnectDataset(&ds);
  EXPECT_EQ(FileBytes(dir / "people.dat"), ExpectedDat());
  EXPECT_EQ(FileBytes(dir / "people.idx"), ExpectedIdx());
  EXPECT_FALSE(base::FileExists(dir / "people.bif"));
  EXPECT_FALSE(base::FileExists(dir / "people.bdf"));
}

TEST_F(TableFilesGolden, HandWrittenFilesOpenWithTheirRecordsAndIndexes) {
  TempDir dir;
  {
    std::ofstream(dir / "people.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(ExpectedDat().data()), ExpectedDat().size());
    std::ofstream(dir / "people.idx", std::ios::binary)
        .write(reinterpret_cast<const char*>(ExpectedIdx().data()), ExpectedIdx().size());
  }
  engine::TSoloDatabase db;
  db.SetDatabaseName(dir.Path() + "/");
  db.Open();
  engine::TSoloDatasetBase ds;
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header().RecordCount, 3);
  EXPECT_EQ(m->IndexCount(), 2);
  EXPECT_EQ(m->Index(1).IndexName, "ByAge");
  EXPECT_EQ(m->IndexArray(1)[0], 1);
  std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
  m->ReadRecord(2, rec.data());
  EXPECT_STREQ(reinterpret_cast<const char*>(rec.data()), "Carl");
  m->DisconnectDataset(&ds);
  EXPECT_EQ(FileBytes(dir / "people.dat"), ExpectedDat());  // nothing changed, nothing written
}

}  // namespace
}  // namespace engine_test
