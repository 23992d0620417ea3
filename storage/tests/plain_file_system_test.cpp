/*
 * Pins down how the disk and the in-memory file systems treat open files, letter case, renaming
 * and listing. Each test builds its own file system, on disk over a fresh temporary directory, so
 * no state passes between tests. On disk an open file blocks a second open and its own deletion,
 * so those tests close files as they go; in memory, files are renamed, emptied and deleted while
 * still open.
 */
#include "storage/files/plain_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/files/disk_plain_file_system.h"
#include "storage/files/memory_plain_file_system.h"
#include "testing/temp_dir.h"

namespace storage {
namespace {

using test_support::TempDir;

TEST(DiskPlainFileSystem, SecondOpenOfOneNameIsRefusedButOtherCaseIsAnotherFile) {
  TempDir dir;
  TDiskPlainFileSystem fs(dir.Path());
  TAbstractFile* f = fs.OpenFile("T.dat", true, false, false);
  try {
    fs.OpenFile("T.dat", false, false, false);
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(), "TDiskPlainFileSystem.OpenFile - File \"" + (dir / "T.dat") +
                               "\" is already open.");
  }
  // Names on disk are compared by exact case, so this test needs a temporary directory on a
  // case-sensitive file system.
  TAbstractFile* g = fs.OpenFile("t.dat", true, false, false);
  EXPECT_NE(f, g);
  EXPECT_EQ(fs.OpenFiles().size(), 2u);
  fs.CloseFile(f);
  fs.CloseFile(g);
  EXPECT_TRUE(fs.OpenFiles().empty());
}

TEST(DiskPlainFileSystem, DeleteOfAnOpenFileIsRefused) {
  TempDir dir;
  TDiskPlainFileSystem fs(dir.Path());
  TAbstractFile* f = fs.OpenFile("a.dat", true, false, false);
  EXPECT_FALSE(fs.DeleteFile("a.dat"));
  EXPECT_TRUE(fs.FileExists("a.dat"));
  fs.CloseFile(f);
  EXPECT_TRUE(fs.DeleteFile("a.dat"));
  EXPECT_FALSE(fs.FileExists("a.dat"));
}

TEST(DiskPlainFileSystem, RenameNeverReplacesAFile) {
  TempDir dir;
  TDiskPlainFileSystem fs(dir.Path());
  fs.CloseFile(fs.OpenFile("a.dat", true, false, false));
  fs.CloseFile(fs.OpenFile("b.dat", true, false, false));
  EXPECT_FALSE(fs.RenameFile("a.dat", "b.dat"));
  EXPECT_TRUE(fs.RenameFile("a.dat", "c.dat"));
  EXPECT_TRUE(fs.FileExists("c.dat"));
  EXPECT_FALSE(fs.FileExists("a.dat"));
}

TEST(DiskPlainFileSystem, FileListNamesTablesWithoutExtension) {
  TempDir dir;
  TDiskPlainFileSystem fs(dir.Path());
  for (const char* n : {"B.dat", "a.dat", "a.idx", "c.DAT"})
    fs.CloseFile(fs.OpenFile(n, true, false, false));
  // A directory is left out even though its name ends in .dat, and c.DAT because the extension is
  // matched by case. The stale entry shows that the list is replaced, not added to.
  base::CreateDir(dir / "sub.dat");
  std::vector<std::string> list{"stale"};
  fs.GetFileList(".dat", list);
  EXPECT_EQ(list, (std::vector<std::string>{"B", "a"}));
}

TEST(MemoryPlainFileSystem, ReopenHandsOutTheSameFileRewound) {
  TMemoryPlainFileSystem fs("MEMORY");
  TAbstractFile* f = fs.OpenFile("t.dat", true, false, false);
  f->WriteBuffer("hello", 5);
  fs.CloseFile(f);
  // Names in memory ignore case, and the content outlives CloseFile.
  TAbstractFile* again = fs.OpenFile("T.DAT", false, false, true);
  EXPECT_EQ(again, f);
  EXPECT_EQ(again->GetPosition(), 0);
  EXPECT_EQ(again->GetSize(), 5);
  EXPECT_TRUE(again->ReadOnly());
  // Asking for creation empties an existing file: its 5 bytes become 0.
  EXPECT_EQ(fs.OpenFile("t.dat", true, false, false)->GetSize(), 0);
}

TEST(MemoryPlainFileSystem, MissingFileWithoutCreateRegistersNothing) {
  TMemoryPlainFileSystem fs("MEMORY");
  EXPECT_THROW(fs.OpenFile("x.dat", false, false, false), base::Exception);
  EXPECT_TRUE(fs.OpenFiles().empty());
  EXPECT_FALSE(fs.FileExists("x.dat"));
}

TEST(MemoryPlainFileSystem, RenameOntoAnotherFileIsRefused) {
  TMemoryPlainFileSystem fs("MEMORY");
  fs.OpenFile("a.dat", true, false, false);
  fs.OpenFile("b.dat", true, false, false);
  EXPECT_FALSE(fs.RenameFile("a.dat", "b.dat"));
  // The new name matches just the file itself, so a change of case is no clash.
  EXPECT_TRUE(fs.RenameFile("a.dat", "A.DAT"));
  EXPECT_TRUE(fs.RenameFile("a.dat", "c.dat"));
  std::vector<std::string> list;
  fs.GetFileList(".DAT", list);
  // The renamed file keeps its place, so c stands before b.
  EXPECT_EQ(list, (std::vector<std::string>{"c", "b"}));  // list order
  EXPECT_TRUE(fs.DeleteFile("B.dat"));
  EXPECT_FALSE(fs.DeleteFile("b.dat"));
}

}  // namespace
}  // namespace storage
