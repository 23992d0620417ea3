/*
 * Checks how a list of pictures is spread over tabs and how it is filled from an album table or
 * from folders on disk. The grid is set to 2 x 2, so a tab holds four pictures and a handful of
 * records already reaches a second one. Tests fill the list by hand or through a loader, then
 * compare captions, categories and places. Each record points to its tab by index, so the tabs
 * must be laid out before places are read.
 */
#include "editor/picture_records.h"

#include <algorithm>
#include <filesystem>

#include "editor_fixture.h"
#include "platform/base/fs.h"

namespace editor_test {
namespace {

using editor::AList;
using editor::TPictureRecords;

// The defaulted comparison lets whole lists of places be compared in one expectation.
struct Placed {
  std::string tab;
  int place;
  bool operator==(const Placed&) const = default;
};

// at() throws for a tab index outside the list, so a record without a valid tab fails the test
// instead of reading stray memory.
std::vector<Placed> Places(const TPictureRecords& r) {
  std::vector<Placed> out;
  for (const AList& e : r.PictureList)
    out.push_back({r.Tabs.at(static_cast<size_t>(e.TabIndex)), e.PagePos});
  return out;
}

std::vector<std::string> Captions(const TPictureRecords& r) {
  std::vector<std::string> out;
  for (const AList& e : r.PictureList) out.push_back(e.Caption);
  return out;
}

// 2 x 2 places, sorted by file name.
TPictureRecords Records(std::vector<std::string>* status = nullptr) {
  TPictureRecords r;
  r.DisplayCountWidth = 2;
  r.DisplayCountHeight = 2;
  r.ThumbSortOrder = 1;
  // The callback keeps the raw pointer, so the caller's vector must outlive the returned records
  // and any copy of them.
  if (status != nullptr) r.OnStatusText = [status](const std::string& s) { status->push_back(s); };
  return r;
}

AList Picture(const std::string& file, const std::string& category) {
  AList e;
  e.FileName = file;
  e.Category = category;
  return e;
}

TEST(PictureTabsTest, TabsRunPerCategoryWithTheCaptionRules) {
  TPictureRecords r = Records();
  // Seven pictures fill one tab of four and put three on the next. B then starts a tab of its own
  // although the second A tab has a free place.
  for (int i = 0; i < 7; ++i) r.PictureList.push_back(Picture("a" + std::to_string(i), "A"));
  for (int i = 0; i < 2; ++i) r.PictureList.push_back(Picture("b" + std::to_string(i), "B"));
  r.LoadRecordTabs("/albums/Any.alb");
  EXPECT_EQ(r.Tabs, (std::vector<std::string>{"A", "A..", "B"}));
  EXPECT_EQ(Places(r), (std::vector<Placed>{{"A", 1},
                                            {"A", 2},
                                            {"A", 3},
                                            {"A", 4},
                                            {"A..", 1},
                                            {"A..", 2},
                                            {"A..", 3},
                                            {"B", 1},
                                            {"B", 2}}));
  EXPECT_EQ(r.ActivePageIndex, 0);

  TPictureRecords family = Records();
  // Nine pictures without a category need 4 + 4 + 1 places. Their tabs take the album's name with
  // a dot, and each further tab adds two more dots, so the last two captions are equal.
  for (int i = 0; i < 9; ++i) family.PictureList.push_back(Picture("f" + std::to_string(i), ""));
  family.LoadRecordTabs("/albums/Family.alb");
  EXPECT_EQ(family.Tabs, (std::vector<std::string>{"Family.", "Family...", "Family..."}));

  TPictureRecords none = Records();
  none.LoadRecordTabs("/albums/Family.alb");
  EXPECT_TRUE(none.Tabs.empty());
  EXPECT_EQ(none.ActivePageIndex, -1);
}

// A tab keeps the category it shows: dots in a category's own name never
// make it read as another category, or as none.
TEST(PictureTabsTest, EachTabKeepsItsCategoryWhateverItsCaption) {
  TPictureRecords r = Records();
  r.ThumbSortOrder = -1;  // as loaded
  // Five records of the first category need two tabs. The others hold dots inside the name,
  // nothing at all, and dots only.
  const std::string categories[] = {"St. Ives", "St. Ives", "St. Ives", "St. Ives", "St. Ives",
                                    "a.b.c", "", "..."};
  for (const std::string& c : categories) r.PictureList.push_back(Picture("p.jpg", c));
  r.LoadRecordTabs("/albums/Trip.alb");
  EXPECT_EQ(r.Tabs, (std::vector<std::string>{"St. Ives", "St. Ives..", "a.b.c", "Trip.", "..."}));
  EXPECT_EQ(r.TabCategories,
            (std::vector<std::string>{"St. Ives", "St. Ives", "a.b.c", "", "..."}));
  EXPECT_EQ(r.TabCategory(4), "...");
  // An index outside the tabs gives an empty string, the same answer as for tab 3, which shows the
  // pictures without a category.
  EXPECT_EQ(r.TabCategory(5), "");
  EXPECT_EQ(r.TabCategory(-1), "");
}

TEST(PictureTabsTest, PlacesAreRenumberedAfterDeletionsAndMappedFromTheActiveTab) {
  TPictureRecords r = Records();
  for (int i = 0; i < 6; ++i) r.PictureList.push_back(Picture("p" + std::to_string(i), "A"));
  r.LoadRecordTabs("x.alb");
  // The result is the highest zero-based place on the active tab: 3 for four pictures, 1 for two,
  // and -1 when there are none.
  EXPECT_EQ(r.GetPicturesCurrentPage(), 3);
  r.PictureList.erase(r.PictureList.begin() + 1);
  // Erasing leaves the old place numbers in the records, so they have to be renumbered. The gap is
  // not filled from the next tab: A keeps three pictures and A.. keeps its two.
  r.PictureListResetRecords();
  EXPECT_EQ(Places(r), (std::vector<Placed>{{"A", 1}, {"A", 2}, {"A", 3}, {"A..", 1}, {"A..", 2}}));
  EXPECT_EQ(r.Tabs.size(), 2u);
  r.ActivePageIndex = 1;
  // Three records lie on the first tab, so place 2 of the second is list index 3 + 2 - 1 = 4.
  EXPECT_EQ(r.RecordIDToPictureListID(2), 4);
  EXPECT_EQ(r.RecordIDToPictureListID(3), -1);  // an empty place: none, never the first
  EXPECT_EQ(r.GetPicturesCurrentPage(), 1);
  r.Clear();
  EXPECT_EQ(r.GetPicturesCurrentPage(), -1);
}

class AlbumRecordsTest : public EditorTest {};

TEST_F(AlbumRecordsTest, RecordsLoadWithDefaultCaptionsAndUnreadableOnesAreDropped) {
  const std::string file = Folder() + "Family.alb";
  // A missing and an empty caption both fall back to the file name. The rows with date 0 or
  // without a size are the two that get dropped, which leaves four of six.
  MakeAlbum(file, "",
            {{"a.JPG", "", std::nullopt},
             {"Beach.jpg.JPG", "", ""},
             {"named.png", "Trips", "My caption", 45000, "2.00", "some notes"},
             {"nodate.jpg", "", std::nullopt, 0},
             {"nosize.jpg", "", std::nullopt, 45000, std::nullopt},
             {"nonotes.tif", "", "x", 45000, "1.00", ""}});
  ScriptedPrompts prompts;
  editor::TAlbumSlots slots(prompts);
  ASSERT_TRUE(slots.AlbumOpen(file));
  std::vector<std::string> status;
  TPictureRecords r = Records(&status);
  r.LoadAlbumRecords(slots.Slot1.ThumbTable, file);
  EXPECT_EQ(status, std::vector<std::string>{" 4 pictures"});
  EXPECT_EQ(Captions(r), (std::vector<std::string>{"a", "Beach", "x", "My caption"}));
  EXPECT_EQ(r.Tabs, (std::vector<std::string>{"Family.", "Trips"}));
  // The records without a category come first, so the one in Trips is last.
  const AList& named = r.PictureList.back();
  EXPECT_EQ(named.FileSize, "2.00");
  EXPECT_EQ(named.PicDate, 45000);
  EXPECT_EQ(named.PicDate2, 45000);
  EXPECT_TRUE(named.HasNotes);
  EXPECT_FALSE(r.PictureList[2].HasNotes);
  EXPECT_EQ(slots.Slot1.ThumbTable.IndexName(), "FNAMECAT");
  // An unknown sort order keeps the order of the table's index.
  TPictureRecords loaded = Records();
  loaded.ThumbSortOrder = 9;
  loaded.LoadAlbumRecords(slots.Slot1.ThumbTable, file);
  std::vector<std::string> names;
  for (const AList& e : loaded.PictureList) names.push_back(e.FileName);
  // The expected order comes from walking the table itself, less the two rows that the loader
  // drops.
  std::vector<std::string> walk = Column(slots.Slot1.ThumbTable, "FILENAME");
  walk.erase(
      std::remove_if(walk.begin(), walk.end(),
                     [](const std::string& n) { return n == "nodate.jpg" || n == "nosize.jpg"; }),
      walk.end());
  EXPECT_EQ(names, walk);

  MakeAlbum(Folder() + "empty.alb", "", {});
  ASSERT_TRUE(slots.AlbumOpen(Folder() + "empty.alb"));
  TPictureRecords empty = Records(&status);
  empty.LoadAlbumRecords(slots.Slot1.ThumbTable, Folder() + "empty.alb");
  // The text for no pictures has no leading blank, unlike the one for four.
  EXPECT_EQ(status.back(), "0 pictures");
  EXPECT_TRUE(empty.Tabs.empty());
}

// Holiday/ with two pictures and a text file, Holiday/Beach/ with one, and
// Holiday/Beach/Deep/ with one that is not listed.
TEST_F(ProgramDatabaseTest, AFolderListsItsOwnPicturesAndItsDirectSubFolders) {
  const std::string holiday = Folder() + "Holiday";
  std::filesystem::create_directories(holiday + "/Beach/Deep");
  WriteFile(holiday + "/sun.jpg", 1500);
  WriteFile(holiday + "/Moon.PNG", 10);
  WriteFile(holiday + "/notes.txt", 10);
  WriteFile(holiday + "/Beach/wave.jpg", 2000);
  WriteFile(holiday + "/Beach/Deep/fish.jpg", 10);
  // The cache gives sun.jpg its caption; a row of another letter case is
  // another file.
  db.DatabaseThumbSaveBmp(holiday + "/sun.jpg", "BM", 80, 80);
  db.DatabaseThumbSaveBmp(holiday + "/moon.png", "BM", 80, 80);
  for (const auto& [name, caption] :
       {std::pair{"/sun.jpg", "Sunny"}, std::pair{"/moon.png", "Wrong"}}) {
    // Locate makes the found row the current one, and the edit below changes whichever row is
    // current, so the test stops here if the row is missing.
    ASSERT_TRUE(db.Thumbstable.Locate("FILENAME", holiday + name, 0));
    db.Thumbstable.Edit();
    db.Thumbstable.SetFieldValues("CAPTION", caption);
    db.Thumbstable.Post();
  }
  std::vector<std::string> status;
  TPictureRecords r = Records(&status);
  r.ThumbSortOrder = 0;
  r.LoadPictureRecords(holiday + "/", &db.Thumbstable);
  // Two pictures of the folder and one of Beach are counted; the text file and the picture in Deep
  // are not.
  EXPECT_EQ(status, std::vector<std::string>{" 3 pictures"});
  EXPECT_EQ(r.Tabs, (std::vector<std::string>{"Beach", "Holiday."}));
  EXPECT_EQ(r.TabCategories, (std::vector<std::string>{"Beach", ""}));
  // Moon.PNG takes its caption from its own name, because the cached row is spelled moon.png.
  EXPECT_EQ(Captions(r), (std::vector<std::string>{"wave", "Moon", "Sunny"}));
  const AList& wave = r.PictureList[0];
  // The record's category ends in a blank, while the tab's category has none.
  EXPECT_EQ(wave.Category, "Beach ");
  EXPECT_EQ(wave.FileName, holiday + "/Beach/wave.jpg");
  // Sizes are in units of 1000 bytes: 2000 bytes read as 2.00, where units of 1024 would give
  // 1.95.
  EXPECT_EQ(wave.FileSize, "2.00");
  EXPECT_GT(wave.PicDate, 0);
  EXPECT_EQ(wave.PicDate, wave.PicDate2);
  EXPECT_EQ(r.PictureList[1].Category, "Holiday.");
}

TEST(DefaultCaptionTest, TheExtensionGoesEverywhereInTheName) {
  EXPECT_EQ(editor::DefaultCaption("a.JPG"), "a");
  // The folder is dropped and the last extension, .Jpg, is removed wherever it occurs, in either
  // letter case.
  EXPECT_EQ(editor::DefaultCaption("/p/x.jpg.Jpg"), "x");
  EXPECT_EQ(editor::DefaultCaption("  no extension "), "no extension");
  // The 120 letters left without the extension are cut to 100.
  EXPECT_EQ(editor::DefaultCaption(std::string(120, 'n') + ".png").size(), 100u);
}

}  // namespace
}  // namespace editor_test
