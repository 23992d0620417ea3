/*
 * Tests the layer through which table files are used: TSoloPlainFileSystem hands out TAbstractFile
 * objects stored in a container, and TPFSManager hands out the stores. The first tests build a
 * store directly with Store and check file handling, page geometry and read-only behaviour. The
 * SoloStoreRegistry fixture goes through the registry, which keeps one store per container, checks
 * the password at every request and will not release a store whose files are open. The last test
 * runs the same file sequence in the directory, container and memory modes.
 */
#include "storage/files/solo_plain_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/container/solo_file_system.h"
#include "storage/files/pfs_manager.h"
#include "storage/tests/container_contents.h"

namespace {

using container_test::Error;
using storage::TAbstractFile;
using storage::TDatabaseFileMode;
using storage::TSoloPlainFileSystem;
using test_support::TempDir;

std::unique_ptr<TSoloPlainFileSystem> Store(const std::string& path, bool create,
                                            bool read_only = false,
                                            const std::string& password = "",
                                            TDatabaseFileMode mode = TDatabaseFileMode::dfmNormal) {
  return std::make_unique<TSoloPlainFileSystem>(path, password, storage::fsmContainer, mode,
                                                read_only, false, create);
}

// Moves the file position to the end of the data, so a caller that depends on the position has to
// set it again.
std::vector<uint8_t> ReadBack(TAbstractFile& f) {
  std::vector<uint8_t> data(size_t(f.GetSize()));
  f.SetPosition(0);
  f.ReadBuffer(data.data(), int64_t(data.size()));
  return data;
}

TEST(SoloPlainFileSystem, TableFilesAreWrittenReadRenamedAndDeleted) {
  TempDir dir;
  auto store = Store(dir / "a.alb", true, false, "", TDatabaseFileMode::dfmCompact);
  const auto data = container_test::RandomData(5000, 1);
  // The store keeps track of the file it returns; the file is given back through CloseFile and is
  // not deleted by the caller.
  TAbstractFile* f = store->OpenFile("t.dat", true, false, false);
  f->WriteBuffer(data.data(), int64_t(data.size()));
  EXPECT_EQ(f->GetSize(), 5000);
  EXPECT_EQ(ReadBack(*f), data);
  f->SetPosition(4000);
  EXPECT_EQ(f->Write(nullptr, 0), 0);  // a count of 0 cuts the file here
  EXPECT_EQ(f->GetSize(), 4000);
  f->SetSize(100);
  EXPECT_EQ(ReadBack(*f), std::vector<uint8_t>(data.begin(), data.begin() + 100));
  // The other spelling must hit the same open file, because names are compared without regard to
  // case.
  EXPECT_EQ(Error([&] { store->OpenFile("T.DAT", false, false, false); }),
            "TSoloPlainFileSystem.OpenFile - File \"T.DAT\" is already open.");
  EXPECT_FALSE(store->DeleteFile("t.dat"));  // open
  store->CloseFile(f);
  for (const char* name : {"t.idx", "u.dat", "u.bdf", "v.bif"})
    store->CloseFile(store->OpenFile(name, true, false, false));
  std::vector<std::string> tables;
  store->GetFileList(".dat", tables);
  // The list holds base names without the extension. The file v.bif has no .dat beside it, so v is
  // missing.
  EXPECT_EQ(tables, (std::vector<std::string>{"t", "u"}));
  EXPECT_TRUE(store->RenameFile("t.dat", "w.dat"));
  EXPECT_FALSE(store->FileExists("t.dat"));
  TAbstractFile* w = store->OpenFile("w.dat", false, false, false);
  // The size set before the close survives both the close and the rename.
  EXPECT_EQ(w->GetSize(), 100);
  store->CloseFile(w);
  EXPECT_TRUE(store->DeleteFile("w.dat"));
  EXPECT_FALSE(store->FileExists("w.dat"));
  EXPECT_EQ(Error([&] { store->OpenFile("w.dat", false, false, false); }),
            "Cannot open file \"w.dat\"");
  // The failed open just above must not have left an entry behind.
  EXPECT_TRUE(store->OpenFiles().empty());
}

TEST(SoloPlainFileSystem, GeometryAndExtentSettingFollowTheFileMode) {
  struct Case {
    TDatabaseFileMode mode;
    int32_t page_size, extent;
  };
  TempDir dir;
  // Each row pairs a file mode with the page size and the pages per extent that a new container
  // gets from it.
  for (const Case& c : {Case{TDatabaseFileMode::dfmCompact, 600, 2},
                        Case{TDatabaseFileMode::dfmNormal, 4096, 8},
                        Case{TDatabaseFileMode::dfmLarge, 8192, 16}}) {
    const std::string path = dir / ("g" + std::to_string(c.page_size));
    auto created = Store(path, true, false, "", c.mode);
    EXPECT_EQ(created->Container().PageFile().PageSize(), c.page_size);
    EXPECT_EQ(created->Container().PageFile().Header().ExtentSize(), c.extent);
    // Closes the new container, so that the values below are read from its file.
    created.reset();
    // Opened again under another mode, a container keeps its own geometry.
    auto opened = Store(path, false, false, "", TDatabaseFileMode::dfmNormal);
    EXPECT_EQ(opened->Container().PageFile().PageSize(), c.page_size);
    // The extent setting also comes from the container: the one made with 600-byte pages reports
    // 2, although dfmNormal would give a new container 8.
    EXPECT_EQ(opened->Container().Directory().ExtentThreshold(), c.extent);
  }
}

TEST(SoloPlainFileSystem, FilesOfAReadOnlyContainerFallBackToReadOnly) {
  TempDir dir;
  const std::string path = dir / "a.alb";
  {
    auto store = Store(path, true);
    store->CloseFile(store->OpenFile("t.dat", true, false, false));
  }
  auto store = Store(path, false, true);
  EXPECT_TRUE(store->ReadOnly());
  TAbstractFile* f = store->OpenFile("t.dat", false, false, false);
  EXPECT_TRUE(f->ReadOnly());
  // The refused write returns 0 and does not raise, whereas the failed opens below raise with a
  // message.
  EXPECT_EQ(f->Write("x", 1), 0);
  EXPECT_EQ(Error([&] { store->OpenFile("new.dat", true, false, false); }),
            "Cannot create file \"new.dat\"");
  EXPECT_EQ(Error([&] { store->OpenFile("none.dat", false, false, false); }),
            "Cannot open file \"none.dat\"");
  // The one file counted is t.dat, which is still open.
  EXPECT_EQ(store->OpenFiles().size(), 1u);  // failed opens register nothing
}

class SoloStoreRegistry : public ::testing::Test {
 protected:
  void SetUp() override { registry.SetContainerFactory(storage::SoloContainerFactory()); }
  // Copies the flag because GetPFSHandle takes it by reference. The changed value is lost here, so
  // a test that needs it calls the registry itself.
  storage::TAbstractPlainFileSystem* Get(const std::string& name, const std::string& password,
                                         bool read_only = false) {
    bool ro = read_only;
    return registry.GetPFSHandle(name, password, storage::fsmContainer, ro, false,
                                 TDatabaseFileMode::dfmNormal);
  }
  // Members are destroyed in reverse order, so the registry goes first and its stores are gone
  // before the directory under them is removed. Swapping the two declarations would reverse that.
  TempDir dir;
  storage::TPFSManager registry;
};

TEST_F(SoloStoreRegistry, OneContainerUnderTwoSpellingsSharesOneStore) {
  ASSERT_TRUE(registry.CreateSoloFile(dir / "a.alb", "", false, TDatabaseFileMode::dfmNormal));
  // The two names differ only in case and must stay two containers, which requires a file system
  // that tells them apart.
  ASSERT_TRUE(registry.CreateSoloFile(dir / "A.alb", "", false, TDatabaseFileMode::dfmNormal));
  auto* a = Get(dir / "a.alb", "");
  ASSERT_NE(a, nullptr);
  // The directory x was never created, so the path has to be shortened as text; asking the system
  // to resolve it would fail.
  EXPECT_EQ(Get(dir.Path() + "/./x/../a.alb", ""), a);
  EXPECT_NE(Get(dir / "A.alb", ""), a);
}

TEST_F(SoloStoreRegistry, RegisteredContainerIsHandedOutOnlyForItsPassword) {
  const std::string name = dir / "a.alb";
  ASSERT_TRUE(registry.CreateSoloFile(name, "secret", false, TDatabaseFileMode::dfmNormal));
  EXPECT_EQ(Get(name, "guess"), nullptr);  // not registered yet: the container refuses
  auto* store = Get(name, "secret");
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->Encrypted());
  EXPECT_EQ(Get(name, "guess"), nullptr);  // registered: the registry refuses
  EXPECT_EQ(Get(name, "secret"), store);
  auto& container = static_cast<TSoloPlainFileSystem*>(store)->Container();
  ASSERT_TRUE(container.ChangePassword("new"));
  // The registry has to compare with the container's current password. One remembered from the
  // first open would still let "secret" in and turn "new" away.
  EXPECT_EQ(Get(name, "secret"), nullptr);
  EXPECT_EQ(Get(name, "new"), store);
}

