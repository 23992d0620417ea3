/*
 * Checks path splitting, file identity, renaming, mask matching, directory listing and volume
 * queries. Tests that need files make them in a temporary directory through WriteText, and
 * ReadText shows what a file holds afterwards. The path and mask tests work on strings alone.
 */
#include "platform/base/fs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/stream.h"
#include "testing/temp_dir.h"

namespace base {
namespace {

// Saves through fmCreate, so an existing file of that name is replaced.
void WriteText(const std::string& path, const std::string& text) {
  TMemoryStream(std::vector<uint8_t>(text.begin(), text.end())).SaveToFile(path);
}

std::string ReadText(const std::string& path) {
  TMemoryStream m;
  m.LoadFromFile(path);
  return std::string(m.Bytes().begin(), m.Bytes().end());
}

TEST(IncludeTrailingSlash, EndsEveryPathInOneSlash) {
  // An empty path becomes the root and does not stay empty.
  EXPECT_EQ(IncludeTrailingSlash(""), "/");
  EXPECT_EQ(IncludeTrailingSlash("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSlash("/tmp"), "/tmp/");
}

TEST(RenameTest, NeverReplacesAnExistingFile) {
  const test_support::TempDir dir;
  WriteText(dir / "a", "old a");
  WriteText(dir / "b", "b");
  // The refusal is followed by reading both files, as a false result alone would not prove that
  // neither was changed.
  EXPECT_FALSE(RenameFileNoReplace(dir / "a", dir / "b"));
  EXPECT_EQ(ReadText(dir / "a"), "old a");
  EXPECT_EQ(ReadText(dir / "b"), "b");
  EXPECT_TRUE(RenameFileNoReplace(dir / "a", dir / "c"));
  EXPECT_FALSE(FileExists(dir / "a"));
  EXPECT_EQ(ReadText(dir / "c"), "old a");
}

TEST(IdentityTest, SpellingsOfOneFileAreOneFile) {
  const test_support::TempDir dir;
  WriteText(dir / "Album.alb", "x");
  ASSERT_EQ(symlink((dir / "Album.alb").c_str(), (dir / "link.alb").c_str()), 0);
  // A hard link has a path of its own and no link to follow, so comparing resolved paths cannot
  // reveal it; the identity of the file itself has to be compared.
  ASSERT_EQ(link((dir / "Album.alb").c_str(), (dir / "hard.alb").c_str()), 0);
  // The folder "sub" is never created, so the ".." has to be resolved in the text before the file
  // system is asked.
  EXPECT_TRUE(SameFile(dir / "Album.alb", dir / "./sub/../Album.alb"));
  EXPECT_TRUE(SameFile(dir / "Album.alb", dir / "/Album.alb"));
  EXPECT_TRUE(SameFile(dir / "Album.alb", dir / "link.alb"));
  EXPECT_TRUE(SameFile(dir / "Album.alb", dir / "hard.alb"));
  // Letter case makes another file on Linux.
  EXPECT_FALSE(SameFile(dir / "Album.alb", dir / "album.alb"));
  // Names of files not yet created compare by their normalised path.
  EXPECT_TRUE(SameFile(dir / "new.alb", dir / "x/../new.alb"));
  EXPECT_FALSE(SameFile(dir / "new.alb", dir / "New.alb"));
}

TEST(PathTest, Parts) {
  // The dot belongs to a folder, so the name has no extension.
  EXPECT_EQ(ExtractFileExt("/home/u/my.dir/picture"), "");
  EXPECT_EQ(ExtractFileExt("/home/u/pic.JPG"), ".JPG");
  EXPECT_EQ(ExtractFileName("/home/u/pic.jpg"), "pic.jpg");
  // The folder comes without its closing slash here and with it from ExtractFilePath.
  EXPECT_EQ(ExtractFileDir("/home/u/pic.jpg"), "/home/u");
  EXPECT_EQ(ExtractFilePath("/home/u/pic.jpg"), "/home/u/");
  EXPECT_EQ(ChangeFileExt("/a.b/c.tif", ".jpg"), "/a.b/c.jpg");
  // A ".." at the root stays at the root.
  EXPECT_EQ(NormalizePath("/a/b/../../.."), "/");
}

TEST(MaskTest, WildcardsUnderBothRules) {
  // plain: the file-system rule; search: a container's directory search,
  // where "*.*" matches every name.
  struct Case {
    const char* name;
    const char* mask;
    bool plain;
    bool search;
  };
  // "@" and "`", like "[" and "{", differ by 32 just as upper and lower case letters do, so
  // folding case by that bit alone would match them wrongly. In "abcab" against "*ab" the first
  // "ab" leaves "cab" over, so the star has to be retried further along until it covers "abc".
  const Case cases[] = {
      {"photo.JPG", "*.jpg", true, true},
      {"photo.jpeg", "*.jpg", false, false},
      {"a.b.c", "*.c", true, true},
      {"abc", "a?c", true, true},
      {"ac", "a?c", false, false},
      {"", "*", true, true},
      {"x", "", false, false},
      {"aXbXc", "a*b*c", true, true},
      {"@", "`", false, false},
      {"[", "{", false, false},
      {"abcab", "*ab", true, true},
      {"abc", "A?C", true, true},
      {"abbc", "a*c", true, true},
      {"ab", "a*c", false, false},
      {"abc", "ab", false, false},
      {"ab", "abc", false, false},
      {"", "?", false, false},
      {"abc", "*b*", true, true},
      {"x", "*.*", false, true},
      {"a.dat", "*.*", true, true},
      {"", "*.*", false, true},
      {"a*b", "a*", true, true},
      {"aab", "*a*b", true, true},
      {"abab", "*ab*ab", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.plain) << c.name << " ~ " << c.mask;
    // The same pair is matched under the second rule, which changes the result for "x" and for the
    // empty name against "*.*".
    EXPECT_EQ(MatchesMask(c.name, c.mask, {.star_dot_star_matches_all = true}), c.search)
        << c.name << " ~ " << c.mask;
  }
  EXPECT_FALSE(MatchesMask("abc", "A?C", {.ignore_case = false}));
  EXPECT_TRUE(MatchesMask("aBc", "a?c", {.ignore_case = false}));
}

TEST(ListTest, ListsMatchingEntriesSorted) {
  const test_support::TempDir dir;
  WriteText(dir / "b.PNG", "12");
  WriteText(dir / "a.png", "1");
  WriteText(dir / "c.txt", "1");
  // A folder whose name fits the mask, to show that folders are listed beside files.
  ASSERT_TRUE(CreateDir(dir / "sub.png"));
  const auto list = ListDirectory(dir, "*.png");
  // "c.txt" is left out, and "b.PNG" is kept because the mask ignores case.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "a.png");
  EXPECT_EQ(list[1].name, "b.PNG");
  EXPECT_EQ(list[1].size, 2);
  EXPECT_TRUE(list[2].is_directory);
}

TEST(VolumeTest, FactsOfTheTemporaryFolder) {
  EXPECT_GT(FreeSpace("/tmp"), 0);
  // The path need not exist for an answer; the bound is 2^31 - 1, the largest signed 32-bit size.
  EXPECT_GE(MaxFileSizeOfVolume("/tmp/does/not/exist"), 2147483647LL);
  EXPECT_FALSE(ProgramPath().empty());
  EXPECT_TRUE(DirectoryExists(ProgramFolder()));
}

}  // namespace
}  // namespace base
