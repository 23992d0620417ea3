/*
 * Checks the slide show, the rule for its starting picture, and its options dialog against a
 * settings file in the test's own folder. Tests write raw strings into that file, build the form
 * or dialog on the same settings object, drive it by key presses or handler calls, and read back
 * widget state or stored strings. The picture list stays with the fixture and is only lent to the
 * show, so it must outlive the form.
 */
#include "editor/slide_show.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "editor/picture_formats.h"
#include "editor/slide_show_options.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/show_test_desktop.h"
#include "imaging/qt/imaging_desktop.h"
#include "platform/base/ini.h"
#include "platform/ui/screen_cursor.h"
#include "platform/ui/tests/test_application.h"

namespace editor {
namespace {

class EditorSlideShowTest : public editor_test::EditorTest {
 protected:
  EditorSlideShowTest() { editor_test::ShowTestDesktop(); }
  // The screen cursor is shared by the whole application, so it is put back here for the tests
  // that follow.
  ~EditorSlideShowTest() override { ui::SetScreenCursor(ui::crDefault); }

  void Setting(const char* key, const char* value) {
    base::WriteProfileString(settings.FileName(), kSlideShowSection, key, value);
  }
  // A folder picture `width` pixels wide on tab `tab`.
  void AddPicture(int width, int tab) {
    // The width doubles as the picture's identity: a test reads it back from the displayed
    // graphic. The name takes the list size before the push, so each call writes a new file.
    AList e;
    e.FileName = Folder() + "p" + std::to_string(list.size()) + ".png";
    e.Caption = "picture " + std::to_string(list.size());
    e.TabIndex = tab;
    QImage image(width, 20, QImage::Format_RGB888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(e.FileName), "PNG"));
    list.push_back(e);
  }

  TSettingsFile settings{Folder() + "tarvel.ini", Folder()};
  std::vector<AList> list;
  engine::TSoloTable album;
  bool showing_album = false;
};

TEST(EditorSlideShowStart, StartsAtTheFirstPictureOfTheTabInFront) {
  std::vector<AList> list(5);
  const int tabs[] = {0, 0, 1, 1, 2};
  for (size_t i = 0; i < list.size(); ++i) list[i].TabIndex = tabs[i];
  // Pairs of tab in front and expected index. Tab 1 first occurs at index 2; tab -1 and tab 3,
  // which no entry has, both fall back to 0.
  const int expected[][2] = {{-1, 0}, {0, 0}, {1, 2}, {2, 4}, {3, 0}};
  for (const auto& [page, start] : expected)
    EXPECT_EQ(SlideShowStartIndex(list, page), start) << page;
}

TEST_F(EditorSlideShowTest, ShowsTheListFromItsStartWithTheSettings) {
  AddPicture(30, 0);
  AddPicture(31, 1);
  AddPicture(32, 1);
  Setting("Timer", "abc");
  Setting("DisplayCaption", "F");
  Setting("SPACEBARADVICE", "X");
  TSlideShow_F show(settings, list, album, showing_album);
  show.SetTag(1);
  // The same form is shown twice, so the second run proves that closing it leaves nothing behind
  // that changes the start.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    show.Show();
    ASSERT_TRUE(ui::testing::RunUntil(
        [&] { return show.SlideShowTimer->Enabled() && show.SlideShowTimer->Interval() == 5000; }));
    EXPECT_EQ(show.SlideShowTimer->Interval(), 5000) << "a Timer that is no number: 5 s";
    EXPECT_EQ(show.SlideImage->Graphic().Width(), 31);
    EXPECT_FALSE(show.Caption_P->isVisible());
    QTest::keyClick(&show, Qt::Key_PageDown);
    // Passing the end goes to the first picture and does not count on round: 1 + 10 = 11, and 11
    // modulo 3 would have given 2.
    EXPECT_EQ(show.PictureIndex, 0) << "ten forward from the second of three wraps to the first";
    QTest::keyClick(&show, Qt::Key_Space);
    EXPECT_TRUE(show.DisplayPanel->isVisible()) << "advice unless the setting is F";
    EXPECT_EQ(show.PictureIndex, 1);
    QTest::keyClick(&show, Qt::Key_Escape);
    EXPECT_FALSE(show.isVisible());
    EXPECT_EQ(list.size(), 3u) << "the list belongs to the main window";
  }
}

TEST_F(EditorSlideShowTest, OptionsDialogReadsAndWritesTheSettings) {
  Setting("Timer", "12");
  Setting("SPACEBARADVICE", "X");
  TSlideShowOptions_F dialog(settings);
  dialog.FormActivate();
  EXPECT_EQ(dialog.General->SlideTimer_L->Value(), 12);
  EXPECT_FALSE(dialog.General->SpaceBarAdvice_Check->Checked()) << "only T checks the box";
  EXPECT_TRUE(dialog.General->DisplayCaption_Check->Checked()) << "the default is T";
  dialog.General->SlideTimer_L->SetValue(7);
  dialog.Cancel_BClick();
  // Cancel leaves the file alone, but the dialog object keeps its 7, which the OK below then
  // stores.
  EXPECT_EQ(settings.Read(kSlideShowSection, "Timer", ""), "12");
  dialog.General->DisplayCaption_Check->SetChecked(false);
  dialog.ok_BClick();
  EXPECT_EQ(settings.Read(kSlideShowSection, "Timer", ""), "7");
  // The stored X loaded as an unchecked box, so OK replaces it with a plain F.
  EXPECT_EQ(settings.Read(kSlideShowSection, "SPACEBARADVICE", ""), "F");
  EXPECT_EQ(settings.Read(kSlideShowSection, "DisplayCaption", ""), "F");
}

}  // namespace
}  // namespace editor
