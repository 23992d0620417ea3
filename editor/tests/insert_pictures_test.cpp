#include "editor/insert_pictures.h"

#include <QImage>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "editor/main_window.h"
#include "editor/picture_formats.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/picture_fixture.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/base/fs.h"
#include "platform/base/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/section_list_box.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

using editor_test::EditorTest;
using editor_test::SolidPicture;

class InsertPicturesTest : public EditorTest {
 protected:
  InsertPicturesTest() {
    ui::testing::TestApp();
    RegisterPictureFormats();
    static const bool desktop = [] {
      imaging::InstallImagingDesktop();
      return true;
    }();
    (void)desktop;
    ui::SetDialogHook([this](ui::DialogRequest& r) {
      messages.push_back(r.text);
      return ui::mrOk;
    });
    base::ForceDirectories(Folder() + "src");
    base::ForceDirectories(Folder() + "pics/Sea");
    SolidPicture(Folder() + "src/first.png", qRgb(200, 0, 0));
    SolidPicture(Folder() + "src/second.png", qRgb(0, 0, 200));
    editor_test::MakeAlbum(Album(), "", {});
    {
      // The album starts with first.png, stored by a transfer of its own.
      editor_test::ScriptedPrompts prompts;
      TAlbumSlots album_slots(prompts);
      TProgramDatabase db(Folder());
      TPictureTransfer job(album_slots, db);
      TTransferRequest r;
      r.Entries = {{"", Folder() + "src/first.png"}};
      r.DestinationLocation = Album();
      r.DestinationCategory = "Sea";
      EXPECT_EQ(job.Run(r).Copied, 1);
      EXPECT_TRUE(album_slots.AlbumOpen(Album()));
      AppendRow(album_slots.Slot1.CategoryTable, {{"CATEGORY", "Sea"}});
    }
    // A byte-identical copy of first.png: the duplicate question's case.
    std::ifstream in(Folder() + "src/first.png", std::ios::binary);
    std::ofstream(Folder() + "src/twin.png", std::ios::binary) << in.rdbuf();
    const std::string ini = Folder() + "tarvel.ini";
    base::WriteProfileString(ini, "THUMBS", "Width", "40");
    base::WriteProfileString(ini, "THUMBS", "Height", "40");
    w = std::make_unique<TMain_F>(TEditorPaths{Folder(), ini}, std::vector<std::string>{});
    w->Created();
    EXPECT_GE(w->Nav.InsertItem(0, kItemFolder, "Pics", Folder() + "pics", "", 0), 0);
    EXPECT_GE(w->Nav.InsertItem(1, kItemAlbum, "Album", Album(), "", 0), 0);
    w->LoadList();
    w->Section_L->OnSubItemClick(w->Section_L, 1, 0);
  }
  ~InsertPicturesTest() override {
    ui::SetDialogHook(nullptr);
    w->Destroy();
    w.reset();
  }
  std::string Album() const { return Folder() + "album.alb"; }

  // Runs `step` whenever events run, until it answers true.
  void Drive(std::function<bool()> step) {
    auto* timer = new QTimer(w.get());
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, w.get(), [timer, step] {
      if (step()) {
        timer->stop();
        timer->deleteLater();
      }
    });
    timer->start();
  }

  // Adds all of src/ through the dialog, to the item the window shows, in
  // entry `category` of the destination list, without the duplicate check;
  // answers the transfer's count of copies.
  int AddAllOfSource(int category) {
    TInsertPictures_F& dialog = w->InsertPictures();
    enum { kChoose, kClicked, kCopied } stage = kChoose;
    Drive([&] {
      if (!dialog.IsModal() || !dialog.Visible() || dialog.FileCopy->Visible()) return false;
      if (stage == kClicked) return false;
      if (stage == kCopied) {
        dialog.Cancel_B->click();
        return true;
      }
      dialog.DupCheck->SetChecked(false);
      dialog.DestinationCategory_L->SetItemIndex(category);
      dialog.FilelistView->SetDirectory(Folder() + "src");
      dialog.SelectAll_B->click();
      stage = kClicked;
      // The transfer runs inside the click; this timer goes on meanwhile.
      QTimer::singleShot(0, &dialog, [&] {
        dialog.ok_B->click();
        stage = kCopied;
      });
      return false;
    });
    w->Menu_InsertPictureClick();
    EXPECT_EQ(stage, kCopied);
    return dialog.FileCopy->Result.Copied;
  }

  std::unique_ptr<TMain_F> w;
  std::vector<std::string> messages;
};

