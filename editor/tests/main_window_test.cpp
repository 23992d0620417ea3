/*
 * Drives the main window through start-up, loading of folders and albums, drawing, menus, pop-ups,
 * paging and its About and thumbnail options dialogs. The settings file is written first and read
 * as the window is created; navigation items are then inserted, listed and selected, and the
 * result is read back as pixels of the grid, table fields or stored settings. Solid colours
 * identify the pictures, so one pixel tells which picture a cell shows. Dialogs and menus that
 * block are handled by timers queued before they open. Hooks that outlive a window are cleared by
 * the test that set them.
 */
#include "editor/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "editor/about_form.h"
#include "editor/shared/exe_mod.h"
#include "editor/thumbnail_options.h"
#include "editor/tests/editor_fixture.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/base/fs.h"
#include "platform/base/ini.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/section_list_box.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

using editor_test::EditorTest;
using editor_test::MakeAlbum;
using editor_test::PictureRow;

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);
// The grey a cell shows when its picture cannot be decoded. It differs from the four picture
// colours, so a leftover thumbnail cannot pass for it.
const QColor kPlaceholder(0xF0, 0xF0, 0xF0);

std::string SolidBmp(const QColor& colour) {
  QImage image(12, 9, QImage::Format_RGB888);
  image.fill(colour);
  return ImageToBmp(image);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns one main window at a time over the test's program folder. Settings belong before Open(),
// which reads them; MakeItems() and Select() need the window that Open() leaves in `w`.
class MainWindowTest : public EditorTest {
 protected:
  MainWindowTest() {
    ui::testing::TestApp();
    // The static initialiser runs once per process, however many tests build this fixture, so the
    // imaging desktop is installed a single time.
    static const bool desktop = [] {
      imaging::InstallImagingDesktop();
      return true;
    }();
    (void)desktop;
  }
  ~MainWindowTest() override { Close(); }

  std::string Ini() const { return Folder() + "tarvel.ini"; }
  void Setting(const char* key, const char* value) {
    base::WriteProfileString(Ini(), "THUMBS", key, value);
  }
  // A 3 x 2 grid of 40 x 40 thumbnails unless the test set other counts.
  TMain_F& Open(std::vector<std::string> arguments = {}, bool preset = true) {
    // A stored width means the test made its own choice, and then none of the four values is
    // touched. A second Open() in the same test finds the width from the first and keeps the
    // settings as they are. With `preset` false the program's own defaults apply.
    if (preset && base::ReadProfileString(Ini(), "THUMBS", "Width", "").empty()) {
      Setting("Width", "40");
      Setting("Height", "40");
      Setting("DisplayCountWidth", "3");
      Setting("DisplayCountHeight", "2");
    }
    w = std::make_unique<TMain_F>(TEditorPaths{Folder(), Ini()}, std::move(arguments));
    w->Created();
    return *w;
  }
  void Close() {
    // Tests may close the window themselves to look at what is written on exit; the destructor's
    // call then finds no window and returns. Destroy() has to come before the object is released.
    if (!w) return;
    w->Destroy();
    w.reset();
  }

  // Folder "pics" with a.bmp red and b.bmp green; album "album.alb" with
  // 1.bmp blue (caption "zz"), 2.bmp yellow ("aa") and 3.bmp unreadable.
  void MakeItems() {
    const std::string pics = Folder() + "pics";
    base::ForceDirectories(pics);
    std::ofstream(pics + "/a.bmp", std::ios::binary) << SolidBmp(kRed);
    std::ofstream(pics + "/b.bmp", std::ios::binary) << SolidBmp(kGreen);
    MakeAlbum(Album(), "",
              {PictureRow{"1.bmp", "", std::string("zz")}, PictureRow{"2.bmp", "", std::string("aa")},
               PictureRow{"3.bmp", "", std::string("mm")}});
    {
      // The inner block ends the table and then the database before the window is given the album,
      // so this second access to the file is over by the time the album is loaded.
      engine::TSoloDatabase db;
      db.SetDatabaseName("album_painter");
      db.SetDatabaseFileName(Album());
      db.Open();
      engine::TSoloTable t;
      t.SetDatabaseName("album_painter");
      t.SetTableName("PICTURES");
      t.Open();
      for (t.First(); !t.Eof(); t.Next()) {
        const std::string file = t.FieldByName("FILENAME").AsString();
        t.Edit();
        // The picture is chosen by file name, so the order in which the table yields its rows does
        // not matter. The text given to 3.bmp is what leads to the placeholder.
        t.SetFieldValues("PICTURE", file == "1.bmp"   ? SolidBmp(kBlue)
                                    : file == "2.bmp" ? SolidBmp(kYellow)
                                                      : std::string("not a picture"));
        t.Post();
      }
    }
    ASSERT_GE(w->Nav.InsertItem(0, kItemFolder, "Pics", pics, "", 0), 0);
    ASSERT_GE(w->Nav.InsertItem(1, kItemAlbum, "Album", Album(), "", 0), 0);
    w->LoadList();
  }
  std::string Album() const { return Folder() + "album.alb"; }
  void Select(int group, int item) {
    // Calls the list's handler directly, as a click on the item would, so no mouse position or
    // visible window is needed.
    w->Section_L->OnSubItemClick(w->Section_L, group, item);
  }
  // Cells count from 1. The widget is rendered anew on each call and the pixel at the centre of
  // the thumbnail's rectangle is taken, away from frame and label.
  QColor At(int cell) {
    const QImage shot = w->Grid()->grab().toImage();
    return shot.pixelColor(w->Grid()->Geometry().ThumbRect(cell).center());
  }
  std::string AlbumThumbSize(const std::string& file) {
    engine::TSoloTable& t = w->Slots.Slot1.ThumbTable;
    // A missing row is reported but does not stop the test, since a fatal assertion cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(t.Locate("FILENAME", file, 0));
    return t.FieldByName("THUMBSIZE").AsString();
  }

  std::unique_ptr<TMain_F> w;
};

TEST_F(MainWindowTest, FirstStartCreatesTheProgramDatabaseAndExitWritesTheSettings) {
  // Without the preset no thumbnail setting is stored, so the size must come out as 80 x 80 and
  // the column count must be worked out from the screen's width less the list's.
  TMain_F& m = Open({}, false);
  EXPECT_TRUE(base::FileExists(Folder() + "tarvel.dat"));
  ASSERT_EQ(m.Section_L->SectionCount(), 2);
  EXPECT_EQ(m.Section_L->Section(0).Caption(), "Folders");
  EXPECT_EQ(m.Section_L->Section(1).Caption(), "Albums");
  EXPECT_EQ(m.Thumbs.ThumbWidth, 80);
  EXPECT_EQ(m.Thumbs.ThumbHeight, 80);
  EXPECT_EQ(m.Thumbs.DisplayCountWidth,
            PicturesPerPageWidth(ui::App().ScreenWidth(), TMain_F::kListWidth, 80));
  EXPECT_EQ(m.PageControl1->Style(), ui::tsButtons);
  EXPECT_TRUE(m.MenuThumbSortCaption->Checked());
  EXPECT_TRUE(m.MenuViewCaption1->Checked());
  EXPECT_EQ(m.Grid()->CellCount(), m.Thumbs.DisplayCountWidth * m.Thumbs.DisplayCountHeight);
  Close();
  EXPECT_EQ(base::ReadProfileString(Ini(), "MAINF", "Windowstate", ""), "1");
}

// The status panels follow the window's width and never widen the window.
TEST_F(MainWindowTest, StatusPanelsFollowTheWidthWithoutGrowingTheWindow) {
  Open();
  w->SetWindowState(ui::wsNormal);
  w->Show();
  w->SetWidth(700);
  // Lets the event loop deliver the resize, so that the panels are measured after they were laid
  // out for the new width.
  QTest::qWait(200);
  EXPECT_EQ(w->Width(), 700);
  EXPECT_EQ(w->StatusBar->PanelWidth(1), 100);
  EXPECT_EQ(w->StatusBar->PanelWidth(2), 170);
  // The two fixed panels take 100 + 170 of the 700 pixels, which leaves at most 430 for the first.
  // The lower bound allows up to 49 pixels for borders and gaps.
  EXPECT_LE(w->StatusBar->PanelWidth(0), 430);
  EXPECT_GT(w->StatusBar->PanelWidth(0), 380);
  w->Hide();
}

TEST_F(MainWindowTest, NonNumericThumbSizeStartsWithTheDefault) {
  Setting("Width", "abc");
  Setting("Height", "40");
  Setting("DisplayCountWidth", "4");
  Setting("DisplayCountHeight", "2");
  TMain_F& m = Open();
  // Each value falls back on its own: "abc" becomes 80 while the stored height of 40 is kept. The
  // stored counts also survive, giving 4 x 2 = 8 cells.
  EXPECT_EQ(m.Thumbs.ThumbWidth, 80);
  EXPECT_EQ(m.Thumbs.ThumbHeight, 40);
  EXPECT_EQ(m.Grid()->CellCount(), 8);
  EXPECT_EQ(m.Section_L->SectionCount(), 2);
}

TEST_F(MainWindowTest, FolderAndAlbumItemsShowTheirThumbnails) {
  Open();
  MakeItems();
  Select(0, 0);
  ASSERT_EQ(w->PictureCount(), 2);
  EXPECT_EQ(At(1), kRed);
  EXPECT_EQ(At(2), kGreen);
  EXPECT_FALSE(w->Grid()->CellAt(3).Filled);
  EXPECT_EQ(w->Grid()->CellAt(1).Caption, "a");
  // Both folder thumbnails went into the cache.
  EXPECT_EQ(editor_test::Column(w->Db.Thumbstable, "THUMBSIZE"),
            (std::vector<std::string>{"40x40", "40x40"}));

  // Same window, now with the album. Cells follow the captions, not the file names: "aa" is 2.bmp,
  // "mm" is 3.bmp and "zz" is 1.bmp. Cell 2 held green a moment ago, so a stale thumbnail would be
  // seen there.
  Select(1, 0);
  ASSERT_EQ(w->PictureCount(), 3);
  EXPECT_EQ(At(1), kYellow);  // "aa"
  EXPECT_EQ(At(2), kPlaceholder);  // "mm": never the previous thumbnail
  EXPECT_EQ(At(3), kBlue);    // "zz"
  EXPECT_EQ(w->Grid()->CellAt(2).Caption, "mm");
  EXPECT_EQ(AlbumThumbSize("1.bmp"), "40x40");
}

// The stored thumbnails of a page are unpacked and decoded on several
// threads, in batches: every cell shows its own picture's, and one whose
// stored bitmap is unreadable is made again from its picture.
TEST_F(MainWindowTest, AlbumPagesShowEachCellsOwnStoredThumbnail) {
  // 20 x 15 cells make 300 places, just enough to put all the pictures on one page and so in one
  // grab.
  Setting("Width", "40");
  Setting("Height", "40");
  Setting("DisplayCountWidth", "20");
  Setting("DisplayCountHeight", "15");
  Open();
  constexpr int kCount = 300;  // more than one batch
  // Red and green repeat after 256 pictures, and blue tells the two rounds apart: picture 7 is (7,
  // 49, 40) and picture 263 is (7, 49, 140). A thumbnail put in the wrong cell therefore always
  // shows a different colour.
  const auto colour = [](int i) { return QColor(i % 256, i * 7 % 256, 40 + i / 256 * 100); };
  const std::set<int> unreadable = {7, 270};
  std::vector<PictureRow> rows;
  char name[16];
  for (int i = 0; i < kCount; ++i) {
    // The leading zeros make the order of the captions equal to the order of the numbers, so cell
    // n shows picture n - 1. Without them "c10" would sort before "c2".
    std::snprintf(name, sizeof name, "%03d", i);
    rows.push_back(PictureRow{std::string("p") + name + ".bmp", "", std::string("c") + name});
  }
  MakeAlbum(Album(), "", rows);
  {
    engine::TSoloDatabase db;
    db.SetDatabaseName("album_thumbs");
    db.SetDatabaseFileName(Album());
    db.Open();
    engine::TSoloTable t;
    t.SetDatabaseName("album_thumbs");
    t.SetTableName("PICTURES");
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      // The three digits after the "p" give back the number, "p007.bmp" yielding 7, so a row gets
      // its own colour wherever it stands in the table.
      const int i = std::stoi(t.FieldByName("FILENAME").AsString().substr(1, 3));
      QImage thumb(40, 40, QImage::Format_RGB888);
      thumb.fill(colour(i));
      t.Edit();
      // The size matches the window's 40 x 40 for the unreadable rows as well, so the size alone
      // gives no reason to make those thumbnails again; that has to follow from the failed
      // decoding. PICTURE has the same colour, so a remade thumbnail passes the same check as a
      // stored one.
      t.SetFieldValues("THUMBSIZE", std::string("40x40"));
      t.SetFieldValues("THUMB", unreadable.count(i) ? std::string("BM not a bitmap") : ImageToBmp(thumb));
      t.SetFieldValues("PICTURE", SolidBmp(colour(i)));
      t.Post();
    }
  }
  ASSERT_GE(w->Nav.InsertItem(0, kItemAlbum, "Album", Album(), "", 0), 0);
  w->LoadList();
  Select(0, 0);
  ASSERT_EQ(w->PictureCount(), kCount);
  const QImage shot = w->Grid()->grab().toImage();
  for (int cell = 1; cell <= kCount; ++cell) {
    EXPECT_EQ(shot.pixelColor(w->Grid()->Geometry().ThumbRect(cell).center()), colour(cell - 1))
        << "cell " << cell;
  }
  // The unreadable ones were written back in a readable form.
  engine::TSoloTable& t = w->Slots.Slot1.ThumbTable;
  ASSERT_TRUE(t.Locate("FILENAME", std::string("p007.bmp"), 0));
  EXPECT_EQ(t.FieldValues("THUMB").AsString().substr(0, 2), "BM");
  // The unreadable text also begins with "BM", so the prefix proves little by itself. A bitmap of
  // 40 x 40 pixels at three bytes each needs 4800 bytes and a header, far more than that text.
  EXPECT_GT(t.FieldValues("THUMB").AsString().size(), 40u * 40u * 3u);
}

