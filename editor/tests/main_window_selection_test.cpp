// Selection, keys, drag and drop and delete in the main window, driven
// through real mouse and key events on the shown window.
#include <QTabBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "editor/main_window.h"
#include "editor/tests/shown_window_fixture.h"
#include "platform/base/fs.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/drag_controller.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/section_list_box.h"

namespace editor {
namespace {

using editor_test::MakeAlbum;
using editor_test::PictureRow;

using SelectionTest = editor_test::ShownWindowTest;
using editor_test::Name;

using Cells = std::vector<int>;

TEST_F(SelectionTest, ClicksFollowThePlainCtrlAndShiftRules) {
  Open();
  ShowAlbum(12);  // tabs Beach (9 pictures) and Beach.. (3)
  const struct {
    int cell;
    Qt::KeyboardModifiers mods;
    Cells selected;
  } steps[] = {
      {2, {}, {2}},
      {4, Qt::ControlModifier, {2, 4}},
      {7, Qt::ShiftModifier, {2, 4, 5, 6, 7}},  // from the highest other
      {5, Qt::ControlModifier, {2, 4, 6, 7}},   // only that one goes
      {6, {}, {}},                              // a selected one: all go
      {5, Qt::ShiftModifier, {1, 2, 3, 4, 5}},  // nothing else: from 1
      {8, {}, {8}},                             // an unselected one alone
  };
  for (const auto& s : steps) {
    Click(s.cell, s.mods);
    EXPECT_EQ(Selected(), s.selected) << "cell " << s.cell;
  }
  EXPECT_EQ(w->GetSelectedThumbFileNames(), std::vector<std::string>{Name(8)});
  Click(1, Qt::ControlModifier);
  EXPECT_EQ(w->GetSelectedThumbFileNames(), (std::vector<std::string>{Name(1), Name(8)}));

  // The second tab holds three pictures: its empty cells take no click.
  Key(Qt::Key_PageDown);
  Click(2);
  Click(5);
  Click(6, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), Cells{2});
}

TEST_F(SelectionTest, ArrowsMoveAcrossTabs) {
  Open();
  ShowAlbum(12);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int tab;
    Cells selected;
  } steps[] = {
      {Qt::Key_Right, {}, 0, {1}},  // from no cell to the first
      {Qt::Key_Left, {}, 0, {1}},   // the first picture of the first tab
      {Qt::Key_Down, {}, 0, {4}},
      {Qt::Key_Right, Qt::ShiftModifier, 0, {4, 5}},
      {Qt::Key_Down, Qt::ControlModifier, 0, {4, 5, 8}},
      {Qt::Key_Right, {}, 0, {9}},
      {Qt::Key_Right, {}, 1, {1}},  // past the last picture: the next tab
      {Qt::Key_Right, {}, 1, {2}},
      {Qt::Key_Up, {}, 0, {9}},  // first row: the previous tab's last
      {Qt::Key_Down, {}, 1, {1}},
      {Qt::Key_Down, {}, 1, {1}},  // the last tab ends here
  };
  for (const auto& s : steps) {
    Key(s.key, s.mods);
    EXPECT_EQ(w->PageControl1->ActivePageIndex(), s.tab) << "key " << s.key;
    EXPECT_EQ(Selected(), s.selected) << "key " << s.key;
  }
}

// A Shift range spans every place of a page, however many there are.
TEST_F(SelectionTest, AShiftRangeReachesPastPlace255) {
  Open(20, 15);
  w->Grid()->SetSelected(10, true);
  w->ImageTurnOnShiftHighLights(290);
  EXPECT_EQ(w->ThumbsSelectedCount(), 281);
  EXPECT_TRUE(w->IsThumbSelected(256));
  EXPECT_FALSE(w->IsThumbSelected(291));
}

