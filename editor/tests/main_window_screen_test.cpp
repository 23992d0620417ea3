// The real `tarvel` on an X server of its own (Xvfb): started in a
// temporary program folder that holds an album, it loads the album on Enter
// and shows its stored thumbnails; a screenshot of the screen is kept in
// the build folder for review and checked for the thumbnails' colours.
//
// The key waits for what it needs: the window mapped and holding the input
// focus, and the navigation list drawn in it; the thumbnails are then
// watched for on the screen, not looked for in one shot.
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/program_database.h"
#include "editor/tests/editor_fixture.h"
#include "engine/engine_state.h"
#include "platform/base/ini.h"
#include "platform/ui/color.h"
#include "testing/processes.h"
#include "testing/x_display.h"

namespace editor {
namespace {

using test_support::BackgroundProgram;
using test_support::Eventually;
using test_support::XDisplay;

constexpr char kTitle[] = "Tarvel Photo Album";

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

// Whether the navigation list at the window's left is drawn: its first
// group's header, in that group's colour.
bool ListDrawn(const QImage& screen, const XDisplay::Rect& window, QRgb header) {
  return CountColour(screen.copy(window.x, window.y, TMain_F::kListWidth, window.height), header) >=
         50 * 10;
}

class MainWindowScreenTest : public editor_test::EditorTest {};

TEST_F(MainWindowScreenTest, TheProgramShowsAnAlbumsThumbnailsOnAnXServer) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " (tools/check-capabilities.sh)";
  const std::string folder = Folder();
  std::filesystem::copy_file(TARVEL_PROGRAM, folder + "tarvel");
  // An album of two pictures whose stored thumbnails fit the default size.
  const std::string album = folder + "album.alb";
  editor_test::MakeAlbum(album, "",
                         {editor_test::PictureRow{"a.bmp", "", std::string("a")},
                          editor_test::PictureRow{"b.bmp", "", std::string("b")}});
  const QRgb kMagenta = qRgb(255, 0, 255), kCyan = qRgb(0, 255, 255);
  {
    engine::TSoloDatabase db;
    db.SetDatabaseName("screen_album");
    db.SetDatabaseFileName(album);
    db.Open();
    engine::TSoloTable t;
    t.SetDatabaseName("screen_album");
    t.SetTableName("PICTURES");
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      QImage thumb(80, 80, QImage::Format_RGB888);
      thumb.fill(t.FieldByName("FILENAME").AsString() == "a.bmp" ? kMagenta : kCyan);
      t.Edit();
      t.SetFieldValues("THUMB", ImageToBmp(thumb));
      t.SetFieldValues("THUMBSIZE", std::string("80x80"));
      t.Post();
    }
  }
  QRgb header = 0;
  {
    // The album is item 0 of group 0: Enter in the list loads it.
    TProgramDatabase programs(folder);
    programs.DatabaseThumbsCheck();
    ASSERT_TRUE(programs.OpenTables());
    ASSERT_TRUE(programs.MenuSectionsTable.Locate("SECTIONID", 0, 0));
    header =
        ui::ToQColor(ui::StringToColor(programs.MenuSectionsTable.FieldByName("BCOLOR").AsString()))
            .rgb();
    AppendRow(programs.MenuItemsTable, {{"SECTIONID", 0},
                                        {"ITEMID", 0},
                                        {"TYPE", kItemAlbum},
                                        {"CAPTION", std::string("Album")},
                                        {"LOC", album}});
    programs.CloseTables();
  }
  engine::ShutdownEngine();
  base::WriteProfileString(folder + "tarvel.ini", "THUMBS", "Wallpaper", "");

  XDisplay x(1280, 1024);
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  BackgroundProgram program({folder + "tarvel"}, x.Environment());
  ASSERT_TRUE(program.Started());

  const std::string shot = std::string(TARVEL_SCREENSHOT_DIR) + "/main_window_album.png";
  QImage image;
  const auto screen = [&] {
    image = x.Screenshot(shot) ? QImage(QString::fromStdString(shot)) : QImage();
    return !image.isNull();
  };
  const std::string window = x.WaitForWindow(kTitle);
  ASSERT_FALSE(window.empty()) << "the main window did not appear (windows: " << x.VisibleTitles()
                               << ")";
  ASSERT_TRUE(x.WaitUntilFocused(window)) << "the main window did not take the input focus";
  XDisplay::Rect place;
  ASSERT_TRUE(x.Geometry(window, place)) << "no place of the main window";
  ASSERT_TRUE(Eventually([&] { return screen() && ListDrawn(image, place, header); }))
      << "the navigation list was not drawn: " << shot;
  ASSERT_TRUE(x.Keys(window, {"Return"})) << "the Return key was not sent";
  EXPECT_TRUE(Eventually([&] {
    return screen() && CountColour(image, kMagenta) >= 80 * 80 &&
           CountColour(image, kCyan) >= 80 * 80;
  })) << "the thumbnails are not on the screen: "
      << shot;
}

}  // namespace
}  // namespace editor
