/*
 * Exercises the container's directory on a real page file: path lookup, slot allocation, mask
 * searches and open counts. Entries are addressed by item index, and lookups report failure
 * through small negative codes, which these tests pin down. Most tests go through TDIRManager,
 * which keeps its entries in linked pages of the page file; the mask test fills a TDIRArray
 * directly and needs no file.
 */
#include "storage/container/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/base/fs.h"
#include "storage/container/dir_array.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::FileRec;
using storage::TDIRManager;
using test_support::TempDir;

// Member order matters: the page file needs the temporary directory, the space manager needs the
// page file, and the directory needs both. Destruction runs the other way, so the page file is
// gone before its directory.
struct Dir {
  explicit Dir(int32_t page_size = 4096)
      : pf(temp / "c", storage::omCreate, {.page_size = page_size}), fs(pf), dir(pf, fs) {}
  TempDir temp;
  storage::TPageFileManager pf;
  storage::TFreeSpaceManager fs;
  TDIRManager dir;
};

// A hostile search mask of 40 "*a" and a final "b" over 1,000 names: the
// matcher's work stays linear in name and mask length (a backtracking matcher
// takes exponential time here), and the matches are exactly the names that
// end in "ab" after 39 more 'a'.
TEST(DirectorySearch, HostileMaskTakesLinearSteps) {
  std::string mask;
  for (int i = 0; i < 40; ++i) mask += "*a";
  mask += 'b';
  storage::TDIRArray array;
  std::vector<std::string> names;
  std::mt19937 random(17);
  for (int i = 0; i < 1000; ++i) {
    std::string name(size_t(20 + random() % 230), 'a');
    // About a quarter of the letters become b, x or A. The capital still counts as an 'a', because
    // matching ignores case.
    for (char& c : name)
      if (random() % 4 == 0) c = "bxA"[random() % 3];
    // The running number makes each name unique, so comparing sets loses nothing. Only odd items
    // end in "ab" and can match.
    names.push_back(name + std::to_string(i) + (i % 2 ? "ab" : "a"));
    FileRec rec;
    rec.SetName(names.back());
    rec.SetParent(-1);
    array.AddItem(rec);
  }
  std::set<std::string> expected;
  uint64_t bound = 0;
  for (const std::string& name : names) {
    // The last two characters are left out because the final "ab" already serves the mask's 40th
    // 'a' and its 'b'. The other 39 must come from what precedes them.
    const size_t a_count = size_t(
        std::count_if(name.begin(), name.end() - 2, [](char c) { return c == 'a' || c == 'A'; }));
    if (name.ends_with("ab") && a_count >= 39) expected.insert(name);
    // The mask is 81 characters long, so a name of 100 characters adds 3 * 181 = 543 steps to the
    // allowance.
    bound += 3 * (name.size() + mask.size());
  }
  ASSERT_FALSE(expected.empty());
  // At most 500 names end in "ab", so staying below 500 proves that some of them were rejected for
  // having too few 'a'.
  ASSERT_LT(expected.size(), names.size() / 2);
  // The step counter runs on across searches, so only its growth during this one is compared with
  // the bound.
  const uint64_t before = base::MaskMatchSteps();
  std::set<std::string> found;
  storage::TSearchRec sr;
  for (int32_t r = array.FindFirst(mask, 0, -1, sr); r == 0; r = array.FindNext(sr))
    found.insert(sr.Name);
  array.FindClose(sr);
  EXPECT_LE(base::MaskMatchSteps() - before, bound);
  EXPECT_EQ(found, expected);
}

TEST(Directory, PathResolution) {
  Dir d;
  ASSERT_TRUE(d.dir.ForceDirectories("a\\b"));
  ASSERT_GE(d.dir.AddFile("a\\b\\f.dat", "", "", ""), 0);
  ASSERT_GE(d.dir.AddFile("f.dat", "", "", ""), 0);
  const int32_t a = d.dir.FindItem("a"), b = d.dir.FindItem("a/b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  struct Case {
    const char* path;
    int32_t expect;
  };
  // The root resolves to -1, which is no error. A missing name in the root gives -2, as do an
  // empty path, a doubled separator and a trailing one. A name missing from an existing
  // subdirectory gives -3: f.dat exists in the root but not in a.
  const Case cases[] = {
      {"\\", -1},         {"/", -1},          {"\\a\\b", b},     {"a/b", b},
      {"A/B", b},         {"a//b", -2},       {"nothing", -2},   {"a/f.dat", -3},
      {"a/b/..", a},      {"", -2},           {"a\\", -2},
  };
  for (const Case& c : cases) EXPECT_EQ(d.dir.FindItem(c.path), c.expect) << c.path;
  EXPECT_EQ(d.dir.GetItemPath(d.dir.FindItem("a/b/f.dat")), "\\a\\b\\f.dat");
  EXPECT_TRUE(d.dir.DirectoryExists("f.dat"));
}

