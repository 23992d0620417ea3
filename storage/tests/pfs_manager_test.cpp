/*
 * Checks when the manager hands out an already registered store and when it makes, refuses or
 * releases one. GetPFSHandle finds a store by name and mode, so the tests compare the returned
 * pointers and count the entries in Handles. Containers come from a factory that has to be set
 * first; here a fake one supplies them.
 */
#include "storage/files/pfs_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fake_container.h"
#include "platform/base/fs.h"
#include "testing/temp_dir.h"

namespace storage {
namespace {

using test_support::TempDir;

using storage_test::FakeContainer;
const auto MakeFake = FakeContainer::Make;

TEST(PFSManager, OneDirectoryUnderTwoSpellingsSharesOneStore) {
  TempDir dir;
  base::CreateDir(dir / "db");
  TPFSManager m;
  bool ro = false;
  auto* a = m.GetPFSHandle(dir / "db", "", fsmDirectory, ro, false, TDatabaseFileMode::dfmNormal);
  // The directory x does not exist, so the doubled slash, "x/.." and the closing slash have to be
  // resolved from the text of the path.
  auto* b = m.GetPFSHandle(dir.Path() + "//x/../db/", "", fsmDirectory, ro, false,
                           TDatabaseFileMode::dfmNormal);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(m.Handles().size(), 1u);
}

TEST(PFSManager, NamesDifferingOnlyInCaseAreTwoStores) {
  TempDir dir;
  base::CreateDir(dir / "Db");
  // Needs a file system that tells upper and lower case apart; elsewhere both names would be one
  // directory.
  base::CreateDir(dir / "db");
  TPFSManager m;
  bool ro = false;
  auto* a = m.GetPFSHandle(dir / "Db", "", fsmDirectory, ro, false, TDatabaseFileMode::dfmNormal);
  auto* b = m.GetPFSHandle(dir / "db", "", fsmDirectory, ro, false, TDatabaseFileMode::dfmNormal);
  EXPECT_NE(a, b);
  // Not yet existing names: still compared exactly, never case-folded.
  EXPECT_NE(m.GetPFSHandle(dir / "new", "", fsmDirectory, ro, false,
                           TDatabaseFileMode::dfmNormal),
            m.GetPFSHandle(dir / "NEW", "", fsmDirectory, ro, false,
                           TDatabaseFileMode::dfmNormal));
}

TEST(PFSManager, MemoryStoresAreNamedIgnoringCase) {
  TPFSManager m;
  bool ro = false;
  auto* a = m.GetPFSHandle("MEMORY", "", fsmMemory, ro, false, TDatabaseFileMode::dfmNormal);
  EXPECT_EQ(a, m.GetPFSHandle("memory", "", fsmMemory, ro, false, TDatabaseFileMode::dfmNormal));
  // The mode is part of the lookup: a store registered as memory is not found as a directory.
  EXPECT_EQ(m.FindPFSHandle("Memory", fsmDirectory, false), nullptr);
}

TEST(PFSManager, UnknownModesAndMissingContainersGiveNil) {
  TempDir dir;
  TPFSManager m;
  m.SetContainerFactory(MakeFake);
  bool ro = false;
  // 7 is none of the known modes. The second call shows that asking for a container does not
  // create a missing one.
  EXPECT_EQ(m.GetPFSHandle(dir / "x", "", 7, ro, false, TDatabaseFileMode::dfmNormal), nullptr);
  EXPECT_EQ(m.GetPFSHandle(dir / "no.alb", "", fsmContainer, ro, false,
                           TDatabaseFileMode::dfmNormal),
            nullptr);
}

TEST(PFSManager, WithoutContainerStoreContainersCannotBeMade) {
  TempDir dir;
  TPFSManager m;
  // No factory was set, so creation reports false instead of throwing.
  EXPECT_FALSE(m.CreateSoloFile(dir / "a.alb", "", false, TDatabaseFileMode::dfmNormal));
}

TEST(PFSManager, RegisteredEncryptedContainerNeedsItsPassword) {
  TempDir dir;
  TPFSManager m;
  m.SetContainerFactory(MakeFake);
  const std::string name = dir / "a.alb";
  ASSERT_TRUE(m.CreateSoloFile(name, "secret", false, TDatabaseFileMode::dfmNormal));
  EXPECT_TRUE(m.Handles().empty());  // a container on disk is closed again
  bool ro = false;
  auto* c = m.GetPFSHandle(name, "secret", fsmContainer, ro, false, TDatabaseFileMode::dfmNormal);
  ASSERT_NE(c, nullptr);
  // The container is already open, yet the password is compared again; being registered does not
  // open it to every caller. The right password then yields the same store, not a second one.
  EXPECT_EQ(m.GetPFSHandle(name, "wrong", fsmContainer, ro, false, TDatabaseFileMode::dfmNormal),
            nullptr);
  EXPECT_EQ(m.GetPFSHandle(name, "secret", fsmContainer, ro, false,
                           TDatabaseFileMode::dfmNormal),
            c);
}

TEST(PFSManager, ReadOnlyContainerFileOpensReadOnly) {
  TempDir dir;
  TPFSManager m;
  m.SetContainerFactory(MakeFake);
  const std::string name = dir / "a.alb";
  ASSERT_TRUE(m.CreateSoloFile(name, "", false, TDatabaseFileMode::dfmNormal));
  // Comes after the creation, which has to write the file.
  chmod(name.c_str(), 0444);
  bool ro = false;
  auto* c = m.GetPFSHandle(name, "", fsmContainer, ro, false, TDatabaseFileMode::dfmNormal);
  ASSERT_NE(c, nullptr);
  // The flag goes in as false and comes back true, which is how the caller learns that the store
  // cannot be written.
  EXPECT_TRUE(ro);
  EXPECT_TRUE(c->ReadOnly());
}

TEST(PFSManager, ReleaseWhileFilesAreOpenIsRefused) {
  TempDir dir;
  TPFSManager m;
  m.SetContainerFactory(MakeFake);
  const std::string name = dir / "a.alb";
  ASSERT_TRUE(m.CreateSoloFile(name, "", false, TDatabaseFileMode::dfmNormal));
  bool ro = false;
  auto* c = m.GetPFSHandle(name, "", fsmContainer, ro, false, TDatabaseFileMode::dfmNormal);
  TAbstractFile* f = c->OpenFile("t.dat", true, false, false);
  // An open file blocks both releasing the container and creating a new one over it, and the
  // refused calls leave the store registered.
  EXPECT_FALSE(m.ReleasePFSHandle(name, false));
  EXPECT_FALSE(m.CreateSoloFile(name, "", false, TDatabaseFileMode::dfmNormal));
  EXPECT_EQ(m.Handles().size(), 1u);
  // Deleting t.dat also ends its use as an open file, so the same release call now succeeds.
  c->DeleteFile(f->Name());
  EXPECT_TRUE(m.ReleasePFSHandle(name, false));
  EXPECT_TRUE(m.Handles().empty());
}

}  // namespace
}  // namespace storage
