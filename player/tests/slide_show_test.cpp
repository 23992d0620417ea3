/*
 * Drives the slide show window and its options dialog inside the test process, with synthetic keys
 * and a running event loop. Start makes a show file the executable path, answers password
 * questions from a queue and runs events until the first tick has passed or no album was found.
 * Tests then read the window's members directly, and the width of the shown graphic tells which
 * picture is up.
 */
#include "player/slide_show.h"

#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

#include "editor/picture_formats.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/base/format.h"
#include "platform/ui/screen_cursor.h"
#include "platform/ui/tests/test_application.h"
#include "player/options_form.h"
#include "editor/tests/show_test_desktop.h"
#include "player/tests/show_fixture.h"

namespace player {
namespace {

using editor_test::PictureRow;
using player_test::ShowPicture;
using test_support::TempDir;

class PlayerShowTest : public editor_test::EditorTest {
 protected:
  PlayerShowTest() { editor_test::ShowTestDesktop(); }
  ~PlayerShowTest() override {
    // The show goes first: as the first declared member it would otherwise be destroyed after
    // answers, which its password callback uses.
    show.reset();
    editor::SetExecutablePath("");
    ui::SetScreenCursor(ui::crDefault);
  }

  // Four pictures told apart by their widths; by caption: Beach 42, Bravo
  // 43, Yankee 41, then category Zoo: aardvark 44.
  std::vector<ShowPicture> Pictures() const {
    // The last row has no size and must be left out, which is why the tests count four pictures
    // and not five.
    return {
        {PictureRow{"bz.png", "", "Bravo", 45002.0}, Qt::red, 43, 30},
        {PictureRow{"a.png", "", "Yankee", 45001.0}, Qt::green, 41, 30},
        {PictureRow{"Beach.PNG", "", std::nullopt, 45003.0}, Qt::blue, 42, 30},
        {PictureRow{"z.png", "Zoo", "aardvark", 45000.0}, Qt::yellow, 44, 30},
        {PictureRow{"n.png", "", "no size", 45000.0, std::nullopt}, Qt::black, 45, 30},
    };
  }

  // Starts the show of `file` with the options text (none: no section) and
  // waits for its first tick.
  TSlideShow_F& Start(const std::string& file, const std::string& options = "") {
    // The section goes behind the album. Starting the same file twice with options would append a
    // second section, so each such start needs a freshly made show.
    if (!options.empty())
      player_test::WriteAll(file, player_test::ReadAll(file) + editor::SectionStartMarker("XSL") +
                                      options + editor::SectionEndMarker("XSL"));
    editor::SetExecutablePath(file);
    show = std::make_unique<TSlideShow_F>();
    show->Created();
    show->AskPassword = [this](std::string& password) {
      ++asked;
      // An empty queue or a null entry counts as Cancel. The null entry stays in the queue, so
      // further questions would be cancelled as well.
      if (answers.empty() || !answers.front()) return false;
      password = *answers.front();
      answers.pop_front();
      return true;
    };
    show->OnNoAlbum = [this] { no_album = true; };
    show->Show();
    // The interval must also have left its first-tick value. An empty album passes this wait too,
    // so success does not prove that a picture is shown.
    EXPECT_TRUE(ui::testing::RunUntil([&] {
      return no_album || (show->PictureIndex >= 0 &&
                          show->SlideShowTimer->Interval() != TSlideShow_F::kFirstTickInterval);
    }));
    return *show;
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const editor::AList& e : show->Records.PictureList) out.push_back(e.Caption);
    return out;
  }