TEST_F(SoloStoreRegistry, ReadOnlyFileAndReleaseWhileFilesAreOpen) {
  const std::string name = dir / "a.alb";
  ASSERT_TRUE(registry.CreateSoloFile(name, "", false, TDatabaseFileMode::dfmNormal));
  chmod(name.c_str(), 0444);
  bool ro = false;
  auto* store = registry.GetPFSHandle(name, "", storage::fsmContainer, ro, false,
                                      TDatabaseFileMode::dfmNormal);
  ASSERT_NE(store, nullptr);
  // The caller did not ask for read-only; the registry reports through the reference that it had
  // to fall back to it.
  EXPECT_TRUE(ro);
  EXPECT_TRUE(store->ReadOnly());
  chmod(name.c_str(), 0644);
  // The registered store is read-only and would be handed out again, so it is released before a
  // writable one is requested.
  ASSERT_TRUE(registry.ReleasePFSHandle(name, false));
  store = Get(name, "");
  TAbstractFile* f = store->OpenFile("t.dat", true, false, false);
  // A refused release leaves the store registered and usable, which the CloseFile on the next line
  // needs.
  EXPECT_FALSE(registry.ReleasePFSHandle(name, false));
  store->CloseFile(f);
  EXPECT_TRUE(registry.ReleasePFSHandle(name, false));
  EXPECT_TRUE(registry.Handles().empty());
}

