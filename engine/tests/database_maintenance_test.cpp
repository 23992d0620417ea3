// Compaction, repair, a new password and the self-contained program file of
// an album container, through the database component.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "album_tables.h"
#include "engine/database/database.h"
#include "engine/dataset/solo_table.h"
#include "engine/engine_state.h"
#include "engine/table_manager/table_password.h"
#include "engine_fixture.h"
#include "stored_damage.h"
#include "storage/container/huge_file.h"
#include "storage/container/solo_file_system.h"
#include "storage/files/solo_plain_file_system.h"

namespace engine_test {
namespace {

using engine::TSlProgressProcess;
using engine::TSoloDatabase;
using engine::TSoloTable;
using TContents = std::map<std::string, std::string>;  // file name -> picture

const char kInvalidOpen[] = "TSoloDatabase.Open - Invalid password or corrupted database file.";

// Seeding with i + 1 makes the bytes a pure function of the index, so tests recompute the expected
// picture instead of storing it. At 9000 bytes a picture spans more than two 4096-byte pages,
// which the damaged-page test relies on.
std::string Picture(int i) {
  std::mt19937 gen(static_cast<unsigned>(i + 1));
  std::string s(9000, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// FILENAME is the key under which Contents later files the picture, so tests pass distinct names;
// a repeated name would overwrite its predecessor in that map.
void AddPicture(TSoloTable& t, const std::string& name, const std::string& picture) {
  t.Append();
  t.SetFieldValues("FILENAME", name);
  t.SetFieldValues("CATEGORY", "Trips");
  t.SetFieldValues("PICTURE", picture);
  t.SetFieldValues("THUMB", "t");
  t.Post();
}

std::string Name(int i) { return "pic" + std::to_string(i) + ".jpg"; }

std::string DiskBytes(const std::string& path) {
  const std::vector<uint8_t> b = FileBytes(path);
  return std::string(b.begin(), b.end());
}

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before a database component opens it.
void WriteDisk(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The length test has to come first: the sizes are unsigned, so with a longer tail the subtraction
// would wrap and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The album component "album" on album.alb in a fresh folder, disconnected.
class DatabaseMaintenance : public EngineTest {
 protected:
  void SetUp() override {
    // The container factory must be in place before a test opens the database; the database itself
    // is only configured here, not opened.
    engine::Engine().PFSManager().SetContainerFactory(storage::SoloContainerFactory());
    db = std::make_unique<TSoloDatabase>();
    db->SetDatabaseName("album");
    db->SetDatabaseFileName(file);
  }
  void TearDown() override {
    // The password callback captures locals of the test by reference, so it is unhooked first.
    // Tables then go before the database they are bound to, and the base fixture is torn down
    // last.
    engine::SetAskTablePassword(nullptr);
    tables.clear();
    db.reset();
    EngineTest::TearDown();
  }

  TSoloTable& Table(void (*define)(TSoloTable&), const std::string& database = "album") {
    // The table is heap-allocated, so the returned reference survives growth of the vector. It
    // becomes dangling at tables.clear(), after which a test must call Table again.
    tables.push_back(std::make_unique<TSoloTable>());
    TSoloTable& t = *tables.back();
    t.SetDatabaseName(database);
    define(t);
    return t;
  }

  // n pictures and one category; the component is left disconnected.
  void MakeAlbum(int n, const std::string& password = "",
                 const std::string& table_password = "") {
    // The password is set before Open because this first Open also creates the file, which then
    // carries that password.
    db->SetPassword(password);
    db->Open();
    TSoloTable& pictures = Table(DefinePictures);
    // An empty table password means an unencrypted table. Both properties must be set before
    // CreateTable, which lays down the table.
    pictures.SetEncrypted(!table_password.empty());
    pictures.SetPassword(table_password);
    pictures.CreateTable();
    pictures.Open();
    for (int i = 0; i < n; ++i) AddPicture(pictures, Name(i), Picture(i));
    TSoloTable& category = Table(DefineCategory);
    category.CreateTable();
    category.Open();
    category.Append();
    category.SetFieldValues("CATEGORY", "Trips");
    category.Post();
    // Closing here leaves a finished file, so a test can read its bytes, measure it or hand it to
    // another component right away.
    db->Close();
    tables.clear();
  }

  // The pictures as a fresh component reads them (CATEGORY must hold its
  // one record too).
  TContents Contents(const std::string& password, const std::string& path = "",
                     bool read_only = false, const std::string& table_password = "") {
    // A separate component with its own name and password reads the file, so the result reflects
    // what is stored and not the state held by db.
    TSoloDatabase reader;
    reader.SetDatabaseName("reader");
    reader.SetDatabaseFileName(path.empty() ? file : path);
    reader.SetPassword(password);
    reader.SetReadOnly(read_only);
    reader.Open();
    TContents out;
    {
      // The inner scope destroys both tables before the reader they are bound to.
      TSoloTable pictures, category;
      DefinePictures(pictures);
      DefineCategory(category);
      pictures.SetDatabaseName("reader");
      category.SetDatabaseName("reader");
      pictures.SetPassword(table_password);
      pictures.Open();
      // A null PICTURE is stored as an empty string. Generated pictures have 9000 bytes, so an
      // empty entry can only mean a lost one.
      for (pictures.First(); !pictures.Eof(); pictures.Next())
        out[pictures.FieldValues("FILENAME").AsString()] =
            pictures.FieldValues("PICTURE").IsNull() ? ""
                                                     : pictures.FieldValues("PICTURE").AsString();
      category.Open();
      EXPECT_EQ(category.RecordCount(), 1);
    }
    return out;
  }

  // Counterpart of MakeAlbum(n) for comparison with Contents. Both are maps, so the order of
  // records in the table does not matter.
  static TContents Pictures(int n) {
    TContents c;
    for (int i = 0; i < n; ++i) c[Name(i)] = Picture(i);
    return c;
  }

  // Tries the password on a second component, which leaves the password and connection of db
  // untouched.
  std::string OpenError(const std::string& password) {
    TSoloDatabase other;
    other.SetDatabaseName("other");
    other.SetDatabaseFileName(file);
    other.SetPassword(password);
    return Error([&] { other.Open(); });
  }

  // Opens and closes db itself, so call it with db disconnected and holding the right password.
  // The names are sorted so that expectations need not depend on directory order.
  std::vector<std::string> TableNames() {
    db->Open();
    std::vector<std::string> names;
    TSoloTable t;
    t.SetDatabaseName("album");
    t.GetTableNames(names);
    db->Close();
    std::sort(names.begin(), names.end());
    return names;
  }

  // Reports of one process kind; false when another kind was reported.
  void RecordProgress(TSlProgressProcess expected, bool cancel = false) {
    // The handler stays on db until replaced and appends to percents without clearing it; a test
    // that measures several runs must clear the vector between them. With cancel set, the very
    // first report already asks for the stop.
    db->OnProgress = [this, expected, cancel](void* sender, double percent,
                                              TSlProgressProcess process, bool& c) {
      EXPECT_EQ(sender, db.get());
      EXPECT_EQ(process, expected);
      percents.push_back(percent);
      if (cancel) c = true;
    };
  }
  void ExpectProgressFrom0To100() {
    // The assertion leaves this helper before front() and back() touch an empty vector.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Repeated values are accepted, steps back are not: 0, 50, 50, 100 passes and 0, 60, 50, 100
    // fails.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  }

  // Declared first because the initializer of file uses it, and because members die in reverse
  // order: the folder outlives the database and tables.
  TempDir dir;
  const std::string file = dir / "album.alb";
  std::unique_ptr<TSoloDatabase> db;
  std::vector<std::unique_ptr<TSoloTable>> tables;
  std::vector<double> percents;
};

TEST_F(DatabaseMaintenance, ChangeEncryptionRekeysTheAlbumStepByStep) {
  MakeAlbum(3);
  struct Step {
    std::string password;
    // Whether db is open when ChangeEncryption is called; the call must leave it in the same
    // state.
    bool connected;
  };
  // The steps chain, each starting from the password the last one left: none to p1, p1 to p2, p2
  // to none, none to p3. This covers encrypting, rekeying and decrypting, with the database both
  // closed and open.
  for (const Step& s : {Step{"p1", false}, Step{"p2", true}, Step{"", false}, Step{"p3", true}}) {
    SCOPED_TRACE("to \"" + s.password + "\"");
    // Read before the change, since ChangeEncryption replaces the property. In the first step it
    // is empty, so the check below proves that no password no longer opens the album.
    const std::string old = db->Password();
    if (s.connected) db->Open();
    percents.clear();
    RecordProgress(TSlProgressProcess::ppChangeEncryption);
    EXPECT_TRUE(db->ChangeEncryption(s.password));
    EXPECT_EQ(db->Connected(), s.connected);
    EXPECT_EQ(db->Password(), s.password);
    ExpectProgressFrom0To100();
    db->Close();
    EXPECT_EQ(db->Encrypted(), !s.password.empty());
    EXPECT_EQ(Contents(s.password), Pictures(3));
    // After the step to no password nothing is asserted about the old one.
    if (!s.password.empty()) {
      EXPECT_EQ(OpenError(old), kInvalidOpen);
    }
  }
}

// The editor may hold a password for an album that has none.
TEST_F(DatabaseMaintenance, ChangeEncryptionOfAPlainAlbumToNoPasswordSucceeds) {
  MakeAlbum(1);
  // Component and file now disagree: the file is plain. The call must succeed anyway and also
  // reset the property to empty.
  db->SetPassword("stray");
  EXPECT_TRUE(db->ChangeEncryption(""));
  EXPECT_EQ(db->Password(), "");
  EXPECT_FALSE(db->Encrypted());
  EXPECT_EQ(Contents(""), Pictures(1));
}

TEST_F(DatabaseMaintenance, ChangeEncryptionShortCutsAndRefuses) {
  MakeAlbum(1, "pw");
  const std::string bytes = DiskBytes(file);
  RecordProgress(TSlProgressProcess::ppChangeEncryption);
  EXPECT_TRUE(db->ChangeEncryption("pw"));
  // An unchanged password is a shortcut: no progress report and, as the byte comparison shows, no
  // rewrite of the file.
  EXPECT_TRUE(percents.empty());
  EXPECT_EQ(DiskBytes(file), bytes);

  db->SetPassword("nope");
  EXPECT_EQ(Error([&] { db->ChangeEncryption("new"); }),
            "TSoloDatabase.ChangeEncryption - Invalid password.");
  EXPECT_FALSE(db->Connected());
  // A refused change keeps the property as the caller set it, even though it is wrong, and the
  // file still opens with its real password.
  EXPECT_EQ(db->Password(), "nope");
  EXPECT_EQ(Contents("pw"), Pictures(1));

  // Another component's open table would lose its files under a rewrite.
  TSoloDatabase second;
  second.SetDatabaseName("second");
  second.SetDatabaseFileName(file);
  second.SetPassword("pw");
  second.Open();
  TSoloTable& open_table = Table(DefinePictures, "second");
  open_table.Open();
  db->SetPassword("pw");
  EXPECT_EQ(Error([&] { db->ChangeEncryption("new"); }),
            "TSoloDatabase.ChangeEncryption - Some datasets are connected.");
  EXPECT_EQ(db->Password(), "pw");
  // Reading the BLOB through the table that was open during the refusal shows that its files were
  // left alone.
  EXPECT_EQ(open_table.FieldValues("PICTURE").AsString(), Picture(0));
  // The table is bound to the local component second, which dies at the end of the test, before
  // TearDown would clear the vector.
  tables.clear();
  second.Close();

  TSoloDatabase blank;
  blank.SetDatabaseName("blank");
  EXPECT_EQ(Error([&] { blank.ChangeEncryption("x"); }),
            "TSoloDatabase.ChangeEncryption - DatabaseFileName property is blank.");
}

// Deleted pictures leave free blocks inside the table's BLOB file, which
// later pictures reuse; a dropped table leaves free container pages, which
// the compaction gives back.
TEST_F(DatabaseMaintenance, CompactionShrinksTheAlbumAndKeepsEveryRecord) {
  MakeAlbum(12, "pw");
  TContents kept;
  db->Open();
  TSoloTable& dropped = Table(DefinePictures);
  // Overrides the name given by DefinePictures, so the same structure is created under a second
  // name.
  dropped.SetTableName("OLDPICS");
  dropped.CreateTable();
  dropped.Open();
  // Seeds 20 to 31 differ from the 0 to 11 used for the album, so data mixed up between the two
  // tables would show in the final comparison.
  for (int i = 0; i < 12; ++i) AddPicture(dropped, Name(i), Picture(i + 20));
  dropped.Close();
  dropped.DeleteTable();
  TSoloTable& pictures = Table(DefinePictures);
  pictures.Open();
  // The header has no step on purpose: Delete moves the cursor to the following record, so calling
  // Next there as well would skip one. Kept records advance explicitly.
  for (pictures.First(); !pictures.Eof();) {
    const std::string name = pictures.FieldValues("FILENAME").AsString();
    if (name == Name(3) || name == Name(7) || name == Name(10)) {
      kept[name] = pictures.FieldValues("PICTURE").AsString();
      pictures.Next();
    } else {
      pictures.Delete();
    }
  }
  db->Close();
  // Measured after Close, so that pending writes are included in the size.
  const auto before = std::filesystem::file_size(file);
  RecordProgress(TSlProgressProcess::ppCompact);
  // A non-empty start value proves that the call resets the log instead of appending to it.
  std::string log = "old";
  EXPECT_TRUE(db->CompactDatabase(log));
  EXPECT_EQ(log, "");
  ExpectProgressFrom0To100();
  EXPECT_FALSE(db->Connected());
  // The file must fall below 60 percent. Of 24 pictures written, 216,000 bytes, three remain,
  // 27,000 bytes, which leaves room for the fixed overhead of the container.
  EXPECT_LT(std::filesystem::file_size(file), before * 3 / 5);
  EXPECT_EQ(Contents("pw"), kept);
  EXPECT_FALSE(base::FileExists(file + "_new"));
  EXPECT_FALSE(base::FileExists(file + "0"));
}

TEST_F(DatabaseMaintenance, CompactionRaisesInItsCases) {
  MakeAlbum(1, "pw");
  TSoloDatabase second;
  second.SetDatabaseName("second");
  second.SetDatabaseFileName(file);
  second.SetPassword("pw");
  TSoloDatabase blank;
  blank.SetDatabaseName("blank");
  // This prefix ends in a space and the "connected" message adds another. The two spaces are part
  // of the exact text the component raises.
  const std::string head = "TSoloDatabase.CompactDatabase - ";
  struct Case {
    const char* what;
    // Run just before the call, to bring the components into the state that must be refused.
    std::function<void()> arrange;
    TSoloDatabase* on;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"blank", [] {}, &blank, head + "DatabaseFileName property is blank."},
      {"connected", [&] { db->Open(); }, db.get(), head + " Database is connected."},
      {"datasets",
       [&] {
         second.Open();
         Table(DefinePictures, "second").Open();
       },
       db.get(), head + "Some datasets are connected."},
      {"password", [&] { db->SetPassword("bad"); }, db.get(), head + "Invalid password."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    std::string log;
    EXPECT_EQ(Error([&] { c.on->CompactDatabase(log); }), c.message);
    // Undoes whatever arrange did so that the cases stay independent. Tables go before the
    // database they belong to, and the right password is put back for the next case.
    tables.clear();
    second.Close();
    db->Close();
    db->SetPassword("pw");
  }
  EXPECT_EQ(Contents("pw"), Pictures(1));
}

TEST_F(DatabaseMaintenance, CancelThroughProgressRestoresTheOriginalFile) {
  MakeAlbum(3);
  const std::string bytes = DiskBytes(file);
  struct Case {
    const char* what;
    TSlProgressProcess process;
    // Wraps the operation so that compaction and repair share one loop; the bool is the
    // operation's own result, false on cancel.
    std::function<bool(std::string&)> run;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"compact", TSlProgressProcess::ppCompact,
       [&](std::string& log) { return db->CompactDatabase(log); },
       "\r\nCompactDatabase cancelled. Original database file restored."},
      {"repair", TSlProgressProcess::ppRepair,
       [&](std::string& log) { return db->RepairDatabase(log, false); },
       "\r\nRepairDatabase cancelled. Original database file restored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordProgress(c.process, true);
    std::string log;
    EXPECT_FALSE(c.run(log));
    // Just the closing line is checked, because the log may hold other text before it.
    EXPECT_TRUE(EndsWith(log, c.line)) << log;
    EXPECT_FALSE(db->Connected());
    // Cancelling restores the file byte for byte, so the repair case starts from the same album as
    // the compaction case.
    EXPECT_EQ(DiskBytes(file), bytes);
    EXPECT_FALSE(base::FileExists(file + "_new"));
  }
  db->OnProgress = nullptr;
  EXPECT_EQ(Contents(""), Pictures(3));
}

// The second picture's record loses its required file name.
TEST_F(DatabaseMaintenance, RepairReportsATableThatLostRecords) {
  for (bool delete_bad : {false, true}) {
    SCOPED_TRACE(delete_bad ? "delete bad tables" : "keep bad tables");
    // The second round needs an undamaged album. In the first round there is no file yet, and
    // remove then merely returns false.
    std::filesystem::remove(file);
    MakeAlbum(4);
    db->Open();
    TSoloTable& pictures = Table(DefinePictures);
    pictures.Open();
    // Taken by value while the table is open, so it remains usable after Close.
    const engine::TRecordLayout layout = pictures.DMHandle()->Layout();
    pictures.Close();
    // Record and field indexes count from zero: record 1 is pic1.jpg and appears in the log as
    // "#2".
    SetStoredNullFlag(file, "PICTURES.dat", layout, 1, 0);  // FILENAME null
    db->Close();
    tables.clear();

    std::string log;
    EXPECT_FALSE(db->RepairDatabase(log, delete_bad));
    EXPECT_EQ(log, std::string("Table \"PICTURES\" repaired with errors. Error log:\r\n") +
                       "Error in TSoloTable.RepairTable - error while saving data. Invalid "
                       "record #2\r\n" +
                       "Errors occured while repairing table. Original table is copied as "
                       "\"PICTURES_backup\"\r\n" +
                       (delete_bad ? "Table deleted.\r\n" : ""));
    EXPECT_FALSE(db->Connected());
    // The backup survives in both modes; the flag decides only whether the repaired, incomplete
    // table stays beside it.
    if (delete_bad) {
      EXPECT_EQ(TableNames(), (std::vector<std::string>{"CATEGORY", "PICTURES_backup"}));
    } else {
      EXPECT_EQ(TableNames(),
                (std::vector<std::string>{"CATEGORY", "PICTURES", "PICTURES_backup"}));
      TContents left = Pictures(4);
      left.erase(Name(1));
      EXPECT_EQ(Contents(""), left);
    }
  }
}

TEST_F(DatabaseMaintenance, RepairOfAnIntactAlbumKeepsEverythingAndRemovesTheBackups) {
  MakeAlbum(3, "pw");
  RecordProgress(TSlProgressProcess::ppRepair);
  std::string log = "old";
  // Deleting bad tables is switched on, yet nothing may go, since no table is bad.
  EXPECT_TRUE(db->RepairDatabase(log, true));
  EXPECT_EQ(log, "");
  ExpectProgressFrom0To100();
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"CATEGORY", "PICTURES"}));
  EXPECT_EQ(Contents("pw"), Pictures(3));
  // The comma runs Open first, so the repair meets a connected database. It stays connected after
  // the error, hence the Close that follows.
  EXPECT_EQ(Error([&] { db->Open(), db->RepairDatabase(log, false); }),
            "TSoloDatabase.RepairDatabase -  Database is connected.");
  db->Close();
  db->SetPassword("bad");
  EXPECT_EQ(Error([&] { db->RepairDatabase(log, false); }),
            "TSoloDatabase.RepairDatabase - Invalid password.");
}

// One flipped byte in the second data page of PICTURES.bdf. Kept, the page
// is zero-filled and logged, and the record whose BLOB lay there keeps its
// other fields; with bad tables deleted, the BLOB file is dropped, so the
// table no longer opens and goes.
TEST_F(DatabaseMaintenance, RepairSalvagesAroundADamagedPageOrDropsTheTable) {
  MakeAlbum(4);
  db->Open();
  // The page map can be read only while the database is open, because the handle belongs to the
  // opened container.
  auto* solo = dynamic_cast<storage::TSoloPlainFileSystem*>(
      engine::Engine().PFSManager().FindPFSHandle(file, storage::fsmContainer, false));
  ASSERT_NE(solo, nullptr);
  storage::TSoloFileSystem& fs = solo->Container();
  const storage::FileRec rec = fs.Directory().Item(fs.Directory().FindItem("PICTURES.bdf"));
  // Index 1 is the second page of the BLOB file. It falls within the first picture's 9000 bytes,
  // which is why the log below names record #1.
  const int32_t page = fs.FileMaps().GetMaps(rec)->data_pages.at(1);
  db->Close();
  std::string damaged = DiskBytes(file);
  // Pages are 4096 bytes apart after the part header, so page 5 would give kPartHeaderSize + 20480
  // + 39. The product is widened to 64 bits before multiplying, and at() throws if the offset lies
  // outside the file.
  damaged.at(size_t(storage::kPartHeaderSize + int64_t(page) * 4096 + 32 + 7)) ^= 0x40;

  // Repair changes the file, so the damaged image is kept in memory and written again before the
  // second run. Both modes thus face the same damage.
  WriteDisk(file, damaged);
  std::string log;
  EXPECT_FALSE(db->RepairDatabase(log, true));
  EXPECT_EQ(log, std::string("File \"\\PICTURES.bdf\" deleted. \r\n") +
                     "Table \"PICTURES\" repaired with errors. Error log:\r\n" +
                     "Error in TSoloDataset.RepairTable - can not open table:PICTURES\r\n" +
                     "Table deleted.\r\n");
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"CATEGORY"}));

