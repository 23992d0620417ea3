/*
 * Creates real files in the temporary folder and checks their names, type and permissions, then
 * removes them.
 */
#include "imaging/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/fs.h"

namespace imaging {
namespace {

TEST(CreateTempFile, CreatesNumberedPrivateFilesExclusively) {
  const std::string first = CreateTempFile("En", "tif");
  const std::string second = CreateTempFile("En", ".tif");
  const std::string folder = base::IncludeTrailingSlash(TempFolder());
  EXPECT_EQ(first.substr(0, folder.size()), folder);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.ends_with(".tif"));
  // lstat reports a link as a link, so S_ISREG below also proves that the name is not one.
  struct stat st;
  ASSERT_EQ(lstat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(TempFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A name taken by a link is skipped, never followed.
  const std::string next = folder + "Lk0.x";
  // The target does not exist, so a check that follows links would take this name as free.
  ASSERT_EQ(symlink("/nonexistent-target", next.c_str()), 0);
  const std::string made = CreateTempFile("Lk", "x");
  EXPECT_EQ(made, folder + "Lk1.x");
  for (const std::string& f : {first, second, next, made}) unlink(f.c_str());
}

}  // namespace
}  // namespace imaging