TEST(SoloStoreRegistration, MakesContainerStoresTheDefault) {
  TempDir dir;
  // Sets the default for the whole process. The registry below is created afterwards and gets no
  // factory of its own, so it can create the container only through this default.
  storage::RegisterSoloContainerStore();
  storage::TPFSManager registry;
  const bool created =
      registry.CreateSoloFile(dir / "a.alb", "", false, TDatabaseFileMode::dfmNormal);
  storage::SetDefaultContainerFactory(nullptr);  // other tests expect none
  // The result was stored so that the default could be reset before any check is made.
  EXPECT_TRUE(created);
  EXPECT_TRUE(storage::CheckSoloFilePassword(dir / "a.alb", ""));
}

// The engine's table files open by name in each store mode.
TEST_F(SoloStoreRegistry, EngineFilesOpenInEveryStoreMode) {
  const std::string container = dir / "db.alb";
  ASSERT_TRUE(registry.CreateSoloFile(container, "", false, TDatabaseFileMode::dfmNormal));
  ASSERT_TRUE(base::CreateDir(dir / "tables"));
  // MEMORY is wrapped in std::string because the elements of the list must share one pair type; a
  // plain literal would deduce a different one and not compile.
  for (auto [mode, name] : {std::pair{storage::fsmDirectory, dir / "tables"},
                            std::pair{storage::fsmContainer, container},
                            std::pair{storage::fsmMemory, std::string("MEMORY")}}) {
    // Declared inside the loop, so a value written back for one store does not carry over to the
    // next.
    bool ro = false;
    auto* store = registry.GetPFSHandle(name, "", mode, ro, false, TDatabaseFileMode::dfmNormal);
    ASSERT_NE(store, nullptr) << name;
    for (const char* ext : {".dat", ".idx", ".bif", ".bdf"}) {
      const std::string file = std::string("people") + ext;
      TAbstractFile* f = store->OpenFile(file, true, false, false);
      // The content is the file's own name, for example the 10 bytes of "people.dat", so files
      // mixed up between extensions would be noticed.
      f->WriteBuffer(file.data(), int64_t(file.size()));
      store->CloseFile(f);
      // Opened again without the create flag, so the file has to be found by its name.
      f = store->OpenFile(file, false, false, false);
      std::string back(file.size(), '\0');
      f->SetPosition(0);
      f->ReadBuffer(back.data(), int64_t(back.size()));
      EXPECT_EQ(back, file) << name;
      store->CloseFile(f);
    }
    std::vector<std::string> tables;
    store->GetFileList(".dat", tables);
    // Four files were written under one base name, and only the .dat file makes it into the list.
    EXPECT_EQ(tables, std::vector<std::string>{"people"}) << name;
  }
}

}  // namespace
