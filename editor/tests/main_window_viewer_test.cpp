// The viewer opened from the main window: folder and album pictures, and
// what a Save leaves in the album row.
#include <gtest/gtest.h>

#include <QTimer>

#include "editor/main_window.h"
#include "editor/shared/general_procedures.h"
#include "editor/tests/viewer_fixture.h"
#include "imaging/formats/png_graphic.h"
#include "platform/base/datetime.h"
#include "platform/base/fs.h"
#include "platform/base/ini.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/section_list_box.h"

namespace editor {
namespace {

using editor_test::ScriptedDialogs;
using imaging::TDibGraphic;

// The PNG is copied with an explicit length because its bytes can include zeros, which would cut
// short a string built from a bare pointer.
std::string PngBytes(int width, int height) {
  imaging::TPngGraphic g;
  editor_test::Pattern(g, width, height);
  base::TMemoryStream s;
  g.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), s.Bytes().size());
}

class MainWindowViewerTest : public editor_test::ViewerTest {
 protected:
  // The window goes here, before the base fixture is torn down, because it was built on that
  // fixture's folder and settings file. Destroy comes first and needs the object still alive;
  // reset then frees it.
  ~MainWindowViewerTest() override {
    if (w) w->Destroy();
    w.reset();
  }
  // A folder "pics" with photo.png and an album with "Trips"/1.png, both
  // 6 x 4 patterns, in a window with 40 x 40 thumbnails.
  void Open() {
    // The settings must be in the file before the window is constructed below, since the window is
    // handed the path and the tests count on 40 x 40 thumbnails.
    for (const char* key : {"Width", "Height"}) base::WriteProfileString(Ini(), "THUMBS", key, "40");
    base::WriteProfileString(Ini(), "THUMBS", "DisplayCountWidth", "3");
    base::WriteProfileString(Ini(), "THUMBS", "DisplayCountHeight", "2");
    base::ForceDirectories(Folder() + "pics");
    editor_test::WritePatternPng(Folder() + "pics/photo.png");
    editor_test::MakeAlbum(Album(), "", {editor_test::PictureRow{"1.png", "Trips"}});
    editor_test::SetAlbumPictures(Album(), [](const std::string&) { return PngBytes(6, 4); });
    w = std::make_unique<TMain_F>(TEditorPaths{Folder(), Ini()}, std::vector<std::string>{});
    w->Created();
    // The folder goes into group 0 and the album into group 1, which is why Select(0, 0) means the
    // folder and Select(1, 0) the album. A failed ASSERT here leaves Open but not the test that
    // called it.
    ASSERT_GE(w->Nav.InsertItem(0, kItemFolder, "Pics", Folder() + "pics", "", 0), 0);
    ASSERT_GE(w->Nav.InsertItem(1, kItemAlbum, "Album", Album(), "", 0), 0);
    w->LoadList();
  }
  std::string Album() const { return Folder() + "album.alb"; }
  void Select(int group, int item) { w->Section_L->OnSubItemClick(w->Section_L, group, item); }
  // Runs act on the viewer once it is shown modally by ShowBigImage(0).
  void View(std::function<void(TPicDisplay_F&)> act, bool close = true) {
    bool acted = false;
    // The callback is armed before ShowBigImage, because that call does not return until the
    // viewer is closed. With close set to false, act has to see to the closing itself, or the test
    // hangs in ShowBigImage.
    WhenModal([&](TPicDisplay_F& v) {
      acted = true;
      act(v);
      if (close) v.Close();
    });
    w->ShowBigImage(0);
    EXPECT_TRUE(acted) << "the viewer was shown";
    // The waiting callback refers to locals of this function. Dropping pending_ stops a later poll
    // from using them after View has returned.
    if (!acted) pending_ = false;
  }
  void WhenModal(std::function<void(TPicDisplay_F&)> act) {
    pending_ = true;
    // Polls every 10 ms by arming itself again until the viewer is modal. The window is the
    // timer's context object, so destroying the window also ends the polling.
    QTimer::singleShot(10, w.get(), [this, act] {
      if (!pending_) return;
      if (w->PicDisplay_F->IsModal()) {
        pending_ = false;
        act(*w->PicDisplay_F);
      } else {
        WhenModal(act);
      }
    });
  }
  // Leaves the table's cursor on 1.png, so the field reads that follow apply to that row. Call it
  // after the save whose result is wanted.
  engine::TSoloTable& Row() {
    engine::TSoloTable& t = w->Slots.Slot1.ThumbTable;
    EXPECT_TRUE(t.Locate("FILENAME", "1.png", 0));
    return t;
  }

  std::unique_ptr<TMain_F> w;
  bool pending_ = false;
};

