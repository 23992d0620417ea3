/*
 * Writes window and thumbnail settings to an INI file in a temporary folder and reads them back
 * through TSettingsFile. Reading falls back key by key, so a missing or unusable value yields its
 * default while its neighbours are still taken from the file. The tests change single keys with
 * file.Write or whole groups with WritePlacement and WriteThumbs, then compare what ReadPlacement
 * and ReadThumbs return.
 */
#include "editor/settings.h"

#include <gtest/gtest.h>

#include "platform/base/ini.h"
#include "testing/temp_dir.h"

namespace editor {
namespace {

using test_support::TempDir;

struct SettingsTest : ::testing::Test {
  // Must stay above file, whose path is built from it. The second argument of file is the folder
  // in which the default wallpaper is looked for.
  TempDir dir;
  TSettingsFile file{dir.Path() + "/tarvel.ini", "/prog/"};
};

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
  const TWindowPlacement p = file.ReadPlacement(1024, 768);
  EXPECT_EQ(p.Left, 10);
  EXPECT_EQ(p.Top, 10);
  // The default size is the given screen less the offset of 10: 1024 gives 1014 and 768 gives 758.
  EXPECT_EQ(p.Width, 1014);
  EXPECT_EQ(p.Height, 758);
  EXPECT_TRUE(p.Maximized);
  const TThumbSettings t = file.ReadThumbs();
  EXPECT_EQ(t.ThumbWidth, 80);
  EXPECT_EQ(t.ThumbHeight, 80);
  EXPECT_EQ(t.DisplayCountWidth, 0);
  EXPECT_EQ(t.DisplayCountHeight, 0);
  EXPECT_EQ(t.ThumbSortOrder, 0);
  EXPECT_EQ(t.ThumbViewOption, 0);
  EXPECT_EQ(t.TabStyle, 1);
  EXPECT_EQ(t.Wallpaper, "/prog/greenwallpaper.bmp");
}

// A value that is no whole number keeps that key's default and nothing else
// changes: the program goes on instead of ending.
TEST_F(SettingsTest, ValueThatDoesNotConvertKeepsTheDefault) {
  struct Case {
    const char* key;
    const char* value;
    // A pointer to member lets each row of the table name the field it expects to change.
    int TThumbSettings::*field;
    int expected;
  };
  // "4x" is refused as a whole and not read as 4. A Height of "0" also gives 80, so a thumbnail
  // size has to be more than a number, while 0 is a normal value for the counts and the sort
  // order.
  const Case cases[] = {
      {"Width", "abc", &TThumbSettings::ThumbWidth, 80},
      {"Width", "90", &TThumbSettings::ThumbWidth, 90},
      {"Height", "0", &TThumbSettings::ThumbHeight, 80},
      {"DisplayCountWidth", "4x", &TThumbSettings::DisplayCountWidth, 0},
      {"DisplayCountWidth", "4", &TThumbSettings::DisplayCountWidth, 4},
      {"TabStyle", "7", &TThumbSettings::TabStyle, 7},
      {"ThumbSortOrder", "", &TThumbSettings::ThumbSortOrder, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    file.Write("THUMBS", c.key, c.value);
    // A good value next to the bad one shows that one failed conversion does not stop the reading
    // of other keys.
    file.Write("THUMBS", "ThumbViewOption", "2");
    const TThumbSettings t = file.ReadThumbs();
    EXPECT_EQ(t.*c.field, c.expected);
    EXPECT_EQ(t.ThumbViewOption, 2);
    // An empty value counts as unset, so the next case starts from the default again.
    file.Write("THUMBS", c.key, "");
  }
  file.Write("MAINF", "Left", "x");
  file.Write("MAINF", "Top", "33");
  EXPECT_EQ(file.ReadPlacement(800, 600).Left, 10);
  EXPECT_EQ(file.ReadPlacement(800, 600).Top, 33);
}

TEST_F(SettingsTest, PlacementRoundTripsAndMaximisedWritesOnlyTheState) {
  file.WritePlacement({12, 34, 640, 480, false}, false);
  TWindowPlacement p = file.ReadPlacement(1024, 768);
  EXPECT_EQ(p.Left, 12);
  EXPECT_EQ(p.Top, 34);
  EXPECT_EQ(p.Width, 640);
  EXPECT_EQ(p.Height, 480);
  EXPECT_FALSE(p.Maximized);

  // The 99s must not reach the file: the position and size of the normal window stay there for
  // when it is restored.
  file.WritePlacement({99, 99, 99, 99, true}, false);
  p = file.ReadPlacement(1024, 768);
  EXPECT_TRUE(p.Maximized);
  EXPECT_EQ(p.Left, 12);
  EXPECT_EQ(p.Width, 640);

  file.WritePlacement({1, 1, 1, 1, false}, true);  // minimised: nothing
  EXPECT_TRUE(file.ReadPlacement(1024, 768).Maximized);
  // The raw text shows that the maximised state is stored as "1" and that the minimised call left
  // it alone.
  EXPECT_EQ(base::ReadProfileString(file.FileName(), "MAINF", "Windowstate", ""), "1");
}

TEST_F(SettingsTest, ThumbSettingsRoundTrip) {
  // Every value differs from its default, so a key that was not written or not read would show up.
  TThumbSettings s;
  s.ThumbWidth = 100;
  s.ThumbHeight = 60;
  s.DisplayCountWidth = 5;
  s.DisplayCountHeight = 2;
  s.ThumbSortOrder = 2;
  s.ThumbViewOption = 1;
  s.TabStyle = 0;
  s.Wallpaper = "/w/paper.bmp";
  file.WriteThumbs(s);
  const TThumbSettings r = file.ReadThumbs();
  EXPECT_EQ(r.ThumbWidth, 100);
  EXPECT_EQ(r.ThumbHeight, 60);
  EXPECT_EQ(r.DisplayCountWidth, 5);
  EXPECT_EQ(r.DisplayCountHeight, 2);
  EXPECT_EQ(r.ThumbSortOrder, 2);
  EXPECT_EQ(r.ThumbViewOption, 1);
  EXPECT_EQ(r.TabStyle, 0);
  EXPECT_EQ(r.Wallpaper, "/w/paper.bmp");
}

}  // namespace
}  // namespace editor