TEST(Directory, EntriesFillPagesAndSlotsAreReused) {
  Dir d;
  EXPECT_EQ(d.pf.Header().DirPageCount(), 0);
  // Seven entries fill a 4096-byte page, so f0 to f6 share the first page and f7 has to open a
  // second one.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(d.dir.AddFile("f" + std::to_string(i), "", "", ""), i);
  EXPECT_EQ(d.dir.DirPages().size(), 1u);
  EXPECT_EQ(d.pf.Header().FirstDirPage(), d.dir.DirPages()[0]);
  ASSERT_EQ(d.dir.AddFile("f7", "", "", ""), 7);
  ASSERT_EQ(d.dir.DirPages().size(), 2u);
  storage::TPageBuffer first;
  // Size 0 reads only the page header, which is enough to check the link to the second page.
  d.pf.ReadPage(first, d.dir.DirPages()[0], 0);
  EXPECT_EQ(first.NextPage, d.dir.DirPages()[1]);
  // Deleting only marks the entry. Its index becomes available again, so the next added file gets
  // 3 instead of a new slot at the end.
  FileRec rec = d.dir.Item(3);
  rec.SetDeleted(true);
  d.dir.WriteItem(3, rec);
  EXPECT_EQ(d.dir.FindItem("f3"), -2);
  EXPECT_EQ(d.dir.AddFile("g", "", "", ""), 3);
  // Stored names are cut to 259 characters, yet a lookup with all 300 still finds the entry.
  const std::string long_name(300, 'x');
  const int32_t item = d.dir.AddFile(long_name, "", "", "");
  EXPECT_EQ(d.dir.Item(item).Name(), std::string(259, 'x'));
  EXPECT_EQ(d.dir.FindItem(long_name), item);
  // A reload sees the same entries.
  TDIRManager again(d.pf, d.fs);
  EXPECT_EQ(again.ItemCount(), d.dir.ItemCount());
  EXPECT_EQ(again.FindItem("g"), 3);
  EXPECT_EQ(again.FindItem(std::string(259, 'x')), item);
}

TEST(Directory, SearchesListFilesAndDirectories) {
  Dir d;
  ASSERT_TRUE(d.dir.CreateDirectory("sub"));
  EXPECT_FALSE(d.dir.CreateDirectory("sub"));
  ASSERT_GE(d.dir.AddFile("one.dat", "", "", ""), 0);
  ASSERT_GE(d.dir.AddFile("two.idx", "", "", ""), 0);
  // Collects the names of one search and checks its end states: -5 once the matches are used up,
  // and -4 when the record is used after FindClose.
  const auto list = [&](const std::string& path, int32_t attr) {
    storage::TSearchRec sr;
    std::vector<std::string> names;
    for (int32_t r = d.dir.FindFirst(path, attr, sr); r == 0; r = d.dir.FindNext(sr))
      names.push_back(sr.Name);
    EXPECT_EQ(d.dir.FindNext(sr), -5);
    d.dir.FindClose(sr);
    EXPECT_EQ(d.dir.FindNext(sr), -4);
    return names;
  };
  EXPECT_EQ(list("*.*", 0), (std::vector<std::string>{"one.dat", "two.idx"}));
  // The attribute adds directories to the files, giving sub as a third name. It also shows that
  // "*.*" matches a name without a dot.
  EXPECT_EQ(list("*.*", storage::faDirectory).size(), 3u);
  EXPECT_EQ(list("/*.dat", 0), (std::vector<std::string>{"one.dat"}));
  storage::TSearchRec sr;
  // A missing directory (-2) is told apart from an existing one in which nothing matches (-5).
  EXPECT_EQ(d.dir.FindFirst("missing/*.*", 0, sr), -2);
  d.dir.FindClose(sr);
  EXPECT_EQ(d.dir.FindFirst("*.none", 0, sr), -5);
  d.dir.FindClose(sr);
}

TEST(Directory, OpenCountsAndAccessTimes) {
  Dir d;
  const int32_t item = d.dir.AddFile("f", "", "", "");
  FileRec rec = d.dir.Item(item);
  // An access time of 1 is a marker that opening must overwrite, so the test needs no waiting for
  // the clock to move.
  rec.SetAccessed(1);
  d.dir.WriteItem(item, rec);
  std::string key;
  EXPECT_EQ(d.dir.OpenItem("f", "", key), item);
  EXPECT_EQ(d.dir.GetOpenCount(item), 1);
  EXPECT_NE(d.dir.Item(item).Accessed(), 1u);
  // An open item refuses to be renamed. After the close, changing only the case works, although
  // lookups ignore case: the item does not collide with itself.
  EXPECT_FALSE(d.dir.RenameItem("f", "g"));
  d.dir.CloseItem(item);
  EXPECT_EQ(d.dir.GetOpenCount(item), 0);
  EXPECT_EQ(d.dir.GetOpenCount(99), -1);
  EXPECT_TRUE(d.dir.RenameItem("f", "F"));
  EXPECT_EQ(d.dir.Item(item).Name(), "F");
  // OpenItem reports a missing file as -1, the value FindItem uses for the root, so the two
  // results must not be mixed up.
  EXPECT_EQ(d.dir.OpenItem("missing", "", key), -1);
}

}  // namespace