  // The lost picture is reported and its table's backup kept.
  WriteDisk(file, damaged);
  EXPECT_FALSE(db->RepairDatabase(log, false));
  EXPECT_EQ(log, std::string("File \"\\PICTURES.bdf\" has unreadable pages. \r\n") +
                     "Table \"PICTURES\" repaired with errors. Error log:\r\n" +
                     "Error in TSoloTable.RepairTable - field PICTURE of record #1 could not be "
                     "copied\r\n" +
                     "Errors occured while repairing table. Original table is copied as "
                     "\"PICTURES_backup\"\r\n");
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"CATEGORY", "PICTURES", "PICTURES_backup"}));
  const TContents after = Contents("");
  // The damaged record must still be present under its file name; without this check at() below
  // could throw.
  ASSERT_EQ(after.size(), 4u);
  int lost = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string& picture = after.at(Name(i));
    if (picture.empty())
      ++lost;
    else
      EXPECT_EQ(picture, Picture(i)) << Name(i);
  }
  EXPECT_EQ(lost, 1);
}

TEST_F(DatabaseMaintenance, RepairAsksForTheTablePasswordUntilItOpensTheTable) {
  MakeAlbum(2, "", "tp");
  std::vector<std::string> answers, titles;
  // An answer goes into the data manager and true asks for another try; with no answers left,
  // false cancels the repair.
  engine::SetAskTablePassword([&](engine::TSoloDataManager& m, const std::string& title) {
    titles.push_back(title);
    if (answers.empty()) return false;
    m.SetPassword(answers.front());
    answers.erase(answers.begin());
    return true;
  });
  // The first answer fails and the second opens the table, giving two prompts for PICTURES.
  // CATEGORY has no password and causes none.
  answers = {"wrong", "tp"};
  std::string log;
  EXPECT_TRUE(db->RepairDatabase(log, false));
  EXPECT_EQ(log, "");
  EXPECT_EQ(titles, (std::vector<std::string>{"\"PICTURES\"", "\"PICTURES\""}));
  EXPECT_EQ(Contents("", "", false, "tp"), Pictures(2));

  // The earlier run used up both answers, so the first prompt now returns false and the repair
  // stops after one title.
  titles.clear();
  EXPECT_FALSE(db->RepairDatabase(log, false));
  EXPECT_EQ(titles, (std::vector<std::string>{"\"PICTURES\""}));
  EXPECT_TRUE(EndsWith(
      log, "\r\nRepairDatabase cancelled. Tables not yet repaired are left as they were."))
      << log;
  EXPECT_EQ(Contents("", "", false, "tp"), Pictures(2));
}

