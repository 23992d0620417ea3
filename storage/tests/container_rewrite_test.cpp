/*
 * Fills containers in temporary folders, has them rewritten through RepairFile, ChangePassword or
 * TContainerRewrite, and checks that the stored bytes come through. Expected contents are kept in
 * a TContents and compared through the live object, often again after reopening, and by the
 * independent checker. The object is destroyed before the checker runs or raw bytes are edited, so
 * that both work on a closed file. Other tests cancel the rewrite or make one of its steps fail,
 * then look for the original contents and for files left in the folder.
 */
#include "storage/container/container_rewrite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/base/fs.h"
#include "storage/tests/container_contents.h"

namespace {

using container_test::ExpectCheckerAgrees;
using container_test::ExpectContents;
using container_test::OpenContainer;
using container_test::RandomData;
using container_test::ReadAll;
using container_test::ReadDisk;
using container_test::TContents;
using container_test::WriteAll;
using container_test::WriteDisk;
using storage::TContainerRewrite;
using storage::TSoloFileSystem;
using test_support::TempDir;

constexpr int32_t kData = 4096 - 32;  // page data size

// Lists the whole folder, so a comparison finds temporary copies and backups that a rewrite left
// behind as well as files it removed wrongly.
std::set<std::string> FolderNames(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : base::ListDirectory(dir.Path())) names.insert(e.name);
  return names;
}

// Mixes a file of several pages (30000 bytes need 8 of 4064), one that fills exactly one page, one
// whose name holds a backslash, and an empty one. The seeds are fixed, so every call returns the
// same contents.
TContents SomeFiles() {
  return {{"a.dat", RandomData(30000, 1)}, {"b.idx", RandomData(5000, 2)},
          {"sub\\c.bdf", RandomData(kData, 3)}, {"empty.bif", {}}};
}

TEST(ContainerRewrite, CompactionDropsDeletedFilesAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  WriteDisk(dir / "c.alb0", "a user's file named like a backup");
  const TContents files = SomeFiles();
  auto fs = OpenContainer(path, storage::omCreate);
  WriteAll(*fs, files);
  WriteAll(*fs, {{"gone.dat", RandomData(300000, 4)}});
  ASSERT_TRUE(fs->DeleteFile("gone.dat"));
  const int64_t before = base::FileSize(path);
  std::string log = "old text";
  // With false, RepairFile compacts and keeps damaged files; with true, it drops them. The log is
  // replaced and not appended to, so success without findings leaves it empty.
  ASSERT_TRUE(fs->RepairFile(log, false));
  EXPECT_EQ(log, "");
  // The deleted file held 300000 bytes; asking for a drop of more than 250000 leaves room for
  // differences in page overhead.
  EXPECT_LT(base::FileSize(path), before - 250000) << before;
  ExpectContents(*fs, files);
  EXPECT_FALSE(fs->FileExists("gone.dat"));
  fs.reset();
  EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"c.alb", "c.alb0"}));
  EXPECT_EQ(ReadDisk(dir / "c.alb0"), "a user's file named like a backup");
  ExpectCheckerAgrees(path, "", files);
}

// Last pages whose byte count is not a multiple of the cipher block, and
// zero-filled plain pages of a gap, read back whole after compaction.
TEST(ContainerRewrite, EncryptedCompactionKeepsEveryByte) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  TContents files;
  // With 4064 data bytes per page, 4063 falls one short of a full page and 4069 puts 5 bytes on a
  // second one.
  for (int32_t size : {1, 17, kData - 1, kData + 5})
    files["f" + std::to_string(size) + ".dat"] = RandomData(size_t(size), uint32_t(size));
  auto fs = OpenContainer(path, storage::omCreate, "secret");
  WriteAll(*fs, files);
  std::vector<uint8_t> gap(size_t(3 * kData + 105), 0);
  const auto head = RandomData(10, 7), tail = RandomData(5, 8);
  std::copy(head.begin(), head.end(), gap.begin());
  std::copy(tail.begin(), tail.end(), gap.end() - 5);
  const int32_t h = fs->FileOpen("gap.dat", storage::omCreate);
  fs->FileWrite(h, head.data(), 10);
  // Skips to offset 12292, byte 100 of the fourth page. The second and third pages are never
  // written by the test, and the file ends at 12297 bytes, the size of `gap`.
  fs->FileSeek(h, base::TSeekOrigin::soBeginning, 3 * kData + 100);
  fs->FileWrite(h, tail.data(), 5);
  fs->FileClose(h);
  files["gap.dat"] = gap;
  std::string log;
  ASSERT_TRUE(fs->RepairFile(log, false));
  fs.reset();
  fs = OpenContainer(path, storage::omReadWrite, "secret");
  ExpectContents(*fs, files);
  fs.reset();
  ExpectCheckerAgrees(path, "secret", files);
}