TEST_F(MainWindowTest, ThumbnailSizeChangeRewritesAlbumThumbnailsOnce) {
  Open();
  MakeItems();
  Select(1, 0);
  // Setting the two fields is not enough: CreatePictures() brings the working bitmap to the new
  // size, and TabFullRefresh() then draws the page and stores the 30 x 20 thumbnails.
  w->Thumbs.ThumbWidth = 30;
  w->Thumbs.ThumbHeight = 20;
  w->CreatePictures();
  w->TabFullRefresh();
  EXPECT_EQ(AlbumThumbSize("1.bmp"), "30x20");
  EXPECT_EQ(At(3), kBlue);
  EXPECT_EQ(w->ThumbBitmap.size(), QSize(30, 20));
  // The stored thumbnail is read from now on: the picture is not needed.
  engine::TSoloTable& t = w->Slots.Slot1.ThumbTable;
  ASSERT_TRUE(t.Locate("FILENAME", std::string("1.bmp"), 0));
  t.Edit();
  // With the picture spoilt, a thumbnail made from it again would turn into the placeholder. Blue
  // after the next refresh shows that the stored one was used.
  t.SetFieldValues("PICTURE", std::string("gone"));
  t.Post();
  w->TabFullRefresh();
  EXPECT_EQ(At(3), kBlue);
}

