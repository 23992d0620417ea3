// A stand-alone show from start to end on a virtual X display: the album is
// made and encrypted through the engine, the show written by the editor's
// builder from the player the editor carries, and the show run as a program
// of its own, driven by synthetic keys and watched by screenshots.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "editor/shared/exe_mod.h"
#include "editor/slide_exe_builder.h"
#include "platform/base/fs.h"
#include "player/tests/show_fixture.h"
#include "testing/processes.h"

extern char** environ;

namespace player {
namespace {

using namespace std::chrono_literals;
using editor_test::PictureRow;
using player_test::ShowPicture;

constexpr int kScreenWidth = 320, kScreenHeight = 240;

// A program started in the background with extra environment variables;
// killed when the test leaves it running.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             int fd_as_3 = -1) {
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool overridden = false;
      for (const std::string& own : environment)
        overridden = overridden || own.substr(0, own.find('=')) == name;
      if (!overridden) env.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd_as_3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd_as_3, 3);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Started() const { return pid_ > 0; }
  // The exit status once it ended within the time, else -1.
  int WaitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

bool Eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

class ShowScenarioTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
      ASSERT_TRUE(base::FileExists(tool)) << tool << " is missing: see tools/packages.txt";
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    server_ = std::make_unique<Background>(
        std::vector<std::string>{
            "/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"},
        std::vector<std::string>{}, pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string number;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }

  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}};
  }
  std::string Tool(const std::vector<std::string>& argv) {
    test_support::RunOptions options;
    options.environment = Env();
    options.err = test_support::Output::kDiscard;
    return test_support::RunProgram(argv, options).output;
  }
  // The first visible window of that exact title, "" when there is none.
  std::string Window(const std::string& title) {
    const std::string found =
        Tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return found.substr(0, found.find('\n'));
  }
  void Keys(const std::string& window, const std::vector<std::string>& keys) {
    Tool({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "50"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Tool(argv);
  }
  void Type(const std::string& window, const std::string& text) {
    Tool({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    Tool({"/usr/bin/xdotool", "type", "--delay", "50", text});
  }
  // The colour in the middle of the screen.
  QColor Centre() {
    const std::string shot = Folder() + "shot.png";
    Tool({"/usr/bin/import", "-display", display_, "-window", "root", shot});
    const QImage image(QString::fromStdString(shot));
    return image.isNull() ? QColor() : image.pixelColor(kScreenWidth / 2, kScreenHeight / 2);
  }
  bool Shows(const QColor& colour) {
    return Eventually([&] { return Centre() == colour; });
  }
  // Types the password into the dialog once it is on the screen.
  bool Answer(const std::string& password) {
    std::string dialog;
    if (!Eventually([&] { return !(dialog = Window("Password Protection")).empty(); }))
      return false;
    std::this_thread::sleep_for(300ms);  // its activation empties the edit
    Type(dialog, password);
    Keys(dialog, {"Return"});
    return true;
  }
  std::string ShowWindow() {
    std::string show;
    Eventually([&] { return !(show = Window("Tarvel Slide Show")).empty(); });
    return show;
  }

  std::unique_ptr<Background> server_;
  std::string display_;
};

TEST_F(ShowScenarioTest, EncryptedShowAsksRunsPausesTakesNewOptionsAndEnds) {
  // The album: pictures stored out of caption order, then encrypted.
  const std::vector<ShowPicture> pictures = {
      {PictureRow{"c.png", "", "cherry"}, QColor(0, 0, 255), 100, 80},
      {PictureRow{"a.png", "", "apple"}, QColor(255, 0, 0), 100, 80},
      {PictureRow{"b.png", "", "banana"}, QColor(0, 255, 0), 100, 80},
  };
  player_test::MakeShow(Folder(), pictures);
  engine::TSoloDatabase album;
  album.SetDatabaseName("scenario_album");
  album.SetDatabaseFileName(Folder() + "album.alb");
  ASSERT_TRUE(album.ChangeEncryption("secret"));

  // The show: the player the editor carries, joined with the album.
  editor::SetExecutablePath(TARVEL_PROGRAM);
  std::string player;
  editor::GetSection(editor::kPlayerSection, player);
  editor::SetExecutablePath("");
  ASSERT_EQ(player, player_test::ReadAll(LANTERO_PROGRAM)) << "the editor carries the player";
  const std::string show = Folder() + "slideshow.exe";
  editor::WriteStandAloneShow(album, player, show, false);

  Background run(
      {show}, {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_DATA_HOME=" + Folder() + "data"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(Answer("wrong"));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(Answer("secret"));
  EXPECT_TRUE(Shows(Qt::red)) << "the first picture by caption";
  EXPECT_TRUE(Shows(Qt::green)) << "it advances by itself";
  const std::string window = ShowWindow();
  ASSERT_FALSE(window.empty());

  Keys(window, {"Right"});
  EXPECT_TRUE(Shows(Qt::blue));
  std::this_thread::sleep_for(8s);
  EXPECT_EQ(Centre(), QColor(Qt::blue)) << "Right pauses the show";
  Keys(window, {"space"});
  EXPECT_TRUE(Shows(Qt::red)) << "Space shows the next picture at once";
  EXPECT_TRUE(Shows(Qt::green)) << "and resumes";

  // New options: 2 seconds; the program replaces itself and starts again.
  Keys(window, {"F1"});
  std::string options;
  ASSERT_TRUE(Eventually([&] { return !(options = Window("Tarvel Slide Show Options")).empty(); }));
  std::this_thread::sleep_for(300ms);
  Keys(options, {"ctrl+a"});
  Type(options, "2");
  Keys(options, {"alt+o"});
  ASSERT_TRUE(Answer("secret")) << "the restarted show asks again";
  EXPECT_TRUE(Shows(Qt::red));
  EXPECT_TRUE(Shows(Qt::green));
  EXPECT_TRUE(Eventually([&] { return Centre() == QColor(Qt::blue); }, 6s))
      << "two seconds per picture";

  const std::string file = player_test::ReadAll(show);
  const std::string section =
      editor::SectionStartMarker("XSL") + "0/T/T/2/" + editor::SectionEndMarker("XSL");
  EXPECT_EQ(file.size() - file.rfind(section), section.size()) << "the section ends the file";
  EXPECT_EQ(file.find(editor::SectionStartMarker("XSL")), file.rfind(section)) << "only one";
  for (const base::DirEntry& e : base::ListDirectory(Folder(), "*"))
    EXPECT_TRUE(e.name == "album.alb" || e.name == "stub.bin" || e.name == "show.exe" ||
                e.name == "slideshow.exe" || e.name == "shot.png" || e.name == "data")
        << "left behind: " << e.name;

  Keys(ShowWindow(), {"Escape"});
  EXPECT_EQ(run.WaitFor(20s), 0);
}

// Root writes anywhere: only the immutable flag makes a folder read-only
// for the test.
bool SetImmutable(const std::string& path, bool on) {
  if (::geteuid() != 0) return ::chmod(path.c_str(), on ? 0555 : 0755) == 0;
  return test_support::RunProgram({"/usr/bin/chattr", on ? "+i" : "-i", path}).exit_code == 0;
}

TEST_F(ShowScenarioTest, ShowInAReadOnlyFolderRunsFromItsPerUserCopy) {
  const std::string folder = Folder() + "cd";
  ASSERT_TRUE(base::CreateDir(folder));
  player_test::MakeShow(Folder(), {{PictureRow{"a.png", "", "apple"}, QColor(255, 0, 0), 100, 80}});
  engine::TSoloDatabase album;
  album.SetDatabaseName("scenario_album");
  album.SetDatabaseFileName(Folder() + "album.alb");
  const std::string show = folder + "/slideshow.exe";
  editor::WriteStandAloneShow(album, player_test::ReadAll(LANTERO_PROGRAM), show, false);
  if (!SetImmutable(folder, true)) GTEST_SKIP() << "no way to make a folder read-only here";
  const std::string data = Folder() + "data";
  {
    Background run({show}, {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_DATA_HOME=" + data});
    EXPECT_TRUE(Shows(Qt::red));
    Keys(ShowWindow(), {"Escape"});
    EXPECT_EQ(run.WaitFor(20s), 0);
  }
  SetImmutable(folder, false);
  EXPECT_EQ(player_test::ReadAll(data + "/tarvel/run/slideshow.exe/slideshow.exe"),
            player_test::ReadAll(show));
}

}  // namespace
}  // namespace player
