/*
 * Checks the navigation list against a fresh program database, both in what its tables hold and in
 * what the list shows. Rows are written straight into the section and item tables, the list moves,
 * inserts, removes or mends them, and the result is read back from the item table and through
 * LoadList. Groups, and the items within a group, are numbered from 0 without gaps, and an item
 * refers to its group by number, so renumbering a group must renumber its items too. The click
 * test puts a recorder in the main window's place and compares the order of calls.
 */
#include "editor/navigation_list.h"

#include "editor_fixture.h"

namespace editor_test {
namespace {

using editor::kMovingPosition;
using editor::TNavigationList;

// Groups "Folders" (0) and "Albums" (1) of a new database, and a third
// group "Extra" (2); items named after their group and place ("g1i0").
class NavigationListTest : public ProgramDatabaseTest {
 protected:
  void SetUp() override {
    // The base must come first: it supplies the database and its groups 0 and 1, to which the
    // third group is added.
    ProgramDatabaseTest::SetUp();
    AddGroup(2, "Extra");
  }

  void AddGroup(int id, const std::string& caption, const std::string& opened = "",
                const std::string& fcolor = "", const std::string& bcolor = "") {
    engine::TSoloTable& s = db.MenuSectionsTable;
    s.Append();
    s.SetFieldValues("SECTIONID", id);
    s.SetFieldValues("CAPTION", caption);
    // Blank arguments leave their field unset instead of storing an empty text, so a test can have
    // a row without state or colours.
    if (!opened.empty()) s.SetFieldValues("OPENED", opened);
    if (!fcolor.empty()) s.SetFieldValues("FCOLOR", fcolor);
    if (!bcolor.empty()) s.SetFieldValues("BCOLOR", bcolor);
    s.Post();
  }
  void AddItems(int group, int count) {
    for (int i = 0; i < count; ++i)
      AddItem(group, i, "g" + std::to_string(group) + "i" + std::to_string(i));
  }

  // "caption@group.item" of every item, in SECTITEM order.
  std::vector<std::string> Items() {
    // The walk follows whichever index is active and sets none itself. After a move, the order
    // seen here therefore depends on the move having put SECTITEM back.
    std::vector<std::string> out;
    engine::TSoloTable& t = db.MenuItemsTable;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(t.FieldByName("CAPTION").AsString() + "@" +
                    t.FieldByName("SECTIONID").AsString() + "." +
                    t.FieldByName("ITEMID").AsString());
    return out;
  }
  // The list as LoadList shows it: "group: item item".
  std::vector<std::string> Shown() {
    // Reloading first means the lines come from the tables as they stand now, not from what the
    // list held before the last change.
    list.LoadList();
    std::vector<std::string> out;
    for (const editor::TNavGroup& g : list.Groups) {
      std::string line = g.Caption + ":";
      for (const editor::TNavItem& i : g.Items) line += " " + i.Caption;
      out.push_back(line);
    }
    return out;
  }

  // Rewrites a row's numbers directly, as a stopped move leaves them.
  void SetItem(int group, int item, int new_group, int new_item) {
    engine::TSoloTable& t = db.MenuItemsTable;
    // Both numbers are needed to find an item, as ITEMID starts again at 0 in each group. If the
    // row is missing, the ASSERT returns before Edit, so no other row is overwritten.
    ASSERT_TRUE(t.Locate("SECTIONID;ITEMID", base::Variant::Array({group, item}), 0));
    t.Edit();
    t.SetFieldValues("SECTIONID", new_group);
    t.SetFieldValues("ITEMID", new_item);
    t.Post();
  }
  // Changes the section row alone. Its items keep the old group number, just as they would halfway
  // through a group move.
  void SetGroup(int group, int new_group) {
    engine::TSoloTable& s = db.MenuSectionsTable;
    ASSERT_TRUE(s.Locate("SECTIONID", group, 0));
    s.Edit();
    s.SetFieldValues("SECTIONID", new_group);
    s.Post();
  }

