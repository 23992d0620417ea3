/*
 * Checks the common file interface through its disk and memory implementations, opened from a file
 * system or constructed directly. The tests write, move the position and then look at sizes,
 * contents, return values or the exact exception text. The position is state shared by the calls
 * on a file: a read, write or cut acts where the last call left it, so it is set before reading
 * back.
 */
#include "storage/files/abstract_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "storage/files/disk_file.h"
#include "storage/files/disk_plain_file_system.h"
#include "storage/files/memory_file.h"
#include "storage/files/memory_plain_file_system.h"
#include "testing/temp_dir.h"

namespace storage {
namespace {

using test_support::TempDir;

// Rewinds before reading because the position may be anywhere, so the caller's position is lost.
std::string ReadAllOf(TAbstractFile& f) {
  std::string s(static_cast<size_t>(f.GetSize()), '\0');
  f.SetPosition(0);
  f.ReadBuffer(s.data(), static_cast<int64_t>(s.size()));
  return s;
}

TEST(DiskFile, WriteOfZeroBytesCutsAtThePosition) {
  TempDir dir;
  TDiskPlainFileSystem fs(dir.Path());
  TAbstractFile* f = fs.OpenFile("t.dat", true, false, false);
  f->WriteBuffer("abcdef", 6);
  f->SetPosition(2);
  // An empty write is a command here: with 6 bytes written and the position at 2, it drops "cdef"
  // and still returns 0.
  EXPECT_EQ(f->Write("", 0), 0);
  EXPECT_EQ(f->GetSize(), 2);
  EXPECT_EQ(ReadAllOf(*f), "ab");
  fs.CloseFile(f);
  EXPECT_EQ(base::FileSize(dir / "t.dat"), 2);
}

TEST(DiskFile, FileWithoutWriteBitsOpensReadOnly) {
  TempDir dir;
  TDiskPlainFileSystem fs(dir.Path());
  fs.CloseFile(fs.OpenFile("r.dat", true, false, false));
  // The file is created and closed first, since the mode bits matter at the next open.
  chmod((dir / "r.dat").c_str(), 0444);
  TAbstractFile* f = fs.OpenFile("r.dat", false, false, false);
  EXPECT_TRUE(f->ReadOnly());
  EXPECT_EQ(f->Write("x", 1), -1);
  fs.CloseFile(f);
}

TEST(DiskFile, MissingFileFailsAndStaysReadWrite) {
  TempDir dir;
  TDiskFile f(nullptr, dir.Path() + "/", "missing.dat", false, false);
  try {
    f.Open(false);
    // Reached only when Open returns normally; the expected exception jumps past it.
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + (dir / "missing.dat") + "\"");
  }
  EXPECT_FALSE(f.ReadOnly());
}

TEST(DiskFile, ExclusiveFileRefusesASecondOpen) {
  TempDir dir;
  TDiskPlainFileSystem a(dir.Path()), b(dir.Path());
  TAbstractFile* f = a.OpenFile("x.dat", true, true, false);
  // Two file systems over one folder show that the refusal does not depend on a shared object; it
  // ends when the first file is closed.
  EXPECT_THROW(b.OpenFile("x.dat", false, false, true), base::Exception);
  a.CloseFile(f);
  b.CloseFile(b.OpenFile("x.dat", false, false, true));
}

TEST(AbstractFile, ShortReadRaisesTheStreamReadText) {
  TMemoryPlainFileSystem fs("m");
  TAbstractFile* f = fs.OpenFile("a", true, false, false);
  f->WriteBuffer("ab", 2);
  f->SetPosition(0);
  char buf[4];
  try {
    f->ReadBuffer(buf, 4);
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(), "TAbstractFile.ReadBuffer - Stream read error");
  }
}

TEST(AbstractFile, CopyFromZeroCopiesTheWholeSourceInPieces) {
  TempDir dir;
  TDiskPlainFileSystem disk(dir.Path());
  TMemoryPlainFileSystem mem("m");
  // 122897 bytes: two blocks of 61440 and a rest of 17, so the last piece is a short one.
  std::string data(61440 * 2 + 17, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  TAbstractFile* src = mem.OpenFile("src", true, false, false);
  src->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  TAbstractFile* dst = disk.OpenFile("dst", true, false, false);
  // The write left src at its end, so a count of 0 has to restart the source as well as take all
  // of it.
  EXPECT_EQ(dst->CopyFrom(*src, 0), static_cast<int64_t>(data.size()));
  EXPECT_EQ(ReadAllOf(*dst), data);
  TAbstractFile* empty = mem.OpenFile("empty", true, false, false);
  EXPECT_EQ(dst->CopyFrom(*empty, 0), 0);
  disk.CloseFile(dst);
}

TEST(MemoryFile, OpenWithoutCreateIsRefused) {
  TMemoryFile f(nullptr, "x", false, false);
  try {
    f.Open(false);
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(),
              "TMemoryFile.Open - File cannot be open, only creation is available.");
  }
}

}  // namespace
}  // namespace storage