TEST_F(SelectionTest, ViewModifyAndDoubleClickOpenOnePicture) {
  Open();
  ShowAlbum(12);
  w->ModPicture_BClick();
  Click(2);
  Click(3, Qt::ControlModifier);
  w->findChild<ui::MenuItem*>("MMenuViewModifyPicture")->trigger();
  EXPECT_EQ(shown, (std::vector<std::string>{"Please select thumb to view/modify.",
                                             "Please select only one thumb to view/modify."}));
  EXPECT_TRUE(opened.empty());
  Click(4);
  Key(Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(w->Records.PictureList[static_cast<size_t>(opened[0])].FileName, Name(4));

  QTest::mouseDClick(w->Grid(), Qt::LeftButton, {}, CellPoint(5));
  EXPECT_EQ(Selected(), Cells{5});
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(w->Records.PictureList[static_cast<size_t>(opened[1])].FileName, Name(5));
  // The second tab's empty cells open nothing.
  Key(Qt::Key_PageDown);
  QTest::mouseDClick(w->Grid(), Qt::LeftButton, {}, CellPoint(5));
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(SelectionTest, DeleteAskedOnceRemovesTheAlbumRowsAndMovesTheRestUp) {
  Open();
  ShowAlbum(5);
  w->DeletePicture_BClick();
  EXPECT_EQ(shown, std::vector<std::string>{"Please select thumb(s) to delete."});
  Click(2);
  Click(4, Qt::ControlModifier);
  for (int refusal : {ui::mrNo, ui::mrCancel}) {
    answer = refusal;
    w->findChild<ui::MenuItem*>("MMenuMMenuDeletePicture1")->trigger();
    EXPECT_EQ(w->PictureCount(), 5);
  }
  EXPECT_EQ(shown.back(), "Are you sure that you want to delete the 2 selected picture(s).");
  answer = ui::mrYes;
  Key(Qt::Key_Delete);
  EXPECT_EQ(w->PictureCount(), 3);
  EXPECT_TRUE(Selected().empty());
  std::vector<std::string> cells;
  for (int n = 1; n <= 3; ++n) cells.push_back(w->Grid()->CellAt(n).Caption);
  EXPECT_EQ(cells, (std::vector<std::string>{"p01", "p03", "p05"}));
  EXPECT_FALSE(w->Grid()->CellAt(4).Filled);
  w->AlbumOpen(Folder() + "album.alb");
  EXPECT_EQ(editor_test::Column(w->Slots.Slot1.ThumbTable, "FILENAME"),
            (std::vector<std::string>{Name(1), Name(3), Name(5)}));
}

// A folder picture whose file cannot be deleted keeps its cache row, with
// the user's caption and notes; a deleted file takes its row along.
TEST_F(SelectionTest, AFolderPictureLosesItsCacheRowOnlyWithItsFile) {
  Open();
  const std::string pics = Folder() + "pics";
  base::ForceDirectories(pics);
  for (const char* name : {"/a.bmp", "/b.bmp", "/c.bmp"}) std::ofstream(pics + name) << "x";
  for (const char* name : {"/a.bmp", "/b.bmp"})
    w->Db.DatabaseThumbSaveBmp(pics + name, "BM", 40, 40);
  ASSERT_GE(w->Nav.InsertItem(0, kItemFolder, "Pics", pics, "", 0), 0);
  w->LoadList();
  w->Section_L->OnSubItemClick(w->Section_L, 0, 0);
  ASSERT_EQ(w->PictureCount(), 3);
  // b.bmp cannot go: a folder now stands under its name.
  std::filesystem::remove(pics + "/b.bmp");
  std::filesystem::create_directory(pics + "/b.bmp");
  answer = ui::mrYes;
  Click(1);
  Click(2, Qt::ControlModifier);
  w->DeletePicture_BClick();
  EXPECT_FALSE(base::FileExists(pics + "/a.bmp"));
  EXPECT_TRUE(base::FileExists(pics + "/c.bmp"));
  std::vector<std::string> rows = editor_test::Column(w->Db.Thumbstable, "FILENAME");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, std::vector<std::string>{pics + "/b.bmp"});
  EXPECT_EQ(w->PictureCount(), 1);
}

// Dropping the selection passes each tab's own category, never one read
// from a caption: "St. Ives" has a dot, and its second tab two more.
TEST_F(SelectionTest, DropsOnAnItemOrATabPassTheStoredCategories) {
  Open(2, 2);
  std::vector<PictureRow> rows;
  for (int n = 1; n <= 5; ++n) rows.push_back({Name(n), "St. Ives"});
  rows.push_back({Name(6), ""});
  MakeAlbum(Folder() + "album.alb", "", rows);
  ASSERT_GE(w->Nav.InsertItem(1, kItemAlbum, "Album", Folder() + "album.alb", "", 0), 0);
  ASSERT_GE(w->Nav.InsertItem(1, kItemAlbum, "Other", Folder() + "other.alb", "", 1), 0);
  w->LoadList();
  w->Section_L->OnSubItemClick(w->Section_L, 1, 0);
  ASSERT_EQ(w->PageControl1->PageCount(), 3);  // album., St. Ives, St. Ives..
  ASSERT_EQ(w->PageControl1->PageCaption(2), "St. Ives..");
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageDown);
  Click(1);  // p05.jpg

  // Press on the selected picture and move past the 20-pixel threshold.
  const auto drag_to = [&](QWidget* target, QPoint at) {
    const QPoint start = CellPoint(1);
    QTest::mousePress(w->Grid(), Qt::LeftButton, {}, start);
    QTest::mouseMove(w->Grid(), start + QPoint(5, 5));
    QTest::mouseMove(w->Grid(), start + QPoint(25, 25));
    const QPoint in_window = target->mapTo(w.get(), at);
    QTest::mouseMove(w.get(), in_window);
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, in_window);
    EXPECT_FALSE(ui::DragController::Instance().Source());
    EXPECT_FALSE(w->ThumbDragging);
  };
  ui::SectionListBox* list = w->Section_L;
  list->SelectItem(1, 0);  // the albums' group open
  const QPoint other_item =
      list->viewport()->mapTo(list, QPoint(30, list->RowTop(1, 1) + list->ItemHeight() / 2));
  drag_to(list, other_item);
  QTabBar* bar = w->PageControl1->tabBar();
  drag_to(bar, bar->tabRect(1).center());
  // Beside the last tab there is no tab: nothing happens.
  drag_to(bar, QPoint(bar->tabRect(2).right() + 40, bar->tabRect(2).center().y()));

  const std::vector<std::string> names{Name(5)};
  EXPECT_EQ(added, (std::vector<Added>{{1, 1, 0, "St. Ives", names, 1, 1, ""},
                                       {1, 1, 0, "St. Ives", names, 1, 0, "St. Ives"}}));
  EXPECT_EQ(Selected(), Cells{1});
  // A click that moves a little, short of the threshold, is still a click.
  QTest::mousePress(w->Grid(), Qt::LeftButton, {}, CellPoint(1));
  QTest::mouseMove(w->Grid(), CellPoint(1) + QPoint(3, 3));
  EXPECT_TRUE(ui::DragController::Instance().Pending());
  QTest::mouseRelease(w->Grid(), Qt::LeftButton, {}, CellPoint(1) + QPoint(3, 3));
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(added.size(), 2u);
}

}  // namespace
}  // namespace editor