TEST_F(InsertPicturesTest, AddFromAFolderAsksAboutTheDuplicateAndRefreshesTheThumbnails) {
  ASSERT_EQ(w->PictureCount(), 1);
  TInsertPictures_F& dialog = w->InsertPictures();
  std::vector<std::string> questions;
  enum { kChoose, kClicked, kCopying, kDone } stage = kChoose;
  bool answering = false;
  Drive([&] {
    if (stage == kClicked && dialog.FileCopy->Visible()) stage = kCopying;
    if (!dialog.Duplicates->Visible()) answering = false;
    if (dialog.Duplicates->IsModal() && dialog.Duplicates->Visible()) {
      if (answering) return false;
      answering = true;
      questions.push_back(dialog.Duplicates->ExistingImage_L->Caption() + " | " +
                          dialog.Duplicates->NewImage_L->Caption());
      // Add to the first question; the close box to the next must not repeat it.
      QTimer::singleShot(0, dialog.Duplicates.get(), [&, first = questions.size() == 1] {
        if (first)
          dialog.Duplicates->ok_B->click();
        else
          dialog.Duplicates->close();
      });
      return false;
    }
    if (!dialog.IsModal() || !dialog.Visible() || dialog.FileCopy->Visible()) return false;
    if (stage == kClicked) return false;
    if (stage == kChoose) {
      // Opened for the album shown, on the disk-folder page, with no category.
      EXPECT_EQ(dialog.PageControl1->ActivePageIndex(), TInsertPictures_F::kDirectoryPage);
      EXPECT_EQ(dialog.DestinationMenu_L->Text(), " Albums : Album");
      EXPECT_EQ(dialog.DestinationCategory_L->Text(), " None");
      EXPECT_EQ(dialog.DestinationCategory_L->Count(), 2);
      EXPECT_FALSE(dialog.DupCheck->isHidden());
      dialog.DupCheck->SetChecked(true);
      dialog.FilelistView->SetDirectory(Folder() + "src");
      dialog.SelectAll_B->click();
      EXPECT_EQ(dialog.StatusBar->PanelText(0), "  3 pictures selected");
      stage = kClicked;
      // Clicked after this step returns: the transfer's modal windows run
      // inside the click, and this timer must go on driving them.
      QTimer::singleShot(0, &dialog, [&] { dialog.ok_B->click(); });
      return false;
    }
    // After the transfer the dialog stays for more.
    EXPECT_EQ(dialog.FileCopy->Result.Copied, 2);
    EXPECT_EQ(dialog.FileCopy->Result.Skipped, 1);
    stage = kDone;
    dialog.Cancel_B->click();
    return true;
  });
  w->Menu_InsertPictureClick();
  EXPECT_EQ(stage, kDone);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], "Existing Image : (Sea) first.png | New Image : first.png");
  // Either stored copy of first.png may answer the second question.
  EXPECT_THAT(questions[1], testing::EndsWith("first.png | New Image : twin.png"));
  EXPECT_TRUE(messages.empty());
  // The main window shows the album again, with the two new pictures.
  EXPECT_EQ(w->PictureCount(), 3);
  EXPECT_EQ(base::ReadProfileString(Folder() + "tarvel.ini", "INSERTPICTURE", "DUPLICATECHECK", ""), "T");
}

