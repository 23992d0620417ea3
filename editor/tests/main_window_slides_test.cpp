/*
 * Runs the slide-show menu entries and the building of a stand-alone show from an album, calling
 * the main window's methods directly. A dialog hook answers in the user's place and records each
 * message text, and the tests compare that record with the files left on disk. A small file
 * written by the fixture plays the editor's program; the player bytes inside it must come out at
 * the start of the show. The window has to be created before a test begins and taken down before
 * the hook goes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor/main_window.h"
#include "editor/shared/exe_mod.h"
#include "editor/slide_exe_builder.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/show_test_desktop.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/base/fs.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/section_list_box.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

using editor_test::MakeAlbum;
using editor_test::PictureRow;
using editor_test::ReadAll;
using editor_test::WriteAll;

class MainWindowSlidesTest : public editor_test::EditorTest {
 protected:
  MainWindowSlidesTest() {
    editor_test::ShowTestDesktop();
    // Confirmations are answered from `replace`, which starts as No, and other requests with OK.
    // The hook captures this fixture, so the destructor has to clear it.
    ui::SetDialogHook([this](ui::DialogRequest& r) {
      messages.push_back(r.text);
      if (r.type == ui::mtConfirmation) return replace ? ui::mrYes : ui::mrNo;
      return ui::mrOk;
    });
    w = std::make_unique<TMain_F>(TEditorPaths{Folder(), Folder() + "tarvel.ini"},
                                  std::vector<std::string>{});
    w->Created();
  }
  ~MainWindowSlidesTest() override {
    w->Destroy();
    w.reset();
    ui::SetDialogHook(nullptr);
    SetExecutablePath("");
  }
  // The editor's program file, carrying `player` as its section MSS.
  void Editor(const std::string& player) {
    const std::string path = Folder() + "tarvel";
    // An empty player leaves out the markers too, so the section is missing altogether rather than
    // present with no content.
    WriteAll(path, "the editor" + (player.empty() ? ""
                                                  : SectionStartMarker("MSS") + player +
                                                        SectionEndMarker("MSS")));
    SetExecutablePath(path);
  }

  std::unique_ptr<TMain_F> w;
  std::vector<std::string> messages;
  bool replace = false;
};

TEST_F(MainWindowSlidesTest, MenuEntriesAreWiredByName) {
  for (const char* name : {"MenuRunSlideShow", "MenuSlideOptions", "MenuCreateSlideExe"}) {
    auto* item = w->findChild<ui::MenuItem*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_TRUE(static_cast<bool>(item->OnClick)) << name;
  }
  w->findChild<ui::MenuItem*>("MenuRunSlideShow")->OnClick(nullptr);
  EXPECT_EQ(messages, (std::vector<std::string>{"Please select album or folder for slide show."}));
}

TEST_F(MainWindowSlidesTest, BuilderRefusesInputsReportsFailuresAndAsksBeforeReplacing) {
  const std::string album = Folder() + "family.alb", show = Folder() + "show.exe";
  MakeAlbum(album, "", {PictureRow{"a.jpg", ""}});
  const std::string database = ReadAll(w->Db.FileName());
  const std::string player = std::string(500, 'P') + "the player";

  Editor(player);
  // The destination is first the open program database, then the album being read. Both calls must
  // end in the same refusal, and the database must keep its bytes.
  w->CreateStandAloneShow(album, w->Db.FileName());
  w->CreateStandAloneShow(album, album);
  EXPECT_EQ(messages, (std::vector<std::string>(2, kRefusedDestinationMessage)));
  EXPECT_EQ(ReadAll(w->Db.FileName()), database);

  messages.clear();
  Editor("");
  w->CreateStandAloneShow(album, show);
  EXPECT_EQ(messages, (std::vector<std::string>{kNoPlayerMessage}));
  EXPECT_FALSE(base::FileExists(show));

  messages.clear();
  Editor(player);
  ASSERT_GE(w->Nav.InsertItem(1, kItemAlbum, "Family", album, "", 0), 0);
  w->LoadList();
  w->Section_L->SelectItem(1, 0);
  ASSERT_EQ(w->Section_L->SelectedItem(), 0);
  w->CreateStandAloneShow(album, show);
  EXPECT_EQ(messages, (std::vector<std::string>{kShowCreatedMessage}));
  // The item was selected just before the call, so -1 here is the builder's doing.
  EXPECT_EQ(w->Section_L->SelectedItem(), -1) << "the navigation list loses its selection";
  EXPECT_EQ(ReadAll(show).substr(0, player.size()), player);
  EXPECT_FALSE(w->Slots.Slot2.DB.Connected());

  messages.clear();
  WriteAll(show, "kept");
  w->CreateStandAloneShow(album, show);
  // With `replace` still false the answer is No: one message, no report of a created show, and the
  // four bytes "kept" stay. The same call after a Yes writes the player over them.
  ASSERT_EQ(messages.size(), 1u) << "only the question";
  EXPECT_EQ(ReadAll(show), "kept");
  replace = true;
  w->CreateStandAloneShow(album, show);
  EXPECT_EQ(messages.back(), kShowCreatedMessage);
  EXPECT_EQ(ReadAll(show).substr(0, player.size()), player);
}

}  // namespace
}  // namespace editor
