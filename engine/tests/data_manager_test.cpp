/*
 * Tests the manager of a table through its life: create, connect, append, flush, close and reopen,
 * and what it does with damaged or read-only files. slGetDataManager looks a manager up by table
 * name, and datasets then connect to it and share it. The last dataset to disconnect closes the
 * files and removes the manager; one that never had a dataset is given back with
 * slReleaseDataManager. Many tests write a table, close it, change the bytes in its ".dat" or
 * ".idx" file and then check the next open.
 */
#include "engine/table_manager/data_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "testing/processes.h"

namespace engine_test {
namespace {

using engine::TSoloDataManager;
using engine::TSoloDatasetBase;

class DataManager : public DirectoryDatabaseTest {};

TEST_F(DataManager, TwoDatasetsShareOneManagerAndTheLastClosesIt) {
  CreatePeople(db);
  TSoloDatasetBase a, b;
  TSoloDataManager* m = Connect(db, "people", a);
  ASSERT_NE(m, nullptr);
  // The lookup ignores case. It has no matching release, and the list is still empty at the end,
  // so the connected datasets are what keeps the manager alive.
  EXPECT_EQ(engine::slGetDataManager("PEOPLE", db.Handle()), m);
  EXPECT_EQ(m->ConnectDataset(&b), engine::kOpenOk);
  EXPECT_EQ(m->DatasetCount(), 2);
  m->DisconnectDataset(&a);
  EXPECT_TRUE(m->Opened());
  m->DisconnectDataset(&b);
  EXPECT_TRUE(engine::Engine().DataManagers.empty());
}

TEST_F(DataManager, MissingTableGivesMinusOne) {
  TSoloDatasetBase ds;
  int result = 0;
  EXPECT_EQ(Connect(db, "nothing", ds, &result), nullptr);
  EXPECT_EQ(result, engine::kOpenNoTable);
}

// Without an auto-increment field the table gets a hidden record id named "id" and up to five more
// characters. A lookup gives -1 for this hidden field, 0 or more for a defined field and -2 for an
// unknown name, so a caller must not take every negative result for "not found".
TEST_F(DataManager, TableWithoutAutoIncGetsAHiddenId) {
  TSoloDataManager* m = engine::slGetDataManager("t", db.Handle());
  m->CreateTable({{"NAME", engine::ftString, 5, false}}, {}, false, 1000);
  engine::slReleaseDataManager(m);
  TSoloDatasetBase ds;
  m = Connect(db, "t", ds);
  ASSERT_NE(m, nullptr);
  const std::string id = m->Header().RecordIdFieldName;
  EXPECT_EQ(id.substr(0, 2), "id");
  EXPECT_LE(id.size(), 7u);
  EXPECT_EQ(m->Header().RecordIdKind, engine::kRecordIdHidden);
  EXPECT_EQ(m->InternalGetFieldNo(base::UpperCase(id), false), -1);
  EXPECT_EQ(m->InternalGetFieldNo("name", false), 0);
  EXPECT_EQ(m->InternalGetFieldNo("none", false), -2);
  EXPECT_EQ(Error([&] { m->InternalGetFieldNo("none", true); }),
            "Error in TSoloDataManager.InternalGetFieldNo - field \"none\" not found!");
  m->DisconnectDataset(&ds);
}

TEST_F(DataManager, CreateTableRefusesBadDefinitions) {
  TSoloDataManager* m = engine::slGetDataManager("t", db.Handle());
  // Gives the error text, or an empty string if the table was created.
  auto create = [&](std::vector<engine::TFieldDef> f, std::vector<engine::TIndexDef> ix = {}) {
    return Error([&] { m->CreateTable(f, ix, false, 1000); });
  };
  EXPECT_EQ(create({{std::string(254, 'a'), engine::ftInteger, 0, false}}),
            "Field name must have <= 253 chars. Please shorten field name \"" +
                std::string(254, 'a') + "\"");
  // 253 characters is the longest name accepted. This call does create the table, and the calls
  // after it use the same manager.
  EXPECT_EQ(create({{std::string(253, 'a'), engine::ftInteger, 0, false}}), "");
  // The first 26 characters reach to the full stop after the quoted name; the rest of the message
  // is left open.
  EXPECT_EQ(create({{"A B ", engine::ftInteger, 0, false}}).substr(0, 26),
            "Invalid field name \"A B \".");
  EXPECT_NE(create({{"a.b", engine::ftInteger, 0, false}}), "");
  EXPECT_NE(create({{"a[1]", engine::ftInteger, 0, false}}), "");
  EXPECT_EQ(create({{"S", engine::ftString, 0, false}}),
            "Error in TSoloDataManager.CreateTable - illegal string size !");
  EXPECT_EQ(create({{"V", engine::ftVarBytes, 4, false}}),
            "Error in TSoloDataManager.CreateTable - Unsupported DB type!");
  // 65496 bytes, 40 short of 64 KB, are already too much: the field is not all that a record
  // holds.
  EXPECT_EQ(create({{"BIG", engine::ftBytes, 65536 - 40, false}}),
            "Error in TSoloDataManager.CreateTable - record size too large");
  EXPECT_EQ(create({{"A", engine::ftInteger, 0, false}}, {{"", "A", 0, "", ""}}),
            "Index name cannot be not blank. Please set non-blank index name.");
  EXPECT_EQ(create({{"A", engine::ftInteger, 0, false}}, {{"ix", "B", 0, "", ""}}),
            "Cannot add index. Field 'B' not found - Native error: 01067");
  // No dataset was ever connected, so the manager has to be released by hand.
  engine::slReleaseDataManager(m);
}

// A table name becomes part of a file name such as "people.dat". Separators, a colon, dots,
// control characters, a leading blank and an empty name are therefore refused, by the lookup and
// by the name check alike.
TEST_F(DataManager, TableNamesThatLeaveTheStoreAreRefused) {
  for (const char* name : {"../x", "a/b", "a\\b", "c:x", "..", "a\nb", " a", "a.b", ""}) {
    EXPECT_THROW(engine::slGetDataManager(name, db.Handle()), base::Exception) << name;
    EXPECT_FALSE(TSoloDataManager::IsValidTableName(name)) << name;
  }
  EXPECT_TRUE(TSoloDataManager::IsValidTableName("PICTURES"));
  EXPECT_THROW(engine::slGetDataManager("t", nullptr), base::Exception);
}

// The renamed table has no BLOB fields, so it brings no ".bdf" or ".bif" of its own. If those of
// the replaced table stayed, they would lie beside a table they do not belong to.
TEST_F(DataManager, RenameOntoAnotherTableReplacesAllItsFiles) {
  CreatePeople(db, "people");
  TSoloDataManager* blobs = engine::slGetDataManager("other", db.Handle());
  blobs->CreateTable({{"PIC", engine::ftBlob, 0, false}}, {}, false, 1000);
  EXPECT_TRUE(base::FileExists(dir / "other.bdf"));
  // Given back before the rename, so that no manager still holds the table that is about to be
  // replaced.
  engine::slReleaseDataManager(blobs);
  TSoloDataManager* m = engine::slGetDataManager("people", db.Handle());
  m->RenameTable("other");
  EXPECT_EQ(m->TableName(), "other");
  for (const char* ext : {".bdf", ".bif"}) EXPECT_FALSE(base::FileExists(dir / ("other" + std::string(ext))));
  EXPECT_FALSE(base::FileExists(dir / "people.dat"));
  EXPECT_TRUE(base::FileExists(dir / "other.idx"));
  m->DeleteTable();
  EXPECT_FALSE(base::FileExists(dir / "other.dat"));
  EXPECT_FALSE(base::FileExists(dir / "other.idx"));
  engine::slReleaseDataManager(m);
}

TEST_F(DataManager, FlushWritesHeadersOnlyWhenTheCounterMoved) {
  CreatePeople(db);
  TSoloDatasetBase ds;
  TSoloDataManager* m = Connect(db, "people", ds);
  const auto before = FileBytes(dir / "people.dat");
  m->FlushBuffers();
  // Nothing was changed since the open, so the flush must leave the file as it was, byte for byte.
  EXPECT_EQ(FileBytes(dir / "people.dat"), before);
  m->AppendRecord(RecordImage(*m).Text(0, "Eve").Int(1, 20).Id(1).Data());
  m->FlushBuffers();
  engine::TableHeaderType on_disk;
  // Reads the header back from the file. The one in memory would show the new counts even without
  // a flush.
  m->ReadTableHeader(on_disk);
  EXPECT_EQ(on_disk.ChangeCounter, 1);
  EXPECT_EQ(on_disk.RecordCount, 1);
  EXPECT_EQ(m->WriteLog()->Count(), 0);
  // The offset of record 1, one past the last record, is where the file must end: 818 + 47 = 865.
  EXPECT_EQ(static_cast<int64_t>(FileBytes(dir / "people.dat").size()), m->Layout().RecordOffset(1));
  m->DisconnectDataset(&ds);
}

// Tries passwords on an open manager, on a second dataset that joins it, and on a fresh open. The
// joining dataset gets an exception, the fresh open a result code.
TEST_F(DataManager, EncryptedTableChecksItsPassword) {
  CreatePeople(db, "people", true, "pw");
  TSoloDatasetBase ds;
  ds.SetPassword("pw");
  TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  m->SetPasswordCheckMillis(0);
  m->SetPassword("other");
  EXPECT_TRUE(m->CheckPassword());  // no records yet: any non-empty password
  m->SetPassword("");
  EXPECT_FALSE(m->CheckPassword());
  m->SetPassword("pw");
  AppendPeople(m);
  // Puts the records into the file, so that from here on a password can be tested against stored
  // data.
  m->FlushBuffers();
  EXPECT_TRUE(m->CheckPassword());
  m->SetPassword("other");
  EXPECT_FALSE(m->CheckPassword());
  m->SetPassword("pw");

  TSoloDatasetBase wrong;
  wrong.SetPassword("nope");
  EXPECT_EQ(Error([&] { m->ConnectDataset(&wrong); }),
            "TSoloDataManager.ConnectDataset - Inavlid password for table \"people\"");
  // The refused dataset is not counted, and the read below shows that the manager still works with
  // the right password.
  EXPECT_EQ(m->DatasetCount(), 1);
  std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
  m->ReadRecord(1, rec.data());
  EXPECT_STREQ(reinterpret_cast<char*>(rec.data()), "Alice");
  m->DisconnectDataset(&ds);

  const auto dat = FileBytes(dir / "people.dat");
  // Records start at 818 and take 47 bytes each, so record 1 starts at 865. Its first field is the
  // name, which would be readable there in a plain table.
  const size_t at = 818 + 47;  // record 1
  EXPECT_NE(std::string(dat.begin() + at, dat.begin() + at + 5), "Alice");
  TSoloDatasetBase late;
  late.SetPassword("nope");
  int result = 0;
  EXPECT_EQ(Connect(db, "people", late, &result), nullptr);
  EXPECT_EQ(result, engine::kOpenWrongPassword);
}

// Damages the closed index file in five ways. Each time the open has to succeed and the arrays
// must come out in the right order.
TEST_F(DataManager, IndexFilesThatCannotBeTrustedAreRebuilt) {
  struct Case {
    const char* name;
    std::function<void(const std::string& idx)> damage;
    // A file that is gone or cut to ten bytes has lost the definition of the age index, so just
    // the record-id index is left. With a wrong stamp or array the definitions can still be read,
    // and both indexes are rebuilt.
    int indexes;  // after the open
  } cases[] = {
      {"missing", [](const std::string& p) { base::DeleteFile(p); }, 1},
      {"ten bytes", [](const std::string& p) { truncate(p.c_str(), 10); }, 1},
      {"stale stamp", [](const std::string& p) {
         auto b = FileBytes(p);
         b[0] ^= 0x55;
         std::ofstream(p, std::ios::binary).write(reinterpret_cast<char*>(b.data()), b.size());
       }, 2},
      {"array out of order", [](const std::string& p) {
         auto b = FileBytes(p);
         // The file ends with two arrays of three 4-byte record numbers, 24 bytes in all. The
         // second one starts at arrays + 12.
         const size_t arrays = b.size() - 24;
         // Swaps the first two entries of the age array, 1, 0, 2 to 0, 1, 2. It is still a
         // permutation, so the order can be found wrong just by comparing the records.
         std::swap_ranges(b.begin() + arrays + 12, b.begin() + arrays + 16, b.begin() + arrays + 16);
         std::ofstream(p, std::ios::binary).write(reinterpret_cast<char*>(b.data()), b.size());
       }, 2},
      {"array not a permutation", [](const std::string& p) {
         auto b = FileBytes(p);
         // Changes the low byte of the last entry, so record 1 occurs twice and record 2 not at
         // all.
         b[b.size() - 4] = 1;  // ByAge: 1, 0, 1
         std::ofstream(p, std::ios::binary).write(reinterpret_cast<char*>(b.data()), b.size());
       }, 2},
  };
  for (const Case& c : cases) {
    // Each case starts from a new table, so damage from the case before does not carry over.
    CreatePeople(db);
    {
      TSoloDatasetBase ds;
      TSoloDataManager* m = Connect(db, "people", ds);
      AppendPeople(m);
      m->DisconnectDataset(&ds);
    }
    c.damage(dir / "people.idx");
    TSoloDatasetBase ds;
    TSoloDataManager* m = Connect(db, "people", ds);
    ASSERT_NE(m, nullptr) << c.name;
    ASSERT_EQ(m->IndexCount(), c.indexes) << c.name;
    // Record numbers in index order: by age, record 1 comes first, then 0, then 2.
    const std::vector<int32_t> by_id{0, 1, 2}, by_age{1, 0, 2};
    for (int i = 0; i < m->IndexCount(); ++i) {
      EXPECT_TRUE(m->IndexValid(i));
      std::vector<int32_t> got(m->IndexArray(i).Data(), m->IndexArray(i).Data() + 3);
      EXPECT_EQ(got, i == 0 ? by_id : by_age) << c.name;
    }
    m->DisconnectDataset(&ds);
    // After the close a full index file is there again, even where it was missing or just ten
    // bytes long.
    EXPECT_GE(FileBytes(dir / "people.idx").size(), 16u) << c.name;
  }
}

// A writable open would cut the four extra bytes. Here the file cannot be written, so they are
// ignored and must still be there at the end.
TEST_F(DataManager, ReadOnlyFileForcesReadOnlyAndIsNotCut) {
  CreatePeople(db);
  {
    TSoloDatasetBase ds;
    TSoloDataManager* m = Connect(db, "people", ds);
    AppendPeople(m);
    m->DisconnectDataset(&ds);
  }
  {  // extra bytes past the last record
    std::ofstream(dir / "people.dat", std::ios::binary | std::ios::app).write("junk", 4);
  }
  // Taken with the extra bytes in place, so the comparison at the end covers them too.
  const auto before = FileBytes(dir / "people.dat");
  chmod((dir / "people.dat").c_str(), 0444);
  TSoloDatasetBase ds;
  TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->ForcedReadOnly());
  EXPECT_TRUE(m->ReadOnly());
  // The dataset did not ask for read-only; connecting switched it over. The same happens to the
  // second one, which is accepted rather than refused.
  EXPECT_TRUE(ds.ReadOnly());
  TSoloDatasetBase writer;
  EXPECT_EQ(m->ConnectDataset(&writer), engine::kOpenOk);
  EXPECT_TRUE(writer.ReadOnly());
  m->DisconnectDataset(&writer);
  m->DisconnectDataset(&ds);
  EXPECT_EQ(FileBytes(dir / "people.dat"), before);
}

// Read-only by the dataset's own wish can be lifted, unlike read-only forced by the file. When the
// writer joins, the same manager opens its files again for writing while the reader stays
// connected.
TEST_F(DataManager, ReadOnlyManagerReopensItsFilesForAWriter) {
  CreatePeople(db);
  TSoloDatasetBase reader, writer;
  reader.SetReadOnly(true);
  TSoloDataManager* m = Connect(db, "people", reader);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->DataFile()->ReadOnly());
  EXPECT_EQ(m->ConnectDataset(&writer), engine::kOpenOk);
  EXPECT_FALSE(m->ReadOnly());
  EXPECT_FALSE(m->DataFile()->ReadOnly());
  AppendPeople(m);
  m->DisconnectDataset(&writer);
  m->DisconnectDataset(&reader);
  TSoloDatasetBase check;
  m = Connect(db, "people", check);
  // A fresh open sees the three records, so they were written through the reopened files.
  EXPECT_EQ(m->Header().RecordCount, 3);
  m->DisconnectDataset(&check);
}