TEST(ContainerRewrite, PasswordChangesReencryptAndRefuseTheOldPassword) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  const TContents files = SomeFiles();
  const auto own = RandomData(9000, 11);
  auto fs = OpenContainer(path, storage::omCreate);
  WriteAll(*fs, files);
  // own.dat has a password of its own. It is kept out of `files` because reading it needs "mine",
  // whatever password the container has at the time.
  const int32_t h = fs->FileOpen("own.dat", storage::omCreate, "mine");
  ASSERT_EQ(fs->FileWrite(h, own.data(), int32_t(own.size())), int32_t(own.size()));
  fs->FileClose(h);
  std::string previous;
  // Covers each kind of change: plain to encrypted, one password to another, encrypted to plain,
  // and plain to encrypted again.
  for (const std::string next : {"p1", "p2", "", "p3"}) {
    SCOPED_TRACE("to \"" + next + "\"");
    ASSERT_TRUE(fs->ChangePassword(next));
    EXPECT_EQ(fs->Password(), next);
    EXPECT_EQ(fs->IsEncrypted(), !next.empty());
    ExpectContents(*fs, files);
    fs.reset();
    EXPECT_EQ(storage::IsSoloFileEncrypted(path), !next.empty());
    EXPECT_TRUE(storage::CheckSoloFilePassword(path, next));
    // A container without a password has nothing to refuse. In the first and last rounds
    // `previous` is empty, so there the check is that an encrypted container rejects the empty
    // password.
    if (!next.empty()) {
      EXPECT_FALSE(storage::CheckSoloFilePassword(path, previous));
    }
    ExpectCheckerAgrees(path, next, files);
    fs = OpenContainer(path, storage::omReadWrite, next);
    const int32_t own_handle = fs->FileOpen("own.dat", storage::omRead, "mine");
    ASSERT_GE(own_handle, 0);
    std::vector<uint8_t> back(own.size());
    EXPECT_EQ(fs->FileRead(own_handle, back.data(), int32_t(back.size())), int32_t(own.size()));
    EXPECT_EQ(back, own);
    fs->FileClose(own_handle);
    previous = next;
  }
}

TEST(ContainerRewrite, EmptyPasswordOnAnUnencryptedContainerNeedsNoHeader) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  auto fs = OpenContainer(path, storage::omCreate);
  WriteAll(*fs, SomeFiles());
  std::vector<double> progress;
  fs->OnProgress = [&](TSoloFileSystem&, double percent, bool&) { progress.push_back(percent); };
  EXPECT_TRUE(fs->ChangePassword(""));
  // Exactly two reports, the start and the end: nothing is copied, so no values come in between.
  EXPECT_EQ(progress, (std::vector<double>{0, 100}));
  EXPECT_FALSE(fs->IsEncrypted());
  const auto& header = fs->PageFile().Header();
  EXPECT_TRUE(std::all_of(header.PasswordHeader(), header.PasswordHeader() + 172,
                          [](uint8_t b) { return b == 0; }));
}

// One flipped byte in the second data page of x.dat.
std::string DamagedContainer(const TempDir& dir, const TContents& files) {
  const std::string path = dir / "c.alb";
  auto fs = OpenContainer(path, storage::omCreate);
  WriteAll(*fs, files);
  const storage::FileRec rec = fs->Directory().Item(fs->Directory().FindItem("x.dat"));
  // The page number has to be fetched while the container is open; the edit of the raw file
  // follows once it is closed.
  const int32_t page = fs->FileMaps().GetMaps(rec)->data_pages[1];
  fs.reset();
  std::string bytes = ReadDisk(path);
  // Turns a page number into a file offset: the part header, then pages of 4096 bytes, then the
  // 32-byte page header and 7 data bytes. XOR with a nonzero value always changes the byte,
  // whatever the random data holds, and the page's checksum is left as it was.
  bytes[size_t(storage::kPartHeaderSize + int64_t(page) * 4096 + 32 + 7)] ^= 0x40;
  WriteDisk(path, bytes);
  return path;
}