TEST_F(DatabaseMaintenance, MakeSFXJoinsStubAndAlbumThatOpensReadOnly) {
  // The size is no multiple of 4096, so the album inside the joined file starts at an offset that
  // is not page-aligned.
  MakeAlbum(2, "pw");
  std::string stub(5000, '\0');
  std::mt19937 gen(7);
  for (char& c : stub) c = static_cast<char>(gen());
  // The replacement has the same length, so the stub keeps its size. A reader that took the first
  // signature it met would start at offset 100 and fail to open the album.
  stub.replace(100, 8, "SOLOPART");  // a decoy signature inside the program
  const std::string stub_file = dir / "temp.exe", out = dir / "show.exe";
  WriteDisk(stub_file, stub);
  db->Open();
  TSoloTable& pictures = Table(DefinePictures);
  pictures.Open();
  AddPicture(pictures, Name(2), Picture(2));  // still queued
  // Called while the album is open with a posted record still waiting. Reading three pictures from
  // the joined file proves that the record was written before the copy.
  db->MakeSFX(stub_file, out);
  EXPECT_TRUE(db->Connected());
  // The stub must come first and unaltered, decoy included, with the album behind it.
  EXPECT_EQ(DiskBytes(out).substr(0, stub.size()), stub);
  db->Close();
  EXPECT_EQ(Contents("pw", out, true), Pictures(3));

  // Both stub errors are raised although db is closed by now. The second message ends with the
  // path as it was passed in.
  EXPECT_EQ(Error([&] { db->MakeSFX("", out); }), "MakeSFX - SFXStub file name is blank");
  const std::string missing = dir / "none.exe";
  EXPECT_EQ(Error([&] { db->MakeSFX(missing, out); }), "MakeSFX - Cannot open file " + missing);
}

}  // namespace
}  // namespace engine_test