TEST_F(MainWindowTest, SortAndLabelMenusRedrawAndAreStored) {
  Open();
  MakeItems();
  Select(1, 0);
  // By file name 1.bmp (blue) comes first, while by caption it came last as "zz". The colours of
  // cells 1 and 2 therefore tell the two orders apart.
  w->MenuThumbSortFilename->trigger();
  EXPECT_TRUE(w->MenuThumbSortFilename->Checked());
  EXPECT_FALSE(w->MenuThumbSortCaption->Checked());
  EXPECT_EQ(At(1), kBlue);
  EXPECT_EQ(At(2), kYellow);
  EXPECT_EQ(base::ReadProfileString(Ini(), "THUMBS", "ThumbSortOrder", ""), "1");

  w->MenuViewFilename1->trigger();
  EXPECT_EQ(w->Grid()->CellAt(1).Caption, "1.bmp");
  EXPECT_EQ(base::ReadProfileString(Ini(), "THUMBS", "ThumbViewOption", ""), "1");
  // The labels go back to captions while the order stays by file name. Had the order changed too,
  // cell 1 would be yellow with the caption "aa".
  w->MenuViewCaption1->trigger();
  EXPECT_EQ(w->Grid()->CellAt(1).Caption, "zz");
  EXPECT_EQ(At(1), kBlue);  // the sort stays
}

