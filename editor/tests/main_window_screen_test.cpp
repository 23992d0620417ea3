// The real `tarvel` on an X server of its own (Xvfb): started in a
// temporary program folder that holds an album, it loads the album on Enter
// and shows its stored thumbnails; a screenshot of the screen is kept in
// the build folder for review and checked for the thumbnails' colours.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/main_window.h"
#include "editor/program_database.h"
#include "editor/tests/editor_fixture.h"
#include "engine/engine_state.h"
#include "platform/base/ini.h"
#include "testing/processes.h"

extern char** environ;

namespace editor {
namespace {

using test_support::RunProgram;
using test_support::RunOptions;

// A program started in the background with variables set on top of the
// test's environment; killed and reaped when the object ends.
class Background {
 public:
  Background(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& [name, value] : extra) replaced = replaced || entry.rfind(name + "=", 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), vars.data()) != 0) pid_ = -1;
  }
  ~Background() { Stop(); }
  bool Started() const { return pid_ > 0; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool WaitFor(const std::function<bool()>& condition, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

class MainWindowScreenTest : public editor_test::EditorTest {};

TEST_F(MainWindowScreenTest, TheProgramShowsAnAlbumsThumbnailsOnAnXServer) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " (tools/check-capabilities.sh)";
  const std::string folder = Folder();
  std::filesystem::copy_file(TARVEL_PROGRAM, folder + "tarvel");
  // An album of two pictures whose stored thumbnails fit the default size.
  const std::string album = folder + "album.alb";
  editor_test::MakeAlbum(album, "", {editor_test::PictureRow{"a.bmp", "", std::string("a")},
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
  {
    // The album is item 0 of group 0: Enter in the list loads it.
    TProgramDatabase programs(folder);
    programs.DatabaseThumbsCheck();
    ASSERT_TRUE(programs.OpenTables());
    AppendRow(programs.MenuItemsTable, {{"SECTIONID", 0},
                                        {"ITEMID", 0},
                                        {"TYPE", kItemAlbum},
                                        {"CAPTION", std::string("Album")},
                                        {"LOC", album}});
    programs.CloseTables();
  }
  engine::ShutdownEngine();
  base::WriteProfileString(folder + "tarvel.ini", "THUMBS", "Wallpaper", "");

  // An X server on a display of its own.
  std::string display;
  std::unique_ptr<Background> server;
  for (int d = 90 + getpid() % 400, tries = 0; tries < 5 && display.empty(); ++d, ++tries) {
    const std::string name = ":" + std::to_string(d);
    auto candidate = std::make_unique<Background>(
        std::vector<std::string>{"/usr/bin/Xvfb", name, "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"},
        std::vector<std::pair<std::string, std::string>>{});
    RunOptions quiet;
    quiet.out = test_support::Output::kDiscard;
    quiet.err = test_support::Output::kDiscard;
    quiet.environment = {{"DISPLAY", name}};
    if (WaitFor([&] {
          return candidate->Running() &&
                 RunProgram({"/usr/bin/xdotool", "getdisplaygeometry"}, quiet).exit_code == 0;
        }, 10)) {
      display = name;
      server = std::move(candidate);
    }
  }
  ASSERT_FALSE(display.empty()) << "no X server could be started";
  const std::vector<std::pair<std::string, std::string>> on_display = {
      {"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}};
  Background program({folder + "tarvel"}, on_display);
  ASSERT_TRUE(program.Started());

  RunOptions x;
  x.err = test_support::Output::kDiscard;
  x.environment = on_display;
  std::string window;
  ASSERT_TRUE(WaitFor([&] {
    const auto r = RunProgram({"/usr/bin/xdotool", "search", "--name", "Tarvel Photo Album"}, x);
    window = r.output.substr(0, r.output.find('\n'));
    return r.exit_code == 0 && !window.empty();
  }, 20)) << "the main window did not appear";
  RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", window}, x);
  RunProgram({"/usr/bin/xdotool", "key", "Return"}, x);

  const std::string shot = std::string(TARVEL_SCREENSHOT_DIR) + "/main_window_album.png";
  QImage image;
  EXPECT_TRUE(WaitFor([&] {
    RunProgram({"/usr/bin/import", "-window", "root", shot}, x);
    image = QImage(QString::fromStdString(shot));
    return !image.isNull() && CountColour(image, kMagenta) >= 80 * 80 &&
           CountColour(image, kCyan) >= 80 * 80;
  }, 20)) << "the thumbnails are not on the screen: " << shot;
  program.Stop();
  server->Stop();
}

}  // namespace
}  // namespace editor
