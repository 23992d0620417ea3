// A database whose tables live in a container file, through the container
// store registered with the engine's registry.
#include <gtest/gtest.h>

#include "engine/database/database.h"
#include "engine_fixture.h"
#include "storage/files/solo_plain_file_system.h"
#include "storage/tests/python_reference.h"

namespace engine_test {
namespace {

using engine::TSoloDatabase;
using engine::TSoloDatasetBase;

// Writes a people table into a password-protected container file, shuts the engine down and judges
// the stored file from two sides: a Python script reads it outside the engine, then fresh database
// objects open it with a wrong and with the right password. The fixture registers the container
// factory before the test body, so it is in place when the first Open runs.
class SoloContainerDatabase : public EngineTest {
 protected:
  void SetUp() override {
    engine::Engine().PFSManager().SetContainerFactory(storage::SoloContainerFactory());
  }
};

TEST_F(SoloContainerDatabase, TablesLiveInAnEncryptedContainer) {
  TempDir dir;
  const std::string file = dir / "album.alb";
  {
    TSoloDatabase db;
    db.SetDatabaseName("album");
    db.SetDatabaseFileName(file);
    db.SetPassword("secret");
    db.Open();
    ASSERT_TRUE(db.Connected());
    EXPECT_TRUE(db.Encrypted());
    CreatePeople(db);
    TSoloDatasetBase ds;
    AppendPeople(Connect(db, "people", ds));
    engine::slGetDataManager("people", db.Handle())->DisconnectDataset(&ds);
  }
  // From here the table must come from the file, not from engine state left in memory. The factory
  // is registered again before another database opens.
  engine::ShutdownEngine();
  engine::Engine().PFSManager().SetContainerFactory(storage::SoloContainerFactory());
  bool ran = false;
  const std::string check = storage::testing::RunPython(
      {TARVEL_SOURCE_DIR "/storage/tests/container_check.py", file, "secret"}, ran);
  ASSERT_TRUE(ran);
  EXPECT_NE(check.find("summary clean"), std::string::npos) << check;
  EXPECT_NE(check.find("file /people.dat "), std::string::npos) << check;
  TSoloDatabase wrong;
  wrong.SetDatabaseName("wrong");
  wrong.SetDatabaseFileName(file);
  wrong.SetPassword("guess");
  // The refused open comes first and must leave the file usable, since the right password opens it
  // next and finds all 3 records.
  EXPECT_EQ(Error([&] { wrong.Open(); }),
            "TSoloDatabase.Open - Invalid password or corrupted database file.");
  TSoloDatabase db;
  db.SetDatabaseName("again");
  db.SetDatabaseFileName(file);
  db.SetPassword("secret");
  db.Open();
  TSoloDatasetBase ds;
  engine::TSoloDataManager* m = Connect(db, "people", ds);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header().RecordCount, 3);
  m->DisconnectDataset(&ds);
}

}  // namespace
}  // namespace engine_test