TEST_F(MainWindowTest, PageKeysAndF5MoveBetweenAndRedrawTabs) {
  // One cell per page puts the folder's two pictures on two tabs, so cell 1 is red on the first
  // and green on the second.
  Setting("Width", "40");
  Setting("Height", "40");
  Setting("DisplayCountWidth", "1");
  Setting("DisplayCountHeight", "1");
  Open();
  MakeItems();
  Select(0, 0);
  ASSERT_EQ(w->PageControl1->PageCount(), 2);
  struct Step {
    int key;
    int page;
    QColor colour;
  };
  const Step steps[] = {
      {ui::VK_PRIOR, 0, kRed},  // on the first page: consumed, nothing changes
      {ui::VK_NEXT, 1, kGreen},
      {ui::VK_NEXT, 1, kGreen},  // on the last page
      {116, 1, kGreen},          // F5 draws the page again
      {ui::VK_PRIOR, 0, kRed},
  };
  for (const Step& s : steps) {
    // The handler takes the key by reference and sets it to 0 once it has dealt with it, hence a
    // copy for each step. The steps build on each other: each starts on the page the previous one
    // left.
    int key = s.key;
    w->Section_LKeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(w->PageControl1->ActivePageIndex(), s.page);
    EXPECT_EQ(At(1), s.colour) << "key " << s.key;
  }
}