TEST(ContainerRewrite, RepairDropsAFileWithDamagedPagesAndGoesOn) {
  TempDir dir;
  const TContents files = {{"x.dat", RandomData(3 * kData, 21)}, {"y.dat", RandomData(7000, 22)}};
  const std::string path = DamagedContainer(dir, files);
  auto fs = OpenContainer(path, storage::omReadWrite);
  std::string log;
  // One bad page costs the whole file in this mode, while y.dat must come through untouched.
  ASSERT_TRUE(fs->RepairFile(log, true));
  EXPECT_EQ(log, "File \"\\x.dat\" deleted. \r\n");
  EXPECT_FALSE(fs->FileExists("x.dat"));
  ExpectContents(*fs, {{"y.dat", files.at("y.dat")}});
  fs.reset();
  ExpectCheckerAgrees(path, "", {{"y.dat", files.at("y.dat")}});
}

TEST(ContainerRewrite, CompactionZeroFillsDamagedPagesAndLogsTheFile) {
  TempDir dir;
  TContents files = {{"x.dat", RandomData(3 * kData, 21)}, {"y.dat", RandomData(7000, 22)}};
  const std::string path = DamagedContainer(dir, files);
  auto fs = OpenContainer(path, storage::omReadWrite);
  std::string log;
  ASSERT_TRUE(fs->RepairFile(log, false));
  EXPECT_EQ(log, "File \"\\x.dat\" has unreadable pages. \r\n");
  // Only the second page, bytes 4064 to 8127, turns to zeros; the pages around it and the file
  // size of 12192 stay as they were.
  std::fill(files["x.dat"].begin() + kData, files["x.dat"].begin() + 2 * kData, 0);
  ExpectContents(*fs, files);
  fs.reset();
  ExpectCheckerAgrees(path, "", files);
}

TEST(ContainerRewrite, CancelAtTheFirstReportKeepsTheOriginal) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  const TContents files = SomeFiles();
  auto fs = OpenContainer(path, storage::omCreate);
  WriteAll(*fs, files);
  // Cancels at the first report. The same object must go on serving the original afterwards,
  // without being reopened.
  fs->OnProgress = [](TSoloFileSystem&, double, bool& cancel) { cancel = true; };
  std::string log;
  EXPECT_FALSE(fs->RepairFile(log, false));
  EXPECT_EQ(log, "RepairFile cancelled. Original file restored.\r\n");
  EXPECT_EQ(FolderNames(dir), std::set<std::string>{"c.alb"});
  fs->OnProgress = nullptr;
  ExpectContents(*fs, files);
}

// A part whose opening fails, as a file the volume no longer lets us open.
class TUnopenablePart : public storage::TSoloDiskFile {
 public:
  using TSoloDiskFile::TSoloDiskFile;
  // Creating still works, so only the opening of an existing file fails.
  bool Open(bool create) override { return create && TSoloDiskFile::Open(create); }
};

storage::TPartFileFactory FailOpening(const std::string& bare_name) {
  return [bare_name](const std::string& name, bool read_only, bool exclusive)
             -> std::unique_ptr<storage::TSoloAbstractFile> {
    // Matches the bare name alone. The copy is written under another name and gets an ordinary
    // part; the failure comes once it has been renamed to c.alb and is opened there.
    if (base::ExtractFileName(name) == bare_name)
      return std::make_unique<TUnopenablePart>(name, read_only, exclusive);
    return std::make_unique<storage::TSoloDiskFile>(name, read_only, exclusive);
  };
}

struct FaultCase {
  const char* name;
  int64_t space_for_copy;  // -1: unlimited
  int failing_rename;      // 1: backup, 2: copy into place, 3: copy aside; 0: none
  bool reopen_fails;
};

class ContainerRewriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ContainerRewriteFault, NeverLosesTheOriginal) {
  const FaultCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "c.alb";
  const TContents files = SomeFiles();
  auto fs = OpenContainer(path, storage::omCreate);
  WriteAll(*fs, files);
  TContainerRewrite rewrite(*fs);
  // SomeFiles holds 39064 bytes, so a budget of 30000 runs out while the copy is being written,
  // before any rename.
  if (c.space_for_copy >= 0)
    rewrite.PartFactory = container_test::BudgetFactory(
        std::make_shared<container_test::SpaceBudget>(container_test::SpaceBudget{c.space_for_copy}));
  if (c.reopen_fails) rewrite.PartFactory = FailOpening("c.alb");
  int renames = 0;
  // Copied before RenameChain is replaced; the lambda would otherwise have no way to reach the
  // real rename.
  const auto real_rename = rewrite.RenameChain;
  rewrite.RenameChain = [&](const std::string& from, const std::string& to) {
    // Counts every call and fails just the chosen one, without touching the disk. Later renames go
    // through, so the rewrite can still put files back. Counting starts at 1, so 0 never matches.
    return ++renames != c.failing_rename && real_rename(from, to);
  };
  std::string log;
  EXPECT_FALSE(rewrite.Run(log, false, false, "", "", ""));
  EXPECT_FALSE(base::FileExists(dir / "c.alb_new"));
  if (c.space_for_copy >= 0) {
    // rfind with position 0 tests only the start of the log; the reason for the failure follows
    // that line.
    EXPECT_EQ(log.rfind("Critical error occured. Original file restored.\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("Not enough space"), std::string::npos) << log;
  } else {
    EXPECT_EQ(fs->LastError(), storage::errCannotTakeName);
  }
  // The one case that can't be rolled back: the new file neither opens nor moves aside, so the
  // original can't get its name back.
  const bool closed = c.reopen_fails && c.failing_rename == 3;
  if (closed) {
    // The copy holds the container's name; the original lies under the
    // recorded backup name and the object refuses everything.
    EXPECT_EQ(fs->FileOpen("a.dat", storage::omRead), -1);
    EXPECT_EQ(fs->FileOpen("new.dat", storage::omCreate), storage::errWriteRefused);
    EXPECT_FALSE(fs->RepairFile(log, false));
    ASSERT_FALSE(fs->BackupFileName().empty());
    // The backup name is read from the old object, so that object can't be reset first as in the
    // other branch; it is destroyed only after the new one has been opened.
    fs = OpenContainer(fs->BackupFileName(), storage::omReadWrite);
  } else {
    EXPECT_EQ(FolderNames(dir), std::set<std::string>{"c.alb"});
    ExpectContents(*fs, files);
    fs.reset();
    fs = OpenContainer(path, storage::omReadWrite);
  }
  ExpectContents(*fs, files);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ContainerRewriteFault,
    ::testing::Values(FaultCase{"CopyOutOfSpace", 30000, 0, false},
                      FaultCase{"BackupRename", -1, 1, false},
                      FaultCase{"CopyRename", -1, 2, false},
                      FaultCase{"Reopen", -1, 0, true},
                      FaultCase{"ReopenAndCopyAside", -1, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerRewrite, MultiPartContainerBecomesOnePartAndLeavesNamesakesAlone) {
  TempDir dir;
  const std::string path = dir / "c.alb";
  // Names that resemble parts or backups of c.alb. Each file contains its own name, so an
  // overwritten or swapped one shows up at the end.
  for (const char* name : {"c.alb0", "c.alb01", "c.alb_x"}) WriteDisk(dir / name, name);
  const TContents files = SomeFiles();
  auto fs = OpenContainer(path, storage::omCreate, "", 4096, 3 * 4096 + 280);
  WriteAll(*fs, files);
  // Without several parts to begin with, ending up with one would prove nothing.
  ASSERT_GT(fs->PageFile().File().PartCount(), 5);
  std::string log;
  ASSERT_TRUE(fs->RepairFile(log, false));
  EXPECT_EQ(fs->PageFile().File().PartCount(), 1);
  ExpectContents(*fs, files);
  fs.reset();
  EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"c.alb", "c.alb0", "c.alb01", "c.alb_x"}));
  for (const char* name : {"c.alb0", "c.alb01", "c.alb_x"}) EXPECT_EQ(ReadDisk(dir / name), name);
  ExpectCheckerAgrees(path, "", files);
}

TEST(ContainerRewrite, StaleHandlesFailAfterTheRewrite) {
  TempDir dir;
  auto fs = OpenContainer(dir / "c.alb", storage::omCreate);
  WriteAll(*fs, SomeFiles());
  const int32_t stale = fs->FileOpen("a.dat", storage::omRead);
  std::string log;
  ASSERT_TRUE(fs->RepairFile(log, false));
  const int32_t fresh = fs->FileOpen("b.idx", storage::omRead);
  // If the new handle reused the old number, a caller still holding the old one would silently
  // read b.idx in place of a.dat.
  EXPECT_NE(fresh, stale);
  uint8_t byte;
  // A handle from before the rewrite reads 0 bytes, even though a.dat still exists in the
  // rewritten container.
  EXPECT_EQ(fs->FileRead(stale, &byte, 1), 0);
  EXPECT_EQ(fs->FileRead(fresh, &byte, 1), 1);
}

}  // namespace
