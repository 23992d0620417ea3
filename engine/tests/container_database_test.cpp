// Databases in a single container file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine_fixture.h"
#include "storage/files/pfs_manager.h"

namespace engine_test {
namespace {

using engine::TSoloDatabase;
using engine::TSoloDatasetBase;

// Components opened on one container file, with the name and password chosen by each test.
class ContainerDatabase : public EngineTest {
 protected:
  TempDir dir;
  // Built from dir, which therefore has to be declared before it.
  std::string file = dir / "album.alb";

  // Name, file and password are set before Open. Several components may pass different names for
  // the same file.
  void Open(TSoloDatabase& db, const std::string& name, const std::string& password) {
    db.SetDatabaseName(name);
    db.SetDatabaseFileName(file);
    db.SetPassword(password);
    db.Open();
  }
};

TEST_F(ContainerDatabase, TablesAreCreatedAndReopened) {
  {
    TSoloDatabase db;
    Open(db, "album", "");  // a missing file is created
    ASSERT_TRUE(db.Connected());
    EXPECT_TRUE(base::FileExists(file));
    EXPECT_FALSE(db.Encrypted());
    CreatePeople(db);
    TSoloDatasetBase ds;
    engine::TSoloDataManager* m = Connect(db, "people", ds);
    ASSERT_NE(m, nullptr);
    AppendPeople(m);
    m->DisconnectDataset(&ds);
    std::vector<std::string> tables;
    db.Handle()->GetTableNames(tables);
    // Just the user's table is listed, although the container holds its files as well.
    EXPECT_EQ(tables, std::vector<std::string>{"people"});
  }
  EXPECT_TRUE(engine::Engine().PFSManager().Handles().empty());  // the container is closed
  TSoloDatabase db;
  Open(db, "album", "");
  TSoloDatasetBase ds;
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header().RecordCount, 3);
  std::vector<uint8_t> rec(static_cast<size_t>(m->RecordSize()));
  m->ReadRecord(1, rec.data());
  EXPECT_STREQ(reinterpret_cast<char*>(rec.data()), "Alice");
  m->DisconnectDataset(&ds);
}

// The password is checked against a container that is already open, and a component with the right
// one shares its handle. A failed open must not disturb the first component.
TEST_F(ContainerDatabase, SecondComponentNeedsThePasswordOfTheOpenContainer) {
  TSoloDatabase first, second, third;
  Open(first, "one", "secret");
  ASSERT_TRUE(first.Encrypted());
  EXPECT_EQ(Error([&] { Open(second, "two", "guess"); }),
            "TSoloDatabase.Open - Invalid password or corrupted database file.");
  EXPECT_FALSE(second.Connected());
  Open(third, "three", "secret");
  EXPECT_EQ(first.Handle(), third.Handle());
  third.Close();
  EXPECT_TRUE(first.Connected());  // the container stays open for the first
  first.Close();
  // The container was closed with its last component, so this password is tested on a fresh open
  // of the file. The failed open also clears the password of the component.
  TSoloDatabase late;
  EXPECT_EQ(Error([&] { Open(late, "late", "guess"); }),
            "TSoloDatabase.Open - Invalid password or corrupted database file.");
  EXPECT_EQ(late.Password(), "");
}

TEST_F(ContainerDatabase, ReadOnlyFileForcesReadOnly) {
  {
    // This component lives in its own block, so the container is closed before the file mode
    // changes.
    TSoloDatabase db;
    Open(db, "album", "");
    CreatePeople(db);
  }
  // Nothing below asks for read-only. The mode of the file has to carry over to the database and
  // from there to the table. Mode bits do not hold back root.
  chmod(file.c_str(), 0444);
  TSoloDatabase db;
  Open(db, "album", "");
  EXPECT_TRUE(db.ReadOnly());
  TSoloDatasetBase ds;
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->ReadOnly());
  m->DisconnectDataset(&ds);
}

}  // namespace
}  // namespace engine_test