// A handler run between two cells reloads another item: the drawing of the
// old list stops at once and leaves the new item's cells alone.
TEST_F(MainWindowTest, DrawingStopsWhenAHandlerReplacesTheList) {
  Open();
  MakeItems();
  Select(1, 0);
  w->ClearImages();
  bool ran = false;
  // Queued before ShowThumbs(), so it can run only if the drawing lets events through between
  // cells. The assertion on `ran` makes sure of that; without it the test could pass with no
  // interruption at all.
  QTimer::singleShot(0, w.get(), [&] {
    ran = true;
    w->Nav.Section_LSubItemClick(*w, 0, 0);
  });
  w->ShowThumbs(0);
  ASSERT_TRUE(ran);
  EXPECT_EQ(w->PictureCount(), 2);
  EXPECT_EQ(At(1), kRed);
  EXPECT_EQ(At(2), kGreen);
  // The album had three pictures and the folder has two, so a drawing that went on with the old
  // list would fill this cell.
  EXPECT_FALSE(w->Grid()->CellAt(3).Filled);
}

TEST_F(MainWindowTest, PlayerReplacementStepRunsOnceAndKeepsTheProgramOnAMissingFile) {
  const std::string exe = Folder() + "prog";
  std::ofstream(exe, std::ios::binary) << "PROGRAM" << SectionStartMarker("MSS") << "old player"
                                       << SectionEndMarker("MSS");
  SetExecutablePath(exe);
  std::vector<std::string> shown;
  ui::SetDialogHook([&](ui::DialogRequest& r) {
    shown.push_back(r.text);
    return ui::mrOk;
  });
  bool ended = false;
  OnEndProgram = [&] { ended = true; };

  // The argument is "B96" directly followed by the path of the new player. Here the file is
  // missing: one message appears, the program goes on and the old section stays in place.
  Open({"B96" + Folder() + "missing.exe"}).FormActivate();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(ended);
  EXPECT_NE(ReadAll(exe).find("old player"), std::string::npos);
  Close();

  std::ofstream(Folder() + "player", std::ios::binary) << "new player";
  TMain_F& m = Open({"B96" + Folder() + "player"});
  m.FormActivate();
  EXPECT_TRUE(ended);
  const std::string image = ReadAll(exe);
  // The whole file is compared, so the new player must take the old one's place between the
  // markers, with no second section added and the bytes in front unchanged.
  EXPECT_EQ(image, "PROGRAM" + SectionStartMarker("MSS") + "new player" + SectionEndMarker("MSS"));
  ended = false;
  m.FormActivate();  // once per run
  EXPECT_FALSE(ended);
  EXPECT_EQ(shown.size(), 1u);

  // Both callbacks capture locals of this test. They have to go before it returns, as the fixture
  // closes the window only afterwards.
  ui::SetDialogHook(nullptr);
  OnEndProgram = nullptr;
  SetExecutablePath("");
}

// The tool bar and the pop-up entries that repeat a menu command run the
// menu item's handler as it is wired at click time, with the item as sender.
TEST_F(MainWindowTest, ButtonsAndPopupEntriesRunTheirMenuItemAsWiredAtClickTime) {
  Open();
  std::vector<std::string> ran;
  // Replaces the menu item's handler after the window has wired its buttons and entries. A button
  // that had kept a copy of the earlier handler would leave `ran` empty.
  auto wire = [&](const char* name) {
    auto* item = w->findChild<ui::MenuItem*>(name);
    ASSERT_NE(item, nullptr) << name;
    item->OnClick = [&ran](ui::MenuItem* sender) { ran.push_back(sender->Name()); };
  };
  const struct {
    const char* trigger;  // a button or a pop-up entry
    const char* command;  // the main-menu item it repeats
  } cases[] = {
      {"New Album", "MainMenu_NewAlbum"},
      {"Attach Folder", "MainMenu_AttachFolder"},
      {"Add Pictures", "Menu_InsertPicture"},
      {"View or Modify Picture", "MMenuViewModifyPicture"},
      {"Delete Picture", "MMenuMMenuDeletePicture1"},
      {"SubMenu_Delete", "MMenuMMenuDeletePicture1"},
      {"SubMenu_AddPictures", "Menu_InsertPicture"},
      {"Submenu_AttachDirectory", "MainMenu_AttachFolder"},
      {"Submenu_DetachDirectory", "MainMenu_DetachFolder"},
      {"SubMenu_NewAlbum", "MainMenu_NewAlbum"},
      {"SubMenu_AddNewAlbum", "MainMenu_AttachAlbum1"},
      {"Submenu_DetachAlbum", "MainMenu_DetachAlbum"},
  };
  ui::SpeedButton* const buttons[] = {w->NewAlbum_B, w->AttachFolder_B, w->AddPicture2_B,
                                      w->ModPicture_B, w->DeletePicture_B};
  // A case is looked for among the buttons by hint first; if none matches, its text is taken as
  // the object name of a pop-up entry. The record is cleared each time, so the comparison also
  // catches a command that runs twice.
  for (const auto& c : cases) {
    wire(c.command);
    ran.clear();
    bool found = false;
    for (ui::SpeedButton* b : buttons) {
      if (b->Hint() != c.trigger) continue;
      b->click();
      found = true;
    }
    if (!found) {
      auto* entry = w->findChild<ui::MenuItem*>(c.trigger);
      ASSERT_NE(entry, nullptr) << c.trigger;
      entry->trigger();
    }
    EXPECT_EQ(ran, std::vector<std::string>{c.command}) << c.trigger;
  }
  // Entries of commands found in no main menu are there to be wired by name.
  for (const char* name : {"SubMenu_Show", "Menu_Details1", "Submenu_ModifyFolder",
                           "Submenu_ModifyAlbum", "SubMenu_GroupProperties",
                           "SubMenu_GroupRemove"}) {
    EXPECT_NE(w->findChild<ui::MenuItem*>(name), nullptr) << name;
  }
}

