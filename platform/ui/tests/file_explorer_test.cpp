/*
 * Runs the folder model and its two views against a real temporary folder tree and against literal
 * tables. The model tests call static functions that list, match masks, find parents and parse a
 * mount table. The view tests then check that FileListView shows the model's order under a mask,
 * and that DirTreeCombo and its attached list follow each other's folder in both directions.
 * Indices used in the view tests depend on the folders-first order that the listing test
 * establishes.
 */
#include "platform/ui/file_explorer.h"

#include <filesystem>
#include <fstream>

#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/tests/test_application.h"
#include "testing/temp_dir.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;

// A folder with pictures of mixed case, other files, a hidden file and two
// sub-folders.
class ExplorerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "zeta");
    fs::create_directories(root / "Alpha" / "inner");
    for (const char* name : {"b.JPG", "a.jpg", "C.tif", "notes.txt", ".hidden.jpg", "d.tiff"}) {
      std::ofstream(root / name) << "x";
    }
  }

  static std::vector<std::string> Names(const std::vector<ExplorerEntry>& entries) {
    std::vector<std::string> names;
    // The slash on folders lets one comparison check both order and kind.
    for (const auto& e : entries) names.push_back(e.name + (e.is_folder ? "/" : ""));
    return names;
  }

  test_support::TempDir temp{"ui_explorer"};
  // Initialised from temp, so it must stay declared after it; members are initialised in
  // declaration order.
  fs::path root = temp.Path();
};

TEST_F(ExplorerFolder, ListsFoldersFirstThenFilesThatMatchTheMaskWithoutCase) {
  // Both patterns match without regard to case, so b.JPG and C.tif are in, while d.tiff fails
  // "*.TIF" because a pattern must match the whole name. The dot file is listed too. C.tif after
  // b.JPG shows that sorting ignores case as well.
  const auto entries = ExplorerModel::List(root.string(), "*.jpg;*.TIF");
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"Alpha/", "zeta/", ".hidden.jpg", "a.jpg", "b.JPG", "C.tif"}));
  EXPECT_EQ(entries[3].path, (root / "a.jpg").string());
  // The mask filters files and leaves folders in, so a user can still walk through a folder
  // without matches.
  EXPECT_EQ(Names(ExplorerModel::List(root.string(), "*.zzxxzs")),
            (std::vector<std::string>{"Alpha/", "zeta/"}));
  EXPECT_TRUE(ExplorerModel::List((root / "missing").string(), "*").empty());
}

TEST(ExplorerModel, MaskPatternsAreSemicolonSeparated) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"photo.JPEG", "*.bmp;*.jpeg", true}, {"photo.jpeg", "*.BMP;*.JPEG", true},
      {"photo.ico", "*.bmp;*.jpg", false},  {"a.tif", "*.tiff", false},
      {"a.tif", " *.tif ;", true},          {"x", "", false},
  };
  // Spaces around a pattern and an empty pattern after the last semicolon are ignored, as " *.tif
  // ;" shows; an empty mask matches nothing.
  for (const auto& c : cases) EXPECT_EQ(ExplorerModel::MatchesFileMask(c.name, c.mask), c.matches) << c.name;
}

TEST(ExplorerModel, ParentStepsUpToDrives) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/pics", "/home/ann"}, {"/home/ann/pics/", "/home/ann"}, {"/home", "/"},
      {"/", kDrivesRoot},              {kDrivesRoot, kDrivesRoot},
  };
  // A trailing slash makes no difference. The drives root is its own parent, so repeated steps up
  // end there.
  for (const auto& [folder, parent] : cases) EXPECT_EQ(ExplorerModel::Parent(folder), parent) << folder;
}

TEST(ExplorerModel, DrivesHoldRootHomeAndMountedVolumes) {
  const auto drives = ExplorerModel::Drives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0].path, "/");
  for (const auto& d : drives) EXPECT_TRUE(d.is_folder);
  // The second field is the mount point. The doubled backslash leaves \040 in the text, the octal
  // code for a space, which must come out decoded. The entries for / and /proc and the line
  // without fields must yield no volume.
  const std::string mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/ann/My\\040Stick vfat rw 0 0\n"
      "/dev/sr0 /mnt/cdrom iso9660 ro 0 0\n"
      "/dev/sdc1 /run/media/ann/DISK ext4 rw 0 0\n"
      "broken-line\n";
  EXPECT_EQ(ExplorerModel::MountedVolumes(mounts),
            (std::vector<std::string>{"/media/ann/My Stick", "/mnt/cdrom", "/run/media/ann/DISK"}));
}

TEST_F(ExplorerFolder, FileListSelectsRefreshesAndStepsUp) {
  TestApp();
  FileListView list;
  list.SetMask("*.jpg");
  list.SetDirectory(root.string());
  // Two folders and three jpg files; rows 3 and 4 are therefore a.jpg and b.JPG.
  ASSERT_EQ(list.Count(), 5);
  int changes = 0;
  list.OnItemChange = [&](FileListView*) { ++changes; };
  list.SetSelected(3, true);
  list.SetSelected(4, true);
  // At least one event is asked for, so the test doesn't fix how many a selection raises.
  EXPECT_GE(changes, 1);
  const auto chosen = list.SelectedEntries();
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_FALSE(chosen[0].is_folder);
  EXPECT_EQ(chosen[1].path, (root / "b.JPG").string());

  fs::remove(root / "a.jpg");
  list.Refresh();
  EXPECT_EQ(list.Count(), 4);
  // Refresh drops the whole selection, including b.JPG, which still exists.
  EXPECT_TRUE(list.SelectedEntries().empty());

  list.SetDirectory((root / "Alpha").string());
  EXPECT_EQ(list.Entry(0).name, "inner");
  list.Up();
  EXPECT_EQ(list.Directory(), root.string());
  EXPECT_THROW(list.Entry(99), base::Exception);
}

TEST_F(ExplorerFolder, ComboDrivesItsListAndOpensTheTreeAtItsFolder) {
  TestApp();
  FileListView list;
  DirTreeCombo combo;
  combo.SetFileList(&list);
  EXPECT_EQ(combo.SelectedPath(), kDrivesRoot);
  // Attaching the list already moves it to the combo's folder.
  EXPECT_EQ(list.Directory(), kDrivesRoot);
  EXPECT_EQ(list.Entry(0).path, "/");

  std::vector<std::string> paths;
  combo.OnPathChange = [&](DirTreeCombo* c) { paths.push_back(c->SelectedPath()); };
  const std::string alpha = (root / "Alpha").string();
  combo.SetSelectedPath(alpha);
  EXPECT_EQ(list.Directory(), alpha);
  // Exactly one event, although the change also passed through the list.
  EXPECT_EQ(paths, std::vector<std::string>{alpha});

  combo.DropDown();
  ASSERT_TRUE(combo.DroppedDown());
  QTreeWidgetItem* current = combo.Tree()->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->data(0, Qt::UserRole).toString().toStdString(), alpha);
  current->setExpanded(true);
  ASSERT_EQ(current->childCount(), 1);
  // Emitting the signal stands for a click on the child without needing its screen position.
  emit combo.Tree()->itemClicked(current->child(0), 0);
  EXPECT_FALSE(combo.DroppedDown());
  EXPECT_EQ(list.Directory(), alpha + "/inner");

  list.Up();  // the combo follows its list
  EXPECT_EQ(combo.SelectedPath(), alpha);
  EXPECT_EQ(paths.back(), alpha);
}

}  // namespace
}  // namespace ui