  TNavigationList list{db};
};

TEST_F(NavigationListTest, LoadListShowsGroupsItemsColoursAndStates) {
  AddGroup(3, "Red", "T", "clRed", "");
  AddGroup(4, "Bad colour", "T", "no colour", "");
  AddItem(1, 0, "folder", editor::kItemFolder);
  AddItem(1, 1, "album", editor::kItemAlbum);
  // Kind 7 is neither folder nor album; the item is still listed, but with image index -1.
  AddItem(1, 2, "odd", 7);
  AddItem(3, 0, "r0");
  int cleared = 0;
  list.OnClearAll = [&] { ++cleared; };
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Folders:", "Albums: folder album odd",
                                               "Extra:", "Red: r0", "Bad colour:"}));
  EXPECT_EQ(cleared, 1);
  const auto& g = list.Groups;
  EXPECT_EQ(g[1].Items[0].ImageIndex, 0);
  EXPECT_EQ(g[1].Items[1].ImageIndex, 1);
  EXPECT_EQ(g[1].Items[2].ImageIndex, -1);
  EXPECT_TRUE(g[0].HasColor);
  EXPECT_EQ(g[0].Color, static_cast<ui::Color>(0x00E8FFFD));
  EXPECT_EQ(g[0].FontColor, ui::clBlack);
  EXPECT_TRUE(g[3].Expanded);
  EXPECT_TRUE(g[3].HasFontColor);
  EXPECT_EQ(g[3].FontColor, ui::clRed);
  EXPECT_FALSE(g[3].HasColor);  // a blank BCOLOR leaves the list's colour
  // A colour that does not read leaves the group's defaults, state included.
  EXPECT_FALSE(g[4].HasFontColor);
  EXPECT_FALSE(g[4].Expanded);
  EXPECT_FALSE(g[2].Expanded);
  // Group 4 was stored as opened too, yet counts as closed because its colour could not be read,
  // so group 3 is the one true entry.
  EXPECT_EQ(list.ExpandedStates(), (std::vector<bool>{false, false, false, true, false}));
}

TEST_F(NavigationListTest, ItemMovesRenumberOnlyTheItemsBetween) {
  struct Case {
    int from, to;
    std::vector<std::string> order;
  };
  // In the case 1 -> 3, g1i1 takes place 3, g1i2 and g1i3 step down to 1 and 2, and g1i0 and g1i4
  // keep their numbers. Moving to the same place changes nothing.
  const Case cases[] = {
      {0, 4, {"g1i1", "g1i2", "g1i3", "g1i4", "g1i0"}},
      {4, 0, {"g1i4", "g1i0", "g1i1", "g1i2", "g1i3"}},
      {1, 3, {"g1i0", "g1i2", "g1i3", "g1i1", "g1i4"}},
      {2, 2, {"g1i0", "g1i1", "g1i2", "g1i3", "g1i4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    // The item table is created anew for each case, so that one case's order does not carry over
    // into the next.
    db.MenuItemsTable.Close();
    db.MenuItemsTable.CreateTable();
    db.MenuItemsTable.Open();
    // Group 0 gets items numbered 0 and 1 as well. They must come through unchanged, which shows
    // that the move stays within group 1.
    AddItems(0, 2);
    AddItems(1, 5);
    list.DatabaseMenuItemMove(1, c.from, c.to);
    std::vector<std::string> expected = {"g0i0@0.0", "g0i1@0.1"};
    for (size_t i = 0; i < c.order.size(); ++i)
      expected.push_back(c.order[i] + "@1." + std::to_string(i));
    EXPECT_EQ(Items(), expected);
    EXPECT_EQ(db.MenuItemsTable.IndexName(), "SECTITEM");
  }
}

TEST_F(NavigationListTest, AGroupMoveTakesItsItemsAlong) {
  AddItems(0, 1);
  AddItems(1, 2);
  AddItems(2, 2);
  // Extra goes from 2 to 0, which pushes Folders to 1 and Albums to 2. The item rows must change
  // their SECTIONID in step, or they would show under the wrong captions.
  list.DatabaseMenuGroupMove(2, 0);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Extra: g2i0 g2i1", "Folders: g0i0", "Albums: g1i0 g1i1"}));
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"g2i0@0.0", "g2i1@0.1", "g0i0@1.0", "g1i0@2.0", "g1i1@2.1"}));
  // The reverse move has to restore the first arrangement, items included.
  list.DatabaseMenuGroupMove(0, 2);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Folders: g0i0", "Albums: g1i0 g1i1", "Extra: g2i0 g2i1"}));
  list.DatabaseMenuGroupMove(1, 1);
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"g0i0@0.0", "g1i0@1.0", "g1i1@1.1", "g2i0@2.0", "g2i1@2.1"}));
  EXPECT_EQ(db.MenuSectionsTable.IndexName(), "SECTID");
}

