/*
 * Checks how database components, the managers behind them and sessions come into being and go
 * away. A component is given a name and a directory, the in-memory flag or a container file;
 * opening it yields a manager through Handle(), and components on the same store receive the same
 * manager. Tables and datasets attach to that manager, so the tests disconnect a dataset by hand
 * once they are done with it. Engine().DatabaseManagers then shows whether the last user has
 * released the store. Refusals are compared by message text, which makes the wording part of what
 * is tested.
 */
#include "engine/database/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/database/session.h"
#include "engine/tbl_exception.h"
#include "engine_fixture.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/container/solo_file_system.h"
#include "storage/tests/fake_container.h"

namespace engine_test {
namespace {

using engine::TSoloDatabase;
using engine::TSoloDatasetBase;

class Database : public EngineTest {};

TEST_F(Database, DirectoryDatabaseCreatesAndReopensTables) {
  TempDir dir;
  {
    TSoloDatabase db;
    db.SetDatabaseName(dir.Path());
    db.SetConnected(true);
    EXPECT_EQ(db.Directory(), dir.Path());
    EXPECT_TRUE(db.DatabaseExists());
    CreatePeople(db);
    TSoloDatasetBase ds;
    AppendPeople(Connect(db, "people", ds));
    db.Handle()->RemoveDataset(&ds);  // never added: nothing happens
    // The dataset was declared after db and is destroyed before it, so it is detached from the
    // manager while both still exist.
    engine::slGetDataManager("people", db.Handle())->DisconnectDataset(&ds);
    std::vector<std::string> tables;
    db.Handle()->GetTableNames(tables);
    EXPECT_EQ(tables, std::vector<std::string>{"people"});
  }
  // Leaving the block destroyed db, the last user of the manager, so the reopening below has to
  // read the table from the files in the directory.
  EXPECT_TRUE(engine::Engine().DatabaseManagers.empty());
  TSoloDatabase again;
  again.SetDatabaseName(dir.Path());
  again.Open();
  TSoloDatasetBase ds;
  engine::TSoloDataManager* m = Connect(again, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header().RecordCount, 3);
  m->DisconnectDataset(&ds);
}

TEST_F(Database, MissingDirectoryIsRefused) {
  TSoloDatabase db;
  db.SetDatabaseName("/nonexistent/tarvel/db");
  EXPECT_EQ(Error([&] { db.Open(); }),
            "TSoloDatabase.Open - Directory \"/nonexistent/tarvel/db\" doesn't exist.");
  EXPECT_FALSE(db.Connected());
}

TEST_F(Database, MemoryDatabaseKeepsItsTablesAcrossConnections) {
  {
    TSoloDatabase db;
    db.SetDatabaseName("memory");
    db.SetInMemory(true);
    db.Open();
    EXPECT_EQ(db.Handle()->StoreMode(), storage::fsmMemory);
    CreatePeople(db);
    TSoloDatasetBase ds;
    ds.SetInMemory(true);
    AppendPeople(Connect(db, "people", ds));
    engine::slGetDataManager("people", db.Handle())->DisconnectDataset(&ds);
  }
  TSoloDatabase db;
  // The first component is gone, which frees its name, yet the store behind it survives with its
  // three rows. The name is matched without regard to case, unlike the directory paths in
  // DirectoriesDifferingInCaseAreTwoDatabases.
  db.SetDatabaseName("MEMORY");
  db.SetInMemory(true);
  db.Open();
  TSoloDatasetBase ds;
  ds.SetInMemory(true);
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header().RecordCount, 3);
  m->DisconnectDataset(&ds);
}

TEST_F(Database, InMemoryTableOfADirectoryIsSavedBack) {
  TempDir dir;
  TSoloDatabase db;
  db.SetDatabaseName(dir.Path());
  db.Open();
  CreatePeople(db);
  TSoloDatasetBase ds;
  // The database is a directory on disk and just this dataset asks for memory, so its manager
  // works on a copy; the file changes at SaveTable, not at FlushBuffers.
  ds.SetInMemory(true);
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  AppendPeople(m);
  m->FlushBuffers();
  EXPECT_EQ(FileBytes(dir / "people.dat").size(), 818u);  // only the memory copy changed
  m->SaveTable();
  // The empty table takes 818 bytes and a record 47, so three appended rows give 818 + 141 = 959.
  EXPECT_EQ(FileBytes(dir / "people.dat").size(), 818u + 3 * 47);
  m->DisconnectDataset(&ds);
}

TEST_F(Database, TwoComponentsOnOneStoreShareOneManager) {
  TempDir dir;
  TSoloDatabase a, b;
  a.SetDatabaseName(dir.Path());
  // The same directory spelled differently: the paths have to be brought to one form before a
  // manager is looked up, or two managers would work on the same files.
  b.SetDatabaseName(dir.Path() + "/./");
  a.Open();
  b.Open();
  EXPECT_EQ(a.Handle(), b.Handle());
  EXPECT_EQ(engine::Engine().DatabaseManagers.size(), 1u);
  // b still uses the shared manager, so it outlives this Close; the second one removes it.
  a.Close();
  EXPECT_EQ(engine::Engine().DatabaseManagers.size(), 1u);
  b.Close();
  EXPECT_TRUE(engine::Engine().DatabaseManagers.empty());
}

TEST_F(Database, DirectoriesDifferingInCaseAreTwoDatabases) {
  TempDir dir;
  base::CreateDir(dir / "Album");
  base::CreateDir(dir / "album");
  TSoloDatabase a, b;
  a.SetDatabaseName(dir / "Album");
  b.SetDatabaseName(dir / "album");
  a.Open();
  b.Open();
  EXPECT_NE(a.Handle(), b.Handle());
}

TEST_F(Database, PropertiesGuardedWhileConnected) {
  TSoloDatabase db;
  db.SetName("Db1");
  db.SetDatabaseName("memory");
  db.SetInMemory(true);
  db.Open();
  EXPECT_EQ(Error([&] { db.SetDatabaseName("other"); }),
            "Db1: Cannot perform this operation on an open database - Native error: 01080");
  // Just the prefix is compared: a component with a name puts it before the message, while
  // nameless below has none to show.
  EXPECT_EQ(Error([&] { db.SetInMemory(false); }).substr(0, 4), "Db1:");
  TSoloDatabase nameless;
  EXPECT_EQ(Error([&] { nameless.Open(); }), "Database name missing - Native error: 01081");
  TSoloDatabase twin;
  // The setter itself raises the clash, without waiting for an open, and ignores case: db still
  // holds "memory".
  EXPECT_EQ(Error([&] { twin.SetDatabaseName("MEMORY"); }),
            "Duplicate database name 'MEMORY' - Native error: 01082");
  db.SetDatabaseFileName("/tmp/x.alb");  // a new file name disconnects
  EXPECT_FALSE(db.Connected());
}

TEST_F(Database, SingleFileDatabaseThatCannotBeMade) {
  TempDir dir;
  // A factory that yields no container makes creation fail even where the directory exists, which
  // sets this failure apart from the missing directory tested last.
  engine::Engine().PFSManager().SetContainerFactory(
      [](const storage::TContainerRequest&) { return nullptr; });
  TSoloDatabase db;
  db.SetDatabaseName("album");
  EXPECT_EQ(Error([&] { db.CreateDatabase(); }), "DatabaseFileName property is blank.");
  db.SetDatabaseFileName(dir / "a.alb");
  EXPECT_FALSE(db.DatabaseExists());
  EXPECT_FALSE(db.Encrypted());  // no such file
  db.SetReadOnly(true);
  EXPECT_EQ(Error([&] { db.Open(); }),
            "TSoloDatabase.Open - Database file \"" + (dir / "a.alb") + "\" does not exist.");
  EXPECT_FALSE(base::FileExists(dir / "a.alb"));  // a read-only open creates nothing
  // With ReadOnly off, Open on a missing file goes on to create it, so the error now comes from
  // the manager's CreateDatabase instead of from Open.
  db.SetReadOnly(false);
  EXPECT_EQ(Error([&] { db.Open(); }),
            "TSoloDatabaseManager.CreateDatabase - Cannot create database file \"" +
                (dir / "a.alb") + "\"");
  EXPECT_FALSE(db.Connected());
  db.SetDatabaseFileName(dir / "no/a.alb");
  EXPECT_EQ(Error([&] { db.CreateDatabase(); }),
            "TSoloDatabaseManager.CreateDatabase - Cannot create database file \"" +
                (dir / "no/a.alb") + "\" as the directory \"" + (dir / "no") +
                "\" does not exist");
  // A failed open or creation must not leave a manager registered, or a later open could pick up
  // one that has no container.
  EXPECT_TRUE(engine::Engine().DatabaseManagers.empty());
}

using storage_test::FakeContainer;

TEST_F(Database, SecondComponentWithAWrongPasswordIsRefused) {
  TempDir dir;
  engine::Engine().PFSManager().SetContainerFactory(FakeContainer::Make);
  const std::string file = dir / "a.alb";
  TSoloDatabase first, second;
  // Both components point at one file but need different database names, since a duplicate name is
  // refused.
  for (TSoloDatabase* db : {&first, &second}) db->SetDatabaseFileName(file);
  first.SetDatabaseName("one");
  second.SetDatabaseName("two");
  first.SetPassword("secret");
  first.Open();  // creates the container under the password
  ASSERT_TRUE(first.Connected());
  EXPECT_TRUE(first.Encrypted());
  second.SetPassword("guess");
  // The file is already open through first, yet the password is still checked before second may
  // share its manager. After the refusal second can be given the right password and opened without
  // further cleaning up.
  EXPECT_EQ(Error([&] { second.Open(); }),
            "TSoloDatabase.Open - Invalid password or corrupted database file.");
  EXPECT_FALSE(second.Connected());
  second.SetPassword("secret");
  second.Open();
  EXPECT_EQ(first.Handle(), second.Handle());
  CreatePeople(first);
  EXPECT_TRUE(first.Handle()->FileExists("people.dat", 0));
  for (const char* f : {"people.dat", "people.idx"}) first.Handle()->DeleteFile(f, 0);
}

TEST_F(Database, ReadOnlyContainerFileConnectsReadOnly) {
  TempDir dir;
  engine::Engine().PFSManager().SetContainerFactory(FakeContainer::Make);
  const std::string file = dir / "a.alb";
  // The file must exist beforehand, or Open would try to create it. SetReadOnly is not called: the
  // mode 0444 set below is what turns the property on, in the component and in its manager.
  std::ofstream(file, std::ios::binary).write("SOLO", 4);
  chmod(file.c_str(), 0444);
  TSoloDatabase db;
  db.SetDatabaseName("ro");
  db.SetDatabaseFileName(file);
  db.Open();
  EXPECT_TRUE(db.ReadOnly());
  EXPECT_TRUE(db.Handle()->ReadOnly());
}

TEST_F(Database, EncryptedOfADisconnectedComponentReadsTheContainerHeader) {
  TempDir dir;
  for (const std::string password : {"", "secret"}) {
    const std::string file = dir / ("c" + std::to_string(password.size()) + ".alb");
    { storage::TSoloFileSystem make(file, storage::omCreate, {.password = password}); }
    TSoloDatabase db;
    db.SetDatabaseFileName(file);
    EXPECT_EQ(db.Encrypted(), !password.empty());
    EXPECT_TRUE(db.DatabaseExists());
  }
}

TEST_F(Database, DefaultSessionAndSessionNames) {
  engine::TSoloSession* def = engine::Engine().DefaultSession;
  EXPECT_EQ(def->SessionName(), "Default");
  EXPECT_TRUE(def->IsDefault());
  TSoloDatabase db;
  EXPECT_EQ(db.Session(), def);
  EXPECT_EQ(db.SessionName(), "Default");
  engine::TSoloSession other("Other");
  // FindSession ignores case; GetSession is the lookup that raises on an unknown name.
  EXPECT_EQ(engine::Engine().Sessions.FindSession("other"), &other);
  EXPECT_EQ(Error([&] { engine::Engine().Sessions.GetSession("x"); }),
            "Invalid session name 'x' - Native error: 01072");
  engine::TSoloSession unnamed;
  EXPECT_EQ(Error([&] { unnamed.SetActive(true); }), "Session name missing - Native error: 01076");
  EXPECT_EQ(Error([&] { unnamed.SetSessionName("DEFAULT"); }),
            "Duplicate session name 'DEFAULT' - Native error: 01075");
  // Locks are counted, and taking one activates the session, with the default session started
  // before it. Releasing both does not deactivate it, so the rename at the end is still refused.
  other.LockSession();
  other.LockSession();
  EXPECT_EQ(other.LockCount(), 2);
  EXPECT_TRUE(other.Active());
  EXPECT_TRUE(def->Active());  // started first
  other.UnlockSession();
  other.UnlockSession();
  EXPECT_EQ(Error([&] { other.SetSessionName("x"); }),
            "Cannot perform this operation on an active session - Native error: 01073");
}

TEST_F(Database, StoppingASessionFreesItsTemporaryDatabases) {
  TempDir dir;
  engine::TSoloSession s("S");
  engine::TSoloDatabase* temp = s.OpenDatabase(dir.Path(), "");
  ASSERT_TRUE(temp->Temporary());
  EXPECT_TRUE(temp->Connected());
  EXPECT_EQ(s.Databases().size(), 1u);
  // The session owns temp and destroys it here, so the pointer must not be used after this line.
  s.SetActive(false);
  EXPECT_TRUE(s.Databases().empty());
  EXPECT_TRUE(engine::Engine().DatabaseManagers.empty());
}

}  // namespace
}  // namespace engine_test