// A close that finds an error still has to write the queue, report the error once through
// OnCloseError, raise it and remove the manager. Stopping at the error would lose the record.
TEST_F(DataManager, CloseAlwaysFlushesAndReportsErrors) {
  TSoloDataManager* m = engine::slGetDataManager("pics", db.Handle());
  m->CreateTable({{"ID", engine::ftAutoInc, 0, false}, {"PIC", engine::ftBlob, 0, false}}, {},
                 false, 1000);
  engine::slReleaseDataManager(m);
  TSoloDatasetBase ds;
  m = Connect(db, "pics", ds);
  ASSERT_NE(m, nullptr);
  std::vector<std::string> reported;
  m->OnCloseError = [&](const std::string& e) { reported.push_back(e); };
  // A record without its BLOB map record: the counts disagree at close.
  m->AppendRecord(RecordImage(*m).Id(1).Data());
  EXPECT_EQ(Error([&] { m->DisconnectDataset(&ds); }),
            "TSoloDataManager.CloseTable - tableHeader.RecordCount <> blobFileHeader.RecordCount");
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_TRUE(engine::Engine().DataManagers.empty());
  // The queued record was written all the same.
  TSoloDatasetBase again;
  m = Connect(db, "pics", again);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header().RecordCount, 1);
  m->OnCloseError = [](const std::string&) {};
  // The counts on disk still differ, 1 against 0, so this close raises as well.
  EXPECT_THROW(m->DisconnectDataset(&again), base::Exception);
}