TEST_F(NavigationListTest, InsertionAndRemovalKeepTheNumberingContiguous) {
  AddItems(1, 3);
  // Inserting at place 0 shifts the three items to 1, 2 and 3. That leaves 4 as the next free
  // place, where the following call appends.
  EXPECT_EQ(list.InsertItem(1, editor::kItemFolder, "new", "/pics", "", 0), 0);
  EXPECT_EQ(list.InsertItem(1, editor::kItemAlbum, "last", "/a.alb", "", 4), 4);
  EXPECT_EQ(Shown()[1], "Albums: new g1i0 g1i1 g1i2 last");
  // The order is now new, g1i0, g1i1, g1i2, last. Taking out place 1 closes the gap, so last drops
  // from 4 to 3, the place removed next.
  list.RemoveItem(1, 1);  // g1i0
  list.RemoveItem(1, 3);  // the last one: no move
  EXPECT_EQ(Items(), (std::vector<std::string>{"new@1.0", "g1i1@1.1", "g1i2@1.2"}));
  EXPECT_EQ(list.InsertGroup("Second", "", "clRed", "about", 1), 1);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Folders:", "Second:", "Albums: new g1i1 g1i2", "Extra:"}));
  // Inserting Second had pushed Albums from 1 to 2, and removing Folders brings it back to 1. That
  // is why the item numbers at the end equal those from before the two group changes.
  list.RemoveGroup(0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Second:", "Albums: new g1i1 g1i2", "Extra:"}));
  list.RemoveGroup(2);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Second:", "Albums: new g1i1 g1i2"}));
  EXPECT_EQ(Items(), (std::vector<std::string>{"new@1.0", "g1i1@1.1", "g1i2@1.2"}));
}

// What a run stopped inside a move leaves behind, and what start-up makes
// of it.
TEST_F(NavigationListTest, BrokenNumberingIsMendedInTheCurrentOrder) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> shown;
  };
  // In the damaged cases the displaced row ends up last: an item numbered 5 beside one numbered 1
  // becomes 1 and 0. Where a group row was displaced, its items still carry the old number and
  // must be joined to it again.
  const Case cases[] = {
      {"intact", [] {}, {"Folders: g0i0 g0i1", "Albums: g1i0", "Extra:"}},
      {"item marked",
       [this] { SetItem(0, 0, 0, kMovingPosition); },
       {"Folders: g0i1 g0i0", "Albums: g1i0", "Extra:"}},
      {"item gap",
       [this] { SetItem(0, 0, 0, 5); },
       {"Folders: g0i1 g0i0", "Albums: g1i0", "Extra:"}},
      // The group row was marked, its item not yet.
      {"group marked before its items",
       [this] { SetGroup(0, kMovingPosition); },
       {"Albums: g1i0", "Extra:", "Folders: g0i0 g0i1"}},
      {"group gap", [this] { SetGroup(1, 6); }, {"Folders: g0i0 g0i1", "Extra:", "Albums: g1i0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (engine::TSoloTable* t : {&db.MenuSectionsTable, &db.MenuItemsTable}) {
      t->Close();
      t->CreateTable();
      t->Open();
    }
    // Recreating the tables also removed the two groups of the new database, so all three are
    // added by hand. Extra stays empty, to cover a group without items.
    AddGroup(0, "Folders");
    AddGroup(1, "Albums");
    AddGroup(2, "Extra");
    AddItems(0, 2);
    AddItems(1, 1);
    c.damage();
    // The result is true when something had to be mended, hence false for the intact case. The
    // std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(list.CheckNumbering(), std::string(c.name) != "intact");
    EXPECT_EQ(Shown(), c.shown);
    // A second run finds nothing left to do, so the first one mended the numbering completely.
    EXPECT_FALSE(list.CheckNumbering());
  }
}