// The shown item's list, tabs and grid are reloaded when the dialog closes:
// also for an item that had no pictures and so no tab to refresh.
TEST_F(InsertPicturesTest, AddedPicturesAreShownInTheItemTheWindowShows) {
  editor_test::MakeAlbum(Folder() + "empty.alb", "", {});
  ASSERT_GE(w->Nav.InsertItem(1, kItemAlbum, "Empty", Folder() + "empty.alb", "", 1), 0);
  w->LoadList();
  struct Case {
    const char* name;
    int group, item;
    int category;   // entry of the destination list: 0 " None", 1 " Sea"
    int before;     // pictures shown before
    int red, blue;  // cells of the shown tab afterwards (first and twin red)
  };
  for (const Case c :
       {Case{"album with a picture", 1, 0, 1, 1, 3, 1}, Case{"empty album", 1, 1, 0, 0, 2, 1},
        Case{"empty folder", 0, 0, 0, 0, 2, 1}}) {
    SCOPED_TRACE(c.name);
    w->Section_L->OnSubItemClick(w->Section_L, c.group, c.item);
    ASSERT_EQ(w->PictureCount(), c.before);
    EXPECT_EQ(w->PageControl1->PageCount() > 0, c.before > 0);
    EXPECT_EQ(AddAllOfSource(c.category), 3);
    EXPECT_EQ(w->PictureCount(), c.before + 3);
    ASSERT_EQ(w->PageControl1->PageCount(), 1);
    EXPECT_EQ(w->PageControl1->ActivePageIndex(), 0);
    const QImage shot = w->Grid()->grab().toImage();
    int red = 0, blue = 0;
    for (int cell = 1; cell <= c.red + c.blue; ++cell) {
      const QColor at = shot.pixelColor(w->Grid()->Geometry().ThumbRect(cell).center());
      red += at.red() > 150 && at.blue() < 50;
      blue += at.blue() > 150 && at.red() < 50;
    }
    EXPECT_EQ(red, c.red);
    EXPECT_EQ(blue, c.blue);
  }
  EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(InsertPicturesTest, DroppedThumbnailsArePreselectedAndMoveToTheFolderDropTarget) {
  TInsertPictures_F& dialog = w->InsertPictures();
  int stage = 0;
  Drive([&] {
    if (stage == 1 && dialog.FileCopy->Visible()) stage = 2;
    if (!dialog.IsModal() || !dialog.Visible() || dialog.FileCopy->Visible() || stage == 1) return false;
    if (stage == 0) {
      stage = 1;
      EXPECT_EQ(dialog.PageControl1->ActivePageIndex(), TInsertPictures_F::kAlbumPage);
      EXPECT_EQ(dialog.SourceCategory_L->Text(), " Sea");
      EXPECT_EQ(dialog.DestinationMenu_L->Text(), " Folders : Pics");
      EXPECT_TRUE(dialog.DupCheck->isHidden());
      EXPECT_EQ(dialog.DestinationCategory_L->Count(), 2);  // " None", " Sea"
      EXPECT_EQ(dialog.AlbumItems.size(), 1u);
      EXPECT_EQ(dialog.AlbumItems_L->SelCount(), 1);
      dialog.DestinationCategory_L->SetItemIndex(1);
      dialog.DeleteSourceCheck->SetChecked(true);
      // Clicked after this step returns: the transfer's modal windows run
      // inside the click, and this timer must go on driving them.
      QTimer::singleShot(0, &dialog, [&] { dialog.ok_B->click(); });
      return false;
    }
    dialog.Cancel_B->click();
    return true;
  });
  w->InsertPicture(1, 1, 0, "Sea", {"first.png"}, 0, 0, "");
  EXPECT_TRUE(base::FileExists(Folder() + "pics/Sea/first.png"));
  EXPECT_EQ(w->PictureCount(), 0) << "moved out of the album";
}

TEST_F(InsertPicturesTest, NewCategoryRefusesNoneAndBecomesTheChosenDestination) {
  TInsertPictures_F& dialog = w->InsertPictures();
  ASSERT_TRUE(dialog.Fill(0, {0, 0}, "", {}, {1, 0}, ""));
  struct Case {
    const char* typed;
    const char* message;  // "" for none
    int categories;       // entries of the destination list afterwards
  };
  for (const Case c : {Case{" NONE ", "Category already exists.", 2}, Case{"sea", "Category already exists.", 2},
                       Case{"Beach", "", 3}}) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    Drive([&] {
      if (!dialog.NewAlbumCategory->IsModal() || !dialog.NewAlbumCategory->Visible()) return false;
      QTimer::singleShot(0, dialog.NewAlbumCategory.get(), [&] {
        dialog.NewAlbumCategory->Name_T->SetText(c.typed);
        dialog.NewAlbumCategory->ok_B->click();
      });
      return true;
    });
    dialog.NewCategory_BClick();
    EXPECT_EQ(messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(dialog.DestinationCategory_L->Count(), c.categories);
  }
  EXPECT_EQ(dialog.DestinationCategory_L->Text(), " Beach");
  EXPECT_EQ(dialog.DestinationCategories[dialog.DestinationCategory_L->ItemIndex()], "Beach");
}

}  // namespace
}  // namespace editor