TEST_F(MainWindowViewerTest, SavedAlbumPictureCarriesItsCrcSizeTextAndThumbnail) {
  Open();
  Select(1, 0);
  ASSERT_EQ(w->PictureCount(), 1);
  const base::TDateTime before = base::Now();
  View([](TPicDisplay_F& v) {
    EXPECT_EQ(v.ViewTag, 2);
    EXPECT_EQ(v.Hiddenlabel_L->Caption(), "Trips|1.png|");
    EXPECT_EQ(v.Caption(), "1.png");
    // The menu item is found by its object name and triggered, which runs the same handler as a
    // user's click.
    v.findChild<ui::MenuItem*>("Negative1")->trigger();
    v.SaveMenuClick();
    // The cleared flag matters to View's Close as well: closing a changed picture would raise a
    // question.
    EXPECT_FALSE(v.PictureModified);
  });
  // Tag tells a saved run from an unsaved one: 1 here, 0 in the folder test, whose last viewer
  // closes on No.
  EXPECT_EQ(w->PicDisplay_F->Tag(), 1);
  EXPECT_TRUE(w->PicDisplay_F->ImageScrollBox->Graphic().IsEmpty()) << "cleared after closing";
  engine::TSoloTable& t = Row();
  const std::string picture = t.FieldValues("PICTURE").AsString();
  EXPECT_EQ(t.FieldByName("CRC").AsInteger(), StringCRC16(picture));
  EXPECT_EQ(t.FieldByName("FILESIZE").AsString(), FileSizeText(static_cast<int64_t>(picture.size())));
  EXPECT_EQ(t.FieldByName("THUMBSIZE").AsString(), "40x40");
  // A TDateTime counts in days, so 1.0 / 86400 is one second, allowed in case the stored time has
  // lost its fraction.
  EXPECT_GE(t.FieldValues("PICDATE").AsDateTime(), before - 1.0 / 86400);
  EXPECT_EQ(t.FieldByName("CATEGORY").AsString(), "Trips");
  // The stored picture is the edited one, written as PNG.
  imaging::TPngGraphic stored;
  base::TMemoryStream s(std::vector<uint8_t>(picture.begin(), picture.end()));
  stored.LoadFromStream(s);
  TDibGraphic pattern;
  editor_test::Pattern(pattern);
  EXPECT_EQ(stored.Pixels(0, 0).rgbRed, 255 - pattern.Pixels(0, 0).rgbRed);
  const std::string thumb = t.FieldValues("THUMB").AsString();
  // Naming BMP as the format makes any other encoding give a null image, whose size fails the next
  // check.
  const QImage shown = QImage::fromData(reinterpret_cast<const uchar*>(thumb.data()), static_cast<int>(thumb.size()), "BMP");
  EXPECT_EQ(shown.size(), QSize(40, 40));
  EXPECT_NEAR(qRed(shown.pixel(0, 0)), 255 - pattern.Pixels(0, 0).rgbRed, 40) << "made from the edited picture";
}

TEST_F(MainWindowViewerTest, PastedPictureReplacesTheAlbumPicture) {
  Open();
  Select(1, 0);
  // 9 x 7 differs from the 6 x 4 pattern, so the stored width alone shows that the pasted picture
  // replaced the old one.
  QImage red(9, 7, QImage::Format_RGB888);
  red.fill(Qt::red);
  ui::CopyImageToClipboard(red);
  View([](TPicDisplay_F& v) {
    v.PasteMenuClick();
    v.SaveMenuClick();
  });
  const std::string picture = Row().FieldValues("PICTURE").AsString();
  imaging::TPngGraphic stored;
  base::TMemoryStream s(std::vector<uint8_t>(picture.begin(), picture.end()));
  stored.LoadFromStream(s);
  EXPECT_EQ(stored.Width(), 9);
  EXPECT_EQ(stored.Pixels(3, 3).rgbRed, 255);
}

TEST_F(MainWindowViewerTest, MissingAlbumRowSaysSoAndDoesNotOpen) {
  Open();
  Select(1, 0);
  // Only the record in memory is renamed; the album still holds 1.png, so the lookup for gone.png
  // finds no row.
  w->Records.PictureList[0].FileName = "gone.png";
  ScriptedDialogs dialogs;
  // Should the viewer open after all, this closes it, so that ShowBigImage returns and the test
  // fails instead of hanging.
  WhenModal([](TPicDisplay_F& v) { v.Close(); });
  w->ShowBigImage(0);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Image not found."});
  EXPECT_TRUE(pending_) << "the viewer was never shown";
  pending_ = false;
}

TEST_F(MainWindowViewerTest, FolderPictureSavedIsRebuiltOnItsPage) {
  Open();
  Select(0, 0);
  ASSERT_EQ(w->PictureCount(), 1);
  View([](TPicDisplay_F& v) {
    EXPECT_EQ(v.ViewTag, 1);
    v.findChild<ui::MenuItem*>("FlipVertical1")->trigger();
    v.SaveMenuClick();
  });
  imaging::TPngGraphic back;
  back.LoadFromFile(Folder() + "pics/photo.png");
  TDibGraphic pattern;
  editor_test::Pattern(pattern);
  // The pattern is 4 rows high, so after a vertical flip row 0 holds what was row 3.
  EXPECT_EQ(back.Pixels(0, 0).rgbGreen, pattern.Pixels(0, 3).rgbGreen);

  // Closing a changed picture asks; Cancel keeps the window open.
  ScriptedDialogs dialogs;
  int asked = 0;
  dialogs.answer = [&](ui::DialogRequest&) { return ++asked == 1 ? ui::mrCancel : ui::mrNo; };
  bool stayed = false;
  View(
      [&](TPicDisplay_F& v) {
        v.findChild<ui::MenuItem*>("Negative1")->trigger();
        v.Close();
        // The first Close is answered with Cancel. 50 ms later the viewer must still be modal, and
        // the second Close gets No, which discards the change and ends ShowBigImage. That makes
        // two questions.
        QTimer::singleShot(50, &v, [&] {
          stayed = v.IsModal();
          v.Close();
        });
      },
      false);
  EXPECT_TRUE(stayed) << "Cancel stops the close";
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(w->PicDisplay_F->Tag(), 0);
}

}  // namespace
}  // namespace editor