TEST_F(NavigationListTest, ThumbsSelectedCountCountsVisibleFrames) {
  EXPECT_EQ(editor::ThumbsSelectedCount({}), 0);
  EXPECT_EQ(editor::ThumbsSelectedCount({true, false, true, true}), 3);
}

// The main window as an item click sees it.
class FakeHost : public editor::TNavigationHost {
 public:
  bool Busy() override { return busy; }
  // Both changes of the flag are recorded, so a test can see that the hourglass goes up first and
  // comes down last.
  void SetBusy(bool b) override {
    busy = b;
    calls.push_back(b ? "busy" : "idle");
  }
  void ClearAll() override { calls.push_back("clear"); }
  void ProcessMessages() override { calls.push_back("paint"); }
  void EnableDetachEntries(bool album, bool folder) override {
    calls.push_back(std::string("detach ") + (album ? "album" : "-") + "/" +
                    (folder ? "folder" : "-"));
  }
  bool AlbumOpen(const std::string& file) override {
    calls.push_back("open " + file);
    return album_opens;
  }
  // Loading also sets the picture count, which makes the later PictureCount answer more than 0, as
  // after a real load.
  void LoadPictureRecords(const std::string& f) override {
    calls.push_back("folder " + f), pictures = 2;
  }
  void LoadAlbumRecords(const std::string& f) override {
    calls.push_back("album " + f), pictures = 3;
  }
  int PictureCount() override { return pictures; }
  void ShowThumbs(int page) override { calls.push_back("show " + std::to_string(page)); }

  bool busy = false;
  bool album_opens = true;
  int pictures = 0;
  std::vector<std::string> calls;
};

TEST_F(NavigationListTest, AnItemClickLoadsTheItemUnlessTheHourglassShows) {
  AddItem(0, 0, "pics", editor::kItemFolder, "/pics");
  AddItem(1, 0, "gone", editor::kItemAlbum, "/gone.alb");
  FakeHost host;
  list.Section_LSubItemClick(host, 0, 0);
  // The old thumbnails are cleared and the window painted before the load begins, and the first
  // page is shown once the records are there.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "clear", "paint", "detach -/folder",
                                                  "folder /pics", "show 0", "idle"}));
  EXPECT_FALSE(list.ShowingAlbum);
  host.calls.clear();
  // The count left by the folder is reset, so that the failed album starts with no pictures. Then
  // neither a load nor a page is expected, but the hourglass must still come down.
  host.pictures = 0;
  host.album_opens = false;
  list.Section_LSubItemClick(host, 1, 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "clear", "paint", "detach album/-",
                                                  "open /gone.alb", "idle"}));
  // The selection and the album state follow the click even though the album did not open.
  EXPECT_TRUE(list.ShowingAlbum);
  EXPECT_EQ(list.CurrentGroupIndex, 1);
  host.calls.clear();
  host.busy = true;
  list.Section_LSubItemClick(host, 0, 0);
  // While busy, a click and a selection change are both dropped: no calls, and group 1 stays
  // current.
  list.Section_LChange(host, 2, -1);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(list.CurrentGroupIndex, 1);
  host.busy = false;
  list.Section_LChange(host, 2, -1);
  EXPECT_EQ(list.CurrentGroupIndex, 2);
  EXPECT_EQ(list.CurrentItemIndex, -1);
  // Right clicks select without loading, and are not held back by the hourglass.
  host.busy = true;
  EXPECT_EQ(list.Section_LSubItemRClick(host, 0, 0), editor::kItemFolder);
  EXPECT_EQ(list.Section_LSubItemRClick(host, 1, 0), editor::kItemAlbum);
  // There is no item 9 in group 1, so the kind returned is 0, yet 9 still becomes the current
  // item.
  EXPECT_EQ(list.Section_LSubItemRClick(host, 1, 9), 0);
  // The list was last emptied before the busy checks, so these three entries also show that the
  // selection change to group 2 made no host calls.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear", "clear", "clear"}));
  EXPECT_EQ(list.CurrentItemIndex, 9);
  // A right click on a group header changes the group alone; the item index keeps its 9.
  list.Section_LSectionRClick(0);
  EXPECT_EQ(list.CurrentGroupIndex, 0);
  EXPECT_EQ(list.CurrentItemIndex, 9);
}

}  // namespace
}  // namespace editor_test