// A process that dies without closing leaves a table whose header counts
// only records that reached the file.
TEST_F(DataManager, CrashWithoutCloseLeavesAConsistentTable) {
  CreatePeople(db, "people", true, "pw");
  // The child process does the writing and dies, while this process lives on to open the files.
  // Exit code 2 means that the child could not connect.
  const int crashed = test_support::RunInChild([&] {
    TSoloDatasetBase ds;
    ds.SetPassword("pw");
    TSoloDataManager* m = engine::slGetDataManager("people", db.Handle());
    if (m->ConnectDataset(&ds) != engine::kOpenOk) return 2;
    m->SetPasswordCheckMillis(0);
    // A flush after the fourth and after the eighth record writes the records and then the header,
    // so the header on disk counts 8.
    m->WriteLog()->MaxEntries = 4;
    for (int32_t i = 1; i <= 10; ++i)
      m->AppendRecord(RecordImage(*m).Text(0, "P" + std::to_string(i)).Int(1, i).Id(i).Data());
    // Flushing the log alone writes records 9 and 10 without the header. They are in the file, but
    // nothing counts them.
    m->WriteLog()->FlushBuffers();  // records on disk, the header not yet
    _exit(0);  // no destructor runs: nothing is closed
  });
  ASSERT_EQ(crashed, 0);
  TSoloDatasetBase ds;
  ds.SetPassword("pw");
  TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  const int32_t n = m->Header().RecordCount;
  EXPECT_EQ(n, 8);  // two automatic flushes of four
  // The open has cut off the two records that were not counted.
  EXPECT_EQ(static_cast<int64_t>(FileBytes(dir / "people.dat").size()), m->Layout().RecordOffset(n));
  std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
  for (int32_t i = 0; i < n; ++i) {
    m->ReadRecord(i, rec.data());  // decrypts and checks the CRC string
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data())), "P" + std::to_string(i + 1));
  }
  // The child never saved its index, so the array has to be built from the 8 records that remain.
  EXPECT_EQ(m->IndexArray(0).Count(), n);
  m->DisconnectDataset(&ds);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// Keeps the bytes of a closed, intact table with three records. Each test writes a changed copy
