/*
 * Checks the temporary folder class on the real file system: distinct names, access mode, removal
 * with contents, and its use of TMPDIR, which the second test changes for the whole process and
 * restores at its end.
 */
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsAFreshPrivateFolderRemovedWithItsContents) {
  // Declared outside the block because the path is needed after the folder's object has been
  // destroyed.
  std::string kept;
  {
    TempDir dir;
    TempDir other;
    kept = dir.Path();
    EXPECT_NE(dir.Path(), other.Path());
    struct stat st {};
    ASSERT_EQ(stat(dir.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(dir / "a.bin", dir.Path() + "/a.bin");
    fs::create_directories(dir / "sub/deeper");
    std::ofstream(dir / "sub/deeper/f") << "x";
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, LivesUnderTmpdirAndRefusesAFolderItCannotMake) {
  const char* saved = std::getenv("TMPDIR");
  // Copied before setenv runs, since that call may invalidate the text getenv points to.
  const std::string before = saved ? saved : "";
  TempDir parent("parent");
  setenv("TMPDIR", parent.Path().c_str(), 1);
  {
    TempDir inside("named");
    EXPECT_EQ(inside.Path().rfind(parent.Path() + "/named-", 0), 0u) << inside.Path();
  }
  setenv("TMPDIR", (parent / "missing").c_str(), 1);
  // TMPDIR now names a folder that does not exist, so looking up the temporary folder already
  // fails and mkdtemp is not reached.
  EXPECT_THROW(TempDir(), std::runtime_error);
  if (saved) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace test_support