// The navigation pop-up's entries (by place) and the main menu's attach and
// detach entries after a right click on a group, a folder and an album.
TEST_F(MainWindowTest, RightClicksPrepareTheNavigationPopup) {
  Open();
  MakeItems();
  // Loads two pictures first, so that the count of 0 at the end shows that a right click emptied
  // the picture area.
  Select(0, 0);
  ASSERT_GT(w->PictureCount(), 0);
  struct Case {
    const char* what;
    std::function<void()> click;
    std::string entries;  // places 0..13 that are enabled ('1'); separators '-'
    std::string menu;     // AttachAlbum, AttachFolder, DetachAlbum, DetachFolder
  };
  // The order matters: the folder comes last, and the checks after the loop expect its group 0 and
  // item 0 to be the selection.
  const Case cases[] = {
      {"album", [&] { w->Section_L->OnSubItemRClick(w->Section_L, 1, 0); }, "1-100-1111-100",
       "0010"},
      {"group", [&] { w->Section_L->OnSectionRClick(w->Section_L, 0); }, "0-100-1100-111", "1100"},
      {"folder", [&] { w->Section_L->OnSubItemRClick(w->Section_L, 0, 0); }, "1-111-1100-100",
       "0001"},
  };
  for (const Case& c : cases) {
    c.click();
    std::string entries, menu;
    for (int place = 0; place < 14; ++place) {
      ui::MenuItem* e = w->SectionListEntry(place);
      entries += e->isSeparator() ? '-' : e->Enabled() ? '1' : '0';
    }
    for (ui::MenuItem* m : {w->MainMenu_AttachAlbum1, w->MainMenu_AttachFolder,
                            w->MainMenu_DetachAlbum, w->MainMenu_DetachFolder}) {
      menu += m->Enabled() ? '1' : '0';
    }
    EXPECT_EQ(entries, c.entries) << c.what;
    EXPECT_EQ(menu, c.menu) << c.what;
  }
  // An item's right click selects it without loading it.
  EXPECT_EQ(w->PictureCount(), 0);
  EXPECT_EQ(w->Section_L->SelectedSection(), 0);
  EXPECT_EQ(w->Section_L->SelectedItem(), 0);
  EXPECT_EQ(w->Nav.CurrentGroupIndex, 0);
}

// A right click on a thumbnail opens the thumbnails' pop-up for its cell;
// "&Show..." takes the picture of that cell.
TEST_F(MainWindowTest, ThumbnailPopupKnowsItsCell) {
  Open();
  MakeItems();
  Select(1, 0);
  TThumbGrid* grid = w->Grid();
  bool shown = false;
  // Has to be queued before the event is sent: the pop-up holds up sendEvent() until it is closed,
  // and this closes it from inside.
  QTimer::singleShot(0, w.get(), [&] {
    shown = w->PicPopupMenu1->isVisible();
    w->PicPopupMenu1->close();
  });
  const QPoint at = grid->Geometry().ThumbRect(2).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->mapToGlobal(at));
  QApplication::sendEvent(grid, &event);
  EXPECT_TRUE(shown);
  EXPECT_EQ(grid->PopupCell(), 2);
  EXPECT_EQ(w->Records.PictureList.at(w->PopupPictureIndex()).Caption, "mm");
  // Between cells nothing opens and the last cell stays.
  EXPECT_EQ(grid->ContextCellAt(grid->Geometry().FrameRect(1).topLeft()), 0);
  EXPECT_EQ(grid->PopupCell(), 2);
  // The pop-up's cell number outlives the pictures. With the list emptied it must give -1 rather
  // than an index into nothing.
  w->ClearAll();
  EXPECT_EQ(w->PopupPictureIndex(), -1);
}