// over the data file and opens that.
class DamagedTable : public DirectoryDatabaseTest {
 protected:
  std::vector<uint8_t> good;

  void SetUp() override {
    DirectoryDatabaseTest::SetUp();
    CreatePeople(db);
    TSoloDatasetBase ds;
    TSoloDataManager* m = Connect(db, "people", ds);
    AppendPeople(m);
    m->DisconnectDataset(&ds);
    good = FileBytes(dir / "people.dat");
  }

  void Write(const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / "people.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Gives a copy with one value replaced; good itself stays as it was. The type sets how many
  // bytes are written, 4 for int32_t and 8 for double, and the value has to lie wholly inside the
  // file.
  template <typename T>
  std::vector<uint8_t> With(size_t at, T v) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &v, sizeof v);
    return b;
  }
};

TEST_F(DamagedTable, DamagedHeadersFailTheOpenCleanly) {
  // The field count is at 260, the record count at 264 and the version at 268; the first field's
  // entry starts at 284. The intact file has 818 + 3 * 47 = 959 bytes, while 1000 records would
  // need 47818. The last two files are too short to hold a header.
  const std::vector<std::vector<uint8_t>> cases = {
      With<int32_t>(260, 1 << 28),                        // field count past the file
      With<int32_t>(260, -1),
      With<int32_t>(264, 1000),                           // records the file does not hold
      With<int32_t>(264, -5),
      With<int32_t>(284 + 259, -11),                      // negative field size
      With<int32_t>(284 + 259, 70000),                    // record too large
      With<double>(268, 4.6),                             // a newer version
      std::vector<uint8_t>(good.begin(), good.begin() + 100),
      {},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Write(cases[i]);
    TSoloDatasetBase ds;
    int result = 0;
    // Each case must end in a result code, with no exception and no manager returned.
    EXPECT_EQ(Connect(db, "people", ds, &result), nullptr) << i;
    EXPECT_EQ(result, engine::kOpenFailed) << i;
  }
}