  std::unique_ptr<TSlideShow_F> show;
  std::deque<std::optional<std::string>> answers;
  int asked = 0;
  bool no_album = false;
};

TEST(PlayerIndex, WrapsToTheFarEnd) {
  // Overshooting lands on the opposite end and is not carried over: 2 - 10 = -8 gives 19, not 12.
  // With a count of 0, index -1 stays -1.
  struct Case {
    int index, count, expected;
  } cases[] = {
      {-1, 20, 19},      // Left on picture 1
      {2 - 10, 20, 19},  // Page Up on picture 3
      {14 + 10, 20, 0},  // Page Down on picture 15
      {20, 20, 0},      {5, 20, 5}, {0, 1, 0}, {-1, 1, 0}, {0, 0, 0}, {-1, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor::WrapSlideIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
}

TEST(PlayerZoom, OnlyAPictureSmallerBothWaysKeepsItsSize) {
  // The comparison is strict: a picture exactly as wide as the screen, such as 1024 by 600 here,
  // already gets the full page.
  EXPECT_EQ(editor::SlideZoomFor(800, 600, 1024, 768), imaging::zmOriginalSize);
  EXPECT_EQ(editor::SlideZoomFor(1024, 600, 1024, 768), imaging::zmFullPage);
  EXPECT_EQ(editor::SlideZoomFor(800, 768, 1024, 768), imaging::zmFullPage);
  EXPECT_EQ(editor::SlideZoomFor(3000, 2000, 1024, 768), imaging::zmFullPage);
}

// Category comes before the chosen order, so aardvark in Zoo stays last even by date, where its
// 45000 is the oldest. By file name, a.png precedes Beach.PNG, which shows that case is ignored.
TEST_F(PlayerShowTest, LoadsTheAlbumBehindItsProgramSortedByItsOptions) {
  struct Case {
    const char* options;
    std::vector<std::string> captions;
  } cases[] = {
      {"", {"Beach", "Bravo", "Yankee", "aardvark"}},          // default: by caption
      {"2/T/T/6/", {"Yankee", "Bravo", "Beach", "aardvark"}},  // by date within category
      {"1/T/T/6/", {"Yankee", "Beach", "Bravo", "aardvark"}},  // by file name
      {"7/T/T/6/", {"Yankee", "Beach", "Bravo", "aardvark"}},  // the index's order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir folder;
    Start(player_test::MakeShow(folder.Path() + "/", Pictures()), c.options);
    ASSERT_FALSE(no_album);
    EXPECT_EQ(Captions(), c.captions) << "the row without a size is left out";
    show->Close();
    // The show must be gone before its folder, which goes out of scope at the end of this pass.
    show.reset();
  }
}

TEST_F(PlayerShowTest, FirstTickShowsTheFirstPictureWithItsCaptionBar) {
  TSlideShow_F& s = Start(player_test::MakeShow(Folder(), Pictures()));
  EXPECT_EQ(s.SlideShowTimer->Interval(), 6000) << "no section: 6 seconds";
  EXPECT_TRUE(s.SlideShowTimer->Enabled());
  EXPECT_EQ(s.SlideImage->Graphic().Width(), 42);
  EXPECT_TRUE(s.SlideImage->isVisible());
  EXPECT_EQ(s.SlideImage->ZoomMode(), imaging::zmOriginalSize);
  EXPECT_TRUE(s.Caption_P->isVisible());
  EXPECT_EQ(s.Caption_L->Caption(), "Beach") << "a picture without caption is named by its file";
  EXPECT_EQ(s.PageNo_L->Caption(), "1 of 4  ");
  EXPECT_EQ(s.FileDate_L->Caption(), "  " + base::DateToStr(45003.0));
  EXPECT_EQ(ui::ScreenCursor(), ui::crNone);
}

TEST_F(PlayerShowTest, StaysUnmappedUntilItsFirstTickThenFillsTheScreen) {
  const std::string file = player_test::MakeShow(Folder(), Pictures());
  // Start is not used here because it would run past the state to be checked, between the timer's
  // start and its first tick.
  editor::SetExecutablePath(file);
  show = std::make_unique<TSlideShow_F>();
  show->Created();
  show->Show();
  ASSERT_TRUE(ui::testing::RunUntil([&] { return show->SlideShowTimer->Enabled(); }));
  EXPECT_TRUE(show->testAttribute(Qt::WA_DontShowOnScreen));
  ASSERT_TRUE(ui::testing::RunUntil([&] { return show->PictureIndex == 0; }));
  EXPECT_FALSE(show->testAttribute(Qt::WA_DontShowOnScreen));
  EXPECT_EQ(show->Width(), ui::App().ScreenWidth());
  EXPECT_EQ(show->Height(), ui::App().ScreenHeight());
  EXPECT_EQ(show->SlideShowTimer->Interval(), 6000) << "mapping the window starts nothing again";
}

TEST_F(PlayerShowTest, KeysStepPauseAndResume) {
  // Sixty seconds per picture keep the timer from advancing during the test, so each change of
  // index comes from a key.
  TSlideShow_F& s = Start(player_test::MakeShow(Folder(), Pictures()), "0/T/F/60/");
  struct Step {
    Qt::Key key;
    int index;
    bool running;
    int width;
  } steps[] = {
      {Qt::Key_Right, 1, false, 43},    {Qt::Key_Space, 2, true, 41},
      {Qt::Key_Left, 1, false, 43},     {Qt::Key_PageUp, 3, false, 44},
      {Qt::Key_PageDown, 0, false, 42}, {Qt::Key_Down, 1, false, 43},
      {Qt::Key_Up, 0, false, 42},
  };
  // Widths by index are 42, 43, 41, 44. Page Up on index 1 gives -9 and so the last, 3; Page Down
  // from there gives 13 and so 0. Space on a paused show moves on at once, from 1 to 2.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    QTest::keyClick(&s, step.key);
    EXPECT_EQ(s.PictureIndex, step.index);
    EXPECT_EQ(s.SlideShowTimer->Enabled(), step.running);
    EXPECT_EQ(s.SlideImage->Graphic().Width(), step.width);
  }
  EXPECT_FALSE(s.Caption_P->isVisible()) << "the caption bar is off";
  // The loop ended paused on index 0, so this Space resumes and steps to 1; the next one only
  // pauses.
  QTest::keyClick(&s, Qt::Key_Space);
  EXPECT_TRUE(s.SlideShowTimer->Enabled());
  EXPECT_TRUE(s.DisplayPanel->isVisible()) << "Space gives advice";
  EXPECT_EQ(s.Label1->Caption(), "Slide show is now enabled");
  QTest::keyClick(&s, Qt::Key_Space);
  EXPECT_EQ(s.Label1->Caption(), "Slide show is now disabled");
  EXPECT_FALSE(s.SlideShowTimer->Enabled());
  EXPECT_EQ(s.PictureIndex, 1) << "pausing stays on the picture";
  QTest::keyClick(&s, Qt::Key_Escape);
  EXPECT_FALSE(s.isVisible());
  EXPECT_TRUE(s.Records.PictureList.empty());
  EXPECT_FALSE(s.AlbumDB.Connected());
  EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
}

TEST_F(PlayerShowTest, WithoutAdviceSpaceOnlyTogglesTheTimer) {
  TSlideShow_F& s = Start(player_test::MakeShow(Folder(), Pictures()), "0/F/T/60/");
  QTest::keyClick(&s, Qt::Key_Space);
  EXPECT_FALSE(s.SlideShowTimer->Enabled());
  EXPECT_FALSE(s.DisplayPanel->isVisible());
}

TEST_F(PlayerShowTest, FunctionKeyOpensTheOptionsAndRestoresTheTimer) {
  TSlideShow_F& s = Start(player_test::MakeShow(Folder(), Pictures()), "0/T/T/60/");
  std::vector<bool> running_inside;
  // Replaces the dialog and records whether the timer runs while it is open. It must be stopped
  // both times, then return to its earlier state.
  s.ShowOptions = [&] { running_inside.push_back(s.SlideShowTimer->Enabled()); };
  QTest::keyClick(&s, Qt::Key_F1);
  EXPECT_TRUE(s.SlideShowTimer->Enabled());
  QTest::keyClick(&s, Qt::Key_Right);
  QTest::keyClick(&s, Qt::Key_F5);
  EXPECT_FALSE(s.SlideShowTimer->Enabled()) << "a paused show stays paused";
  EXPECT_EQ(running_inside, (std::vector<bool>{false, false}));
}

TEST_F(PlayerShowTest, AsksThePasswordUntilItOpensTheAlbum) {
  // The second answer opens an album made with pw, so the password's case does not matter.
  answers = {"wrong", "PW"};
  TSlideShow_F& s = Start(player_test::MakeShow(Folder(), Pictures(), "pw"));
  EXPECT_FALSE(no_album);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(s.Records.PictureList.size(), 4u);
  EXPECT_EQ(s.SlideImage->Graphic().Width(), 42);
}

TEST_F(PlayerShowTest, EndsWithoutAMessageWhenNoAlbumOpens) {
  struct Case {
    const char* name;
    bool encrypted_and_cancelled;
  } cases[] = {{"no album behind the program", false}, {"password cancelled", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    std::string file = folder / "show.exe";
    if (c.encrypted_and_cancelled) {
      file = player_test::MakeShow(folder.Path() + "/", Pictures(), "pw");
      answers = {"wrong", std::nullopt};
    } else {
      player_test::WriteAll(file, player_test::StubProgram());
    }
    // Left over from the case before, a true no_album would end the wait in Start at once.
    no_album = false;
    asked = 0;
    Start(file);
    EXPECT_TRUE(no_album);
    EXPECT_EQ(asked, c.encrypted_and_cancelled ? 2 : 0);
    EXPECT_FALSE(show->SlideShowTimer->Enabled());
    EXPECT_FALSE(show->AlbumDB.Connected());
    show.reset();
  }
}

TEST_F(PlayerShowTest, AnEmptyAlbumShowsNothingAndKeepsTicking) {
  TSlideShow_F& s = Start(player_test::MakeShow(Folder(), {}), "0/T/T/60/");
  // An album without pictures is still an album, so OnNoAlbum must not fire.
  EXPECT_FALSE(no_album);
  EXPECT_TRUE(s.Records.PictureList.empty());
  EXPECT_TRUE(s.SlideShowTimer->Enabled());
  EXPECT_FALSE(s.SlideImage->isVisible());
  QTest::keyClick(&s, Qt::Key_Right);
  QTest::keyClick(&s, Qt::Key_PageUp);
  EXPECT_EQ(s.PageNo_L->Caption(), "");
}

TEST_F(PlayerShowTest, OptionsDialogWritesTheFourFields) {
  TPlayerOptions options{1, true, true, 6};
  // The dialog works on this options object itself: OK writes the new values into it, and the next
  // FormActivate reads the change made below.
  TSlideShowOptions_F dialog(options);
  std::vector<std::string> saved;
  dialog.Save = [&](const std::string& text) { saved.push_back(text); };
  dialog.FormActivate();
  EXPECT_EQ(dialog.General->SlideTimer_L->Value(), 6);
  EXPECT_EQ(dialog.ImageSort_L->ItemIndex(), 1);
  EXPECT_TRUE(dialog.General->SpaceBarAdvice_Check->Checked());
  dialog.General->SlideTimer_L->SetValue(10);
  dialog.General->SpaceBarAdvice_Check->SetChecked(false);
  dialog.ImageSort_L->SetItemIndex(2);
  // Cancel saves nothing but leaves the edited controls as they are, so the OK after it still
  // writes 2, F and 10.
  dialog.Cancel_BClick();
  EXPECT_TRUE(saved.empty());
  dialog.ok_BClick();
  EXPECT_EQ(saved, (std::vector<std::string>{"2/F/T/10/"}));
  EXPECT_EQ(options.SlideSeconds, 10);

  options.SortOrder = 9;
  dialog.FormActivate();
  EXPECT_EQ(dialog.ImageSort_L->ItemIndex(), -1) << "a value outside the list selects nothing";
  // The empty selection is written as its index, -1; the other fields are still those of the last
  // OK.
  dialog.ok_BClick();
  EXPECT_EQ(saved.back(), "-1/F/T/10/");
}

}  // namespace
}  // namespace player
