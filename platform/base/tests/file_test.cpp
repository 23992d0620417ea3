/*
 * Exercises File on real files: which access and share modes can be held together, what a refused
 * create leaves behind, the read-only fallback and offsets above 4 GiB. The share cases run
 * between two processes kept in step by two pipes. The child opens first and reports, the parent
 * tries its own open, and then it releases the child.
 */
#include "platform/base/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/fs.h"
#include "platform/base/stream.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace base {
namespace {

// One row of the table: the modes of the handle already open, the modes the second open asks for,
// and whether that open succeeds.
struct ShareCase {
  FileAccess first_access;
  ShareMode first_share;
  FileAccess second_access;
  ShareMode second_share;
  bool second_opens;
};

class ShareModeTest : public ::testing::TestWithParam<ShareCase> {};

// The first handle lives in a child process, so the conflict is between two
// processes as it is between two programs on one album.
TEST_P(ShareModeTest, SecondOpenNeedsEachShareModeToAllowTheOthersAccess) {
  const ShareCase c = GetParam();
  const test_support::TempDir dir;
  const std::string path = dir / "f.bin";
  TMemoryStream().SaveToFile(path);
  // ready carries the child's result to the parent; done carries the parent's release back to the
  // child.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  test_support::ChildProcess child([&] {
    File first;
    const char ok = first.Open(path, c.first_access, c.first_share, CreateMode::OpenExisting) ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    // Blocks with the first handle still open until the parent writes its byte; returning earlier
    // would end the conflict under test.
    char x;
    (void)!read(done[0], &x, 1);
    return 0;
  });
  char ok = 0;
  // Waits for the child's report, since otherwise the parent might open the file first and reverse
  // the roles.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  File second;
  const bool opened = second.Open(path, c.second_access, c.second_share, CreateMode::OpenExisting);
  EXPECT_EQ(opened, c.second_opens);
  if (!opened) {
    // The error code tells a share conflict from other failures, such as a missing file.
    EXPECT_EQ(second.LastError(), File::kSharingViolation);
  }
  // Closed here because the exclusive open at the end would otherwise conflict with this handle
  // too.
  second.Close();
  (void)!write(done[1], "x", 1);
  child.Wait();
  // Once the first handle is gone every open succeeds.
  File third;
  EXPECT_TRUE(third.Open(path, FileAccess::ReadWrite, ShareMode::Exclusive, CreateMode::OpenExisting));
}

using A = FileAccess;
using S = ShareMode;
// The test works in both directions: a DenyWrite holder refuses a later writer, and a later
// DenyWrite open is refused while a writer holds the file. Two DenyWrite readers can coexist,
// since neither asks to write.
INSTANTIATE_TEST_SUITE_P(
    Table, ShareModeTest,
    ::testing::Values(ShareCase{A::ReadWrite, S::Exclusive, A::Read, S::DenyNone, false},
                      ShareCase{A::Read, S::DenyNone, A::ReadWrite, S::Exclusive, false},
                      ShareCase{A::Read, S::DenyWrite, A::Read, S::DenyWrite, true},
                      ShareCase{A::Read, S::DenyWrite, A::ReadWrite, S::DenyNone, false},
                      ShareCase{A::ReadWrite, S::DenyNone, A::Read, S::DenyWrite, false},
                      ShareCase{A::ReadWrite, S::DenyNone, A::ReadWrite, S::DenyNone, true},
                      ShareCase{A::Read, S::DenyNone, A::Read, S::DenyNone, true},
                      ShareCase{A::ReadWrite, S::DenyWrite, A::Read, S::DenyNone, true},
                      ShareCase{A::Read, S::DenyRead, A::Read, S::DenyNone, false}));

TEST(FileTest, RefusedCreateDoesNotTruncateAnExclusivelyOpenFile) {
  const test_support::TempDir dir;
  const std::string path = dir / "held.bin";
  TMemoryStream(std::vector<uint8_t>(100, 7)).SaveToFile(path);
  File holder;
  ASSERT_TRUE(holder.Open(path, A::ReadWrite, S::Exclusive, CreateMode::OpenExisting));
  File intruder;
  // CreateAlways empties an existing file, so the conflict has to be found before the contents are
  // touched; the holder's size of 100 shows that it was.
  EXPECT_FALSE(intruder.Open(path, A::ReadWrite, S::DenyNone, CreateMode::CreateAlways));
  EXPECT_EQ(holder.Size(), 100);
}

TEST(FileTest, ReadOnlyFallbackOpensForReading) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  const test_support::TempDir dir;
  const std::string path = dir / "ro.bin";
  TMemoryStream(std::vector<uint8_t>(10, 1)).SaveToFile(path);
  // The permission is removed after the contents are written, as the save itself needs to write.
  chmod(path.c_str(), 0444);
  File file;
  EXPECT_FALSE(file.Open(path, A::ReadWrite, S::DenyNone, CreateMode::OpenExisting));
  // The same request that has just failed succeeds with the last argument true, but the handle
  // then refuses writes with -1.
  ASSERT_TRUE(file.Open(path, A::ReadWrite, S::DenyNone, CreateMode::OpenExisting, true));
  EXPECT_TRUE(file.ReadOnly());
  EXPECT_EQ(file.WriteAt(0, "x", 1), -1);
}

TEST(FileTest, PositionsBeyondFourGigabytes) {
  const test_support::TempDir dir;
  const std::string path = dir / "sparse.bin";
  File file;
  ASSERT_TRUE(file.Open(path, A::ReadWrite, S::Exclusive, CreateMode::CreateAlways));
  // The offset is 4294967301; cut to 32 bits it would be 5, and the size checked below would come
  // out as 8.
  const int64_t far = (int64_t{1} << 32) + 5;
  ASSERT_EQ(file.WriteAt(far, "abc", 3), 3);
  EXPECT_EQ(file.Size(), far + 3);
  char back[3];
  EXPECT_EQ(file.ReadAt(far, back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  // From far + 1 just "b" and "c" remain, so a request for 3 bytes yields 2 and is not an error.
  EXPECT_EQ(file.ReadAt(far + 1, back, 3), 2);  // short at the end
  EXPECT_TRUE(file.Truncate(0));
}

}  // namespace
}  // namespace base