TEST_F(DamagedTable, RefusedVersionsNameBothVersions) {
  std::vector<uint8_t> old_layout(good.begin(), good.begin() + 200);
  // Shown with two decimals this reads 4.50, the same as the current version, and is refused all
  // the same. The number itself is compared, not its text.
  const double never_written = 4.495;  // read from the old layout's place
  std::memcpy(old_layout.data() + 40, &never_written, 8);
  const struct {
    std::vector<uint8_t> bytes;
    std::string version;
  } cases[] = {{With<double>(268, 4.6), "4.60"}, {old_layout, "4.50"}};
  for (const auto& c : cases) {
    Write(c.bytes);
    // Uses the manager directly, since a connect would give just a result code and not the
    // message.
    TSoloDataManager* m = engine::slGetDataManager("people", db.Handle());
    EXPECT_EQ(Error([&] { m->OpenFiles(false); }),
              "Error in TSoloDataManager.OpenTable - Invalid db engine version in file "
              "people.dat (version = " + c.version + ", internalCurrentVersion = 4.50) !");
    // The failed open may leave files open, so they are closed before the manager is given back.
    m->CloseFiles();
    engine::slReleaseDataManager(m);
  }
}

// The record count in the header decides where the table ends. The ten bytes after the third
// record are cut when the file may be written.
TEST_F(DamagedTable, LongerFileIsCutWhenWritable) {
  std::vector<uint8_t> longer = good;
  longer.resize(good.size() + 10, 0xAB);
  Write(longer);
  TSoloDatasetBase ds;
  TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  m->DisconnectDataset(&ds);
  EXPECT_EQ(FileBytes(dir / "people.dat"), good);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

class StoreCopies : public DirectoryDatabaseTest {
 protected:
  void SetUp() override {
    DirectoryDatabaseTest::SetUp();
    CreatePeople(db);
  }
};

TEST_F(StoreCopies, FailedSaveOfAMemoryTableRaises) {
  TSoloDatasetBase ds;
  ds.SetInMemory(true);
  TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  AppendPeople(m);
  // rmdir removes a directory only if it is empty, so both files have to go first. After that the
  // save has no place to create its files.
  for (const char* f : {"people.dat", "people.idx"}) base::DeleteFile(dir / f);
  rmdir(dir.Path().c_str());
  EXPECT_THROW(m->SaveTable(), base::Exception);
  base::CreateDir(dir.Path());
  // The records are still in memory after the failed save, so a second try writes all three.
  m->SaveTable();
  EXPECT_EQ(FileBytes(dir / "people.dat").size(), 818u + 3 * 47);
  m->DisconnectDataset(&ds);
}

// A read-only open must not create files. The record-id index is built in memory instead, and no
// ".idx" file appears, not even at the close.
TEST_F(StoreCopies, MissingIndexFileOfAReadOnlyTableStaysMissing) {
  base::DeleteFile(dir / "people.idx");
  TSoloDatasetBase ds;
  ds.SetReadOnly(true);
  TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->IndexFile(), nullptr);
  EXPECT_EQ(m->IndexCount(), 1);  // the record-id index, in memory
  m->DisconnectDataset(&ds);
  EXPECT_FALSE(base::FileExists(dir / "people.idx"));
}

}  // namespace
}  // namespace engine_test
