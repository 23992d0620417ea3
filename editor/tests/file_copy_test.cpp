/*
 * Tests the duplicate question and the copy window as real modal windows. The base fixture
 * prepares the application, the picture formats and a hook that records message boxes; the copy
 * fixture adds an empty album and a request of five source pictures. Since a modal call blocks, a
 * test that presses a button arms a timer first and reads the outcome after the call returns.
 */
#include "editor/file_copy.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "editor/picture_formats.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/picture_fixture.h"
#include "platform/base/fs.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

using editor_test::EditorTest;
using editor_test::SolidPicture;
using editor_test::ScriptedPrompts;

// This constructor finishes before a derived fixture's members are built, so the application
// already exists when their windows are created.
class FormsTest : public EditorTest {
 protected:
  FormsTest() {
    ui::testing::TestApp();
    RegisterPictureFormats();
    ui::SetDialogHook([this](ui::DialogRequest& r) {
      shown.push_back(r.text);
      return ui::mrOk;
    });
  }
  // The hook captures this fixture, so it must not outlive it.
  ~FormsTest() override { ui::SetDialogHook(nullptr); }

  // Runs `act` on the dialog once it is up.
  static void WhenShown(ui::Form& form, std::function<void()> act) {
    auto* timer = new QTimer(&form);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, &form, [&form, timer, act] {
      // Earlier ticks return and try again; once the form is up the timer stops before act, which
      // therefore runs once.
      if (!form.IsModal() || !form.Visible()) return;
      timer->stop();
      timer->deleteLater();
      act();
    });
    timer->start();
  }

  std::vector<std::string> shown;
};

TEST_F(FormsTest, DuplicateDialogCloseBoxAlwaysMeansSkip) {
  TCheckDuplicateImage_F dialog;
  ui::Form over;
  QImage image(8, 4, QImage::Format_RGB888);
  image.fill(qRgb(1, 2, 3));
  TDuplicateQuestion q;
  q.ExistingImageText = "Existing Image : (Sea) a.png";
  q.NewImageText = "New Image : b.png";
  q.ExistingExtension = ".png";
  q.ExistingPicture = "not a picture";  // shown empty, the question stands
  q.Zoom = imaging::zmFitWidth;
  enum Act { Add, Skip, CloseBox };
  struct Case {
    Act act;
    bool answer;
  };
  // An Add followed by the close box must not add again.
  for (const Case c : {Case{CloseBox, false}, Case{Add, true}, Case{CloseBox, false}, Case{Skip, false}}) {
    SCOPED_TRACE(c.act);
    // Armed before Ask, which returns only when the dialog closes; the references to q and c
    // therefore stay valid while the script runs.
    WhenShown(dialog, [&] {
      EXPECT_EQ(dialog.ExistingImage_L->Caption(), q.ExistingImageText);
      EXPECT_EQ(dialog.NewImage_P->ZoomMode(), imaging::zmFitWidth);
      if (c.act == Add) dialog.ok_B->click();
      if (c.act == Skip) dialog.Cancel_B->click();
      if (c.act == CloseBox) dialog.close();
    });
    EXPECT_EQ(dialog.Ask(q, over), c.answer);
    // Both pictures are dropped once the question is answered, though the dialog itself lives on
    // for the next case.
    EXPECT_TRUE(dialog.NewImage_P->Graphic().IsEmpty());
    EXPECT_TRUE(dialog.ExistingImage_P->Graphic().IsEmpty());
  }
}

class FileCopyTest : public FormsTest {
 protected:
  FileCopyTest() {
    base::ForceDirectories(Folder() + "src");
    editor_test::MakeAlbum(Folder() + "a.alb", "", {});
    for (int i = 0; i < 5; ++i) {
      const std::string path = Folder() + "src/p" + std::to_string(i) + ".png";
      // Red runs 0, 50, 100, 150, 200, so the five files hold different pictures.
      SolidPicture(path, qRgb(50 * i, 10, 10));
      window.Request.Entries.push_back({"", path});
    }
    window.Request.DestinationLocation = Folder() + "a.alb";
  }

  ScriptedPrompts prompts;
  TAlbumSlots album_slots{prompts};
  TProgramDatabase db{Folder()};
  TCheckDuplicateImage_F duplicates;
  // Declared last because it is built from the three members above it and has to be destroyed
  // before them.
  TFileCopy_F window{nullptr, album_slots, db, duplicates};
};

TEST_F(FileCopyTest, CancelSeenDuringTheThirdPictureEndsTheTransferAfterIt) {
  for (const bool close_box : {false, true}) {
    SCOPED_TRACE(close_box);
    // The first pass leaves pictures in the album, so the second starts from a new one.
    base::DeleteFile(Folder() + "a.alb");
    editor_test::MakeAlbum(Folder() + "a.alb", "", {});
    // Polled while the window lets events run, once per picture.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // The caption turns to " 2" after two copies, so the request arrives during the third, which
      // is still completed: 3 copied, 5 - 3 = 2 remaining.
      if (window.FilesCopied_L->Caption() != " 2") return;
      poll.stop();
      if (close_box)
        window.close();
      else
        window.Cancel_B->click();
    });
    poll.start();
    window.ShowModal();
    EXPECT_EQ(window.Result.Copied, 3);
    EXPECT_EQ(window.FilesRemaining_L->Caption(), " 2");
    EXPECT_FALSE(window.Visible());
  }
}

TEST_F(FileCopyTest, PicturesNotAddedAreNamedAtTheEnd) {
  std::ofstream(Folder() + "src/p1.png") << "broken";
  window.ShowModal();
  EXPECT_EQ(window.Result.Copied, 4);
  ASSERT_EQ(shown.size(), 1u);
  // Searching back from position 0 can match only at the start of the text, so the reason after
  // the bracket is left open.
  EXPECT_EQ(shown[0].rfind("These pictures were not added:\np1.png (", 0), 0u) << shown[0];
}

}  // namespace
}  // namespace editor