TEST_F(MainWindowTest, TabStyleSetsTheTabBarTop) {
  const struct {
    const char* stored;
    ui::TabStyle style;
    int top;
  } cases[] = {
      {"0", ui::tsTabs, 11}, {"1", ui::tsButtons, 6}, {"2", ui::tsFlatButtons, 6},
      {"7", ui::tsTabs, 11},  // the designed tabs
  };
  for (const auto& c : cases) {
    // The style is read at start-up, so each value needs a window of its own, closed before the
    // next is stored. "7" names no style and gives the same result as "0".
    Setting("TabStyle", c.stored);
    Open();
    EXPECT_EQ(w->PageControl1->Style(), c.style) << c.stored;
    EXPECT_EQ(w->TabBarTop(), c.top) << c.stored;
    Close();
  }
}

// A run stopped inside a move left an item at the moving mark: the next
// start numbers the items anew before the list is built.
TEST_F(MainWindowTest, StartUpMendsABrokenNumbering) {
  Open();
  ASSERT_GE(w->Nav.InsertItem(0, kItemFolder, "One", Folder(), "", 0), 0);
  ASSERT_GE(w->Nav.InsertItem(0, kItemFolder, "Two", Folder(), "", 1), 0);
  engine::TSoloTable& items = w->Db.MenuItemsTable;
  // Both parts of the key are needed, as item numbers start again at 0 in each group. This finds
  // "One".
  ASSERT_TRUE(items.Locate("SECTIONID;ITEMID", base::Variant::Array({0, 0}), 0));
  items.Edit();
  items.SetFieldValues("ITEMID", 99999999);
  items.Post();
  Close();
  Open();
  // Reads the rows in the order of their numbers; the table's own order would not have to be 0, 1.
  // Two rows with 0 and 1 mean that the mark is gone and no item was lost.
  w->Db.MenuItemsTable.SetIndexName("SECTITEM");
  EXPECT_EQ(editor_test::Column(w->Db.MenuItemsTable, "ITEMID"),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(w->Section_L->Section(0).ItemCount(), 2);
}

TEST_F(MainWindowTest, AboutBoxShowsOverTheWindowAndOpensOnlyWebAndMailLinks) {
  Open();
  TAbout_F& about = w->AboutForm();
  std::vector<std::string> opened;
  // Takes the place of the real opening and records the target, so no browser or mail program
  // starts.
  about.OpenTarget = [&](const std::string& target) {
    opened.push_back(target);
    return true;
  };
  bool shown = false;
  // The menu command returns only after the box is closed, so the check and the click on OK are
  // queued ahead of it.
  QTimer::singleShot(0, w.get(), [&] {
    shown = about.isVisible() && about.Caption() == "About";
    about.OKButton->click();
  });
  w->findChild<ui::MenuItem*>("About1")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(about.isVisible());

  about.UrlMailClick(about.WebLink);
  about.UrlMailClick(about.MailLink);
  about.Address->SetHint("/usr/bin/xterm");  // a hint that names a program
  about.UrlMailClick(about.Address);
  // Three labels were clicked and two targets arrive: the one whose hint is a program's path is
  // dropped.
  EXPECT_EQ(opened, (std::vector<std::string>{TAbout_F::kWebSite, TAbout_F::kSupportMail}));
}

}  // namespace
}  // namespace editor

namespace editor {
namespace {

TEST(ThumbSizeList, FindsTheRowOrFallsBackTo80) {
  const struct {
    int w, h, index;
  } cases[] = {{70, 70, 0}, {100, 80, 3}, {140, 140, 9}, {80, 100, 1}, {75, 75, 1}};
  for (const auto& c : cases) EXPECT_EQ(ThumbSizeIndex(c.w, c.h), c.index) << c.w << "x" << c.h;
}

class ThumbnailOptionsTest : public MainWindowTest {
 protected:
  TThumbnailOptions_F& Dialog() { return w->ThumbnailOptions(); }
  // Shows the dialog through the menu; `act` runs once it is modal.
  void RunDialog(std::function<void(TThumbnailOptions_F&)> act) {
    WhenModal(std::move(act));
    w->MMenuThumbnailOptionsClick();
  }
  // Looks again every 10 ms until the dialog is modal, as a single timer could fire too early.
  // `act` has to close the dialog, or the menu command that opened it never returns. The window is
  // the timer's context, so a pending look ends with it.
  void WhenModal(std::function<void(TThumbnailOptions_F&)> act) {
    QTimer::singleShot(10, w.get(), [this, act] {
      if (Dialog().IsModal()) {
        act(Dialog());
      } else {
        WhenModal(act);
      }
    });
  }
};

TEST_F(ThumbnailOptionsTest, OpensOnTheStoredValuesAndDefaultsForBadOnes) {
  Setting("Width", "100");
  Setting("Height", "80");
  Setting("DisplayCountWidth", "four");  // no number: the default 0
  Setting("DisplayCountHeight", "2");
  Setting("TabStyle", "5");
  Open();
  TThumbnailOptions_F& d = Dialog();
  d.ThumbWidth = w->Thumbs.ThumbWidth;
  d.ThumbHeight = w->Thumbs.ThumbHeight;
  // The tag is set and FormActivate() called by hand, so the fields are filled without showing the
  // dialog. The tag must be back at 0 afterwards.
  d.SetTag(1);
  d.FormActivate();
  EXPECT_EQ(d.Tag(), 0);
  EXPECT_EQ(d.ThumbsWidth_L->Value(), 0);
  EXPECT_EQ(d.ThumbsHeight_L->Value(), 2);
  EXPECT_EQ(d.Thumbsize_L->Item(d.Thumbsize_L->ItemIndex()), " 100 x 80");
  EXPECT_EQ(d.TabStyle_L->ItemIndex(), 0);
  EXPECT_EQ(d.Background_T->text().toStdString(), Folder() + "greenwallpaper.bmp");
}

TEST_F(ThumbnailOptionsTest, OkAppliesAndACloseBoxLaterDoesNot) {
  Open();
  MakeItems();
  Select(0, 0);
  std::vector<std::string> shown;
  ui::SetDialogHook([&](ui::DialogRequest& r) {
    shown.push_back(r.text);
    return ui::mrOk;
  });
  RunDialog([&](TThumbnailOptions_F& d) {
    d.Background_T->setText(QString::fromStdString(Folder() + "nowhere.bmp"));
    d.ok_B->click();  // refused: the dialog stays open
    EXPECT_EQ(shown, std::vector<std::string>{"Path for wallpaper does not exists."});
    EXPECT_TRUE(d.Visible());
    d.Background_T->setText("  ");
    // 0 columns leaves the number to the program. It is stored as "0", while the grid gets the
    // count worked out from the screen's width for 100-pixel thumbnails; with one row, that count
    // is also the number of cells.
    d.ThumbsWidth_L->SetValue(0);
    d.ThumbsHeight_L->SetValue(1);
    d.Thumbsize_L->SetItemIndex(3);
    d.TabStyle_L->SetItemIndex(2);
    d.ok_B->click();
  });
  EXPECT_EQ(w->Thumbs.ThumbWidth, 100);
  EXPECT_EQ(w->Thumbs.ThumbHeight, 80);
  EXPECT_EQ(w->Thumbs.DisplayCountWidth,
            PicturesPerPageWidth(ui::App().ScreenWidth(), TMain_F::kListWidth, 100));
  EXPECT_EQ(w->Grid()->CellCount(), w->Thumbs.DisplayCountWidth);
  EXPECT_EQ(w->PageControl1->Style(), ui::tsFlatButtons);
  EXPECT_EQ(w->PageControl1->PageCount(), 0);  // the area is left empty
  EXPECT_EQ(w->PictureCount(), 0);
  const auto stored = [&](const char* key) {
    // The default "?" keeps a missing key apart from one stored empty, which matters for the
    // wallpaper: the two blanks must be stored as an empty value.
    return base::ReadProfileString(Ini(), "THUMBS", key, "?");
  };
  EXPECT_EQ(stored("DisplayCountWidth"), "0");
  EXPECT_EQ(stored("DisplayCountHeight"), "1");
  EXPECT_EQ(stored("Width"), "100");
  EXPECT_EQ(stored("Height"), "80");
  EXPECT_EQ(stored("TabStyle"), "2");
  EXPECT_EQ(stored("Wallpaper"), "");

  RunDialog([](TThumbnailOptions_F& d) {
    // Row 0 is 70 x 70. Closing by the box must leave both the running size and the stored one at
    // 100, even though the previous run ended with OK.
    d.Thumbsize_L->SetItemIndex(0);
    d.close();  // the close box
  });
  EXPECT_EQ(w->Thumbs.ThumbWidth, 100);
  EXPECT_EQ(stored("Width"), "100");
  ui::SetDialogHook(nullptr);
}

}  // namespace
}  // namespace editor
