// A stand-alone show from start to end on a virtual X display. The real
// editor, started in a program folder of its own, makes it through its own
// windows, driven by synthetic keys: a new album with a password, pictures
// added from a folder, a second time from a folder that holds a copy of a
// stored picture, which the duplicate question skips, and the show program
// built from the album. The show then runs as a program of its own, driven
// by keys and watched by screenshots.
#include <sys/stat.h>

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/shared/exe_mod.h"
#include "editor/shared/general_procedures.h"
#include "editor/slide_exe_builder.h"
#include "platform/base/fs.h"
#include "player/tests/show_fixture.h"
#include "player/tests/x_display.h"
#include "testing/processes.h"

namespace player {
namespace {

using namespace std::chrono_literals;
using editor_test::PictureRow;
using player_test::Background;
using player_test::Eventually;
using player_test::XDisplay;
using testing::AssertionResult;
using testing::AssertionSuccess;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The main window's caption, which is also the caption of the editor's
// plain message boxes.
constexpr char kEditorTitle[] = "Tarvel Photo Album";
constexpr char kShowTitle[] = "Tarvel Slide Show";
constexpr char kQuestionTitle[] = "Password Protection";

int CountColour(const QImage& image, const XDisplay::Rect& r, const QColor& colour) {
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image.height()); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image.width()); ++x)
      n += image.pixelColor(x, y) == colour;
  return n;
}

struct StoredPicture {
  std::string file, caption;
  QColor colour;
  bool operator==(const StoredPicture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StoredPicture& p) {
  return out << p.file << " \"" << p.caption << "\" " << p.colour.name().toStdString();
}

// The PICTURES rows of an album in record order, each picture decoded.
std::vector<StoredPicture> StoredPictures(engine::TSoloDatabase& album) {
  engine::TSoloTable t;
  t.SetDatabaseName(album.DatabaseName());
  t.SetTableName("PICTURES");
  t.Open();
  std::vector<StoredPicture> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string bytes = t.FieldByName("PICTURE").AsString();
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                          static_cast<int>(bytes.size()));
    rows.push_back(
        {t.FieldByName("FILENAME").AsString(), t.FieldByName("CAPTION").AsString(),
         image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2)});
  }
  return rows;
}

class ShowScenarioTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
      ASSERT_TRUE(base::FileExists(tool)) << tool << " is missing: see tools/packages.txt";
    x_ = std::make_unique<XDisplay>(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(x_->Started()) << "Xvfb did not start";
  }

  // A step that did not happen: its name, the windows on the screen and a
  // screenshot kept in the working folder for review.
  AssertionResult Failed(const std::string& step) {
    const std::string shot = std::filesystem::current_path().string() + "/" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".png";
    x_->Screenshot(shot);
    return testing::AssertionFailure() << step << " (windows on the screen: " << x_->VisibleTitles()
                                       << "; screenshot " << shot << ")";
  }

  AssertionResult Check(bool happened, const std::string& step) {
    return happened ? AssertionSuccess() : Failed(step);
  }

  // The colour in the middle of the screen.
  QColor Centre() {
    const QImage image = x_->Screenshot(Folder() + "shot.png");
    return image.isNull() ? QColor() : image.pixelColor(kScreenWidth / 2, kScreenHeight / 2);
  }
  bool Shows(const QColor& colour) {
    return Eventually([&] { return Centre() == colour; });
  }
  // The colour stays in the middle of the screen the whole time.
  bool StaysFor(const QColor& colour, std::chrono::seconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      if (Centre() != colour) return false;
      std::this_thread::sleep_for(200ms);
    }
    return true;
  }

  // --- The editor -----------------------------------------------------------

  // The editor from a program folder of its own; its file dialogs' "Drives"
  // list the home folder second, after "/".
  AssertionResult StartEditor(const std::string& home) {
    const std::string program = Folder() + "program/";
    base::CreateDir(program);
    std::filesystem::copy_file(TARVEL_PROGRAM, program + "tarvel");
    editor_ = std::make_unique<Background>(std::vector<std::string>{program + "tarvel"},
                                           x_->Environment({"HOME=" + home}));
    if (!editor_->Started()) return Failed("the editor did not start");
    main_window_ = x_->WaitForWindow(kEditorTitle);
    if (main_window_.empty()) return Failed("the editor's main window did not appear");
    return AssertionSuccess();
  }

  // File > New > Album: the album file made through the dialog's Create..
  // button and the file dialog, then encrypted on the dialog's Password page.
  AssertionResult NewAlbum(const std::string& file, const std::string& name,
                           const std::string& password) {
    if (!x_->Keys(main_window_, {"alt+f", "n", "a"})) return Failed("keys for File > New > Album");
    const std::string dialog = x_->WaitForWindow("New Album");
    if (dialog.empty()) return Failed("File > New > Album opened no \"New Album\" dialog");
    // The name edit has the focus; Position is disabled while the group
    // holds no item, so Menu and Album follow, then the Create.. button.
    if (!x_->Type(dialog, name) || !x_->Keys(dialog, {"Tab", "Tab", "Tab", "space"}))
      return Failed("keys for the album's name and its Create.. button");
    const std::string save = x_->WaitForWindow("Save As");
    if (save.empty()) return Failed("the Create.. button opened no file dialog");
    if (!x_->Keys(save, {"ctrl+a"}) || !x_->Type(save, file) || !x_->Keys(save, {"Return"}))
      return Failed("keys for the album's file name");
    if (!x_->WaitUntilHidden("Save As", save) ||
        !Eventually([&] { return base::FileExists(file); }))
      return Failed("the file dialog did not make " + file);
    // Pages General, Notes, Password; the password twice, then Set Password.
    if (!x_->Keys(dialog, {"ctrl+Tab", "ctrl+Tab"}) || !x_->Type(dialog, password) ||
        !x_->Keys(dialog, {"Tab"}) || !x_->Type(dialog, password) ||
        !x_->Keys(dialog, {"Tab", "space"}))
      return Failed("keys for the album's password");
    const std::string done = x_->WaitForWindow("Information");
    if (done.empty()) return Failed("Set Password gave no answer");
    if (!x_->Keys(done, {"Return"}) || !x_->WaitUntilHidden("Information", done))
      return Failed("the answer to Set Password did not close");
    if (!x_->Keys(dialog, {"alt+o"}) || !x_->WaitUntilHidden("New Album", dialog))
      return Failed("OK did not close the \"New Album\" dialog");
    return AssertionSuccess();
  }

  // Edit > Add Picture: every picture of the home folder into the album
  // shown, with the duplicate check on (its default). The first time the
  // folder is chosen from "Drives"; the dialog keeps it for the next time.
  // A duplicate is skipped after its question has shown both pictures in
  // `duplicate_colour`.
  AssertionResult AddPictures(bool choose_folder, const QColor& duplicate_colour = QColor()) {
    if (!x_->Keys(main_window_, {"alt+e", "a"})) return Failed("keys for Edit > Add Picture");
    const std::string dialog = x_->WaitForWindow("Add Pictures");
    if (dialog.empty()) return Failed("Edit > Add Picture opened no \"Add Pictures\" dialog");
    // The file list has the focus; Return opens the folder of its current
    // entry.
    if (choose_folder && !x_->Keys(dialog, {"Home", "Down", "Return"}))
      return Failed("keys for the home folder in the file list");
    if (!x_->Keys(dialog, {"alt+s", "alt+a"})) return Failed("keys for Select All and Add");
    if (duplicate_colour.isValid()) {
      const std::string question = x_->WaitForWindow("Duplicate Image");
      if (question.empty()) return Failed("the copy of a stored picture raised no question");
      // The stored picture on the left, the new one on the right.
      XDisplay::Rect r;
      if (!x_->Geometry(question, r)) return Failed("no place of the duplicate question");
      const XDisplay::Rect left{r.x, r.y, r.width / 2, r.height};
      const XDisplay::Rect right{r.x + r.width / 2, r.y, r.width - r.width / 2, r.height};
      if (!Eventually([&] {
            const QImage shot = x_->Screenshot(Folder() + "shot.png");
            return CountColour(shot, left, duplicate_colour) > 1000 &&
                   CountColour(shot, right, duplicate_colour) > 1000;
          }))
        return Failed("the duplicate question does not show both pictures");
      const std::vector<std::string> copying = x_->Windows("Copying...");
      if (!x_->Keys(question, {"alt+s"}) || !x_->WaitUntilHidden("Duplicate Image", question))
        return Failed("Skip did not answer the duplicate question");
      for (const std::string& w : copying)
        if (!x_->WaitUntilHidden("Copying...", w)) return Failed("the transfer did not end");
    } else if (!Eventually([&] {
                 // The transfer window is made at its first showing and only
                 // hidden when the transfer has ended.
                 return x_->Exists("Copying...") && x_->Windows("Copying...").empty();
               })) {
      return Failed("the transfer did not end");
    }
    if (!x_->Windows("Information").empty()) return Failed("the transfer reported a failure");
    if (!x_->Keys(dialog, {"alt+c"}) || !x_->WaitUntilHidden("Add Pictures", dialog))
      return Failed("Close did not close the \"Add Pictures\" dialog");
    return AssertionSuccess();
  }

  // Tools > Create Slide Show Executable, the destination typed by hand.
  AssertionResult CreateShow(const std::string& destination) {
    if (!x_->Keys(main_window_, {"alt+o", "e"}))
      return Failed("keys for Tools > Create Slide Show Executable");
    const std::string dialog = x_->WaitForWindow("Create Slide Show Executable");
    if (dialog.empty()) return Failed("the menu command opened no dialog");
    // The album list has the focus, the destination edit follows it.
    if (!x_->Keys(dialog, {"Tab"}) || !x_->Type(dialog, destination) ||
        !x_->Keys(dialog, {"alt+o"}))
      return Failed("keys for the show's destination");
    if (!x_->WaitUntilHidden("Create Slide Show Executable", dialog))
      return Failed("OK did not close the dialog");
    // Success is a plain message box; a failure is an "Error" box.
    const std::string done = x_->WaitForWindow(kEditorTitle, {main_window_});
    if (done.empty()) return Failed("no \"Slide show successfully created.\" box");
    if (!x_->Keys(done, {"Return"}) || !x_->WaitUntilHidden(kEditorTitle, done))
      return Failed("the success box did not close");
    return AssertionSuccess();
  }

  AssertionResult EndEditor() {
    if (!x_->Keys(main_window_, {"alt+f", "x"})) return Failed("keys for File > Exit");
    const int status = editor_->WaitFor(30s);
    if (status != 0)
      return Failed("the editor did not end with status 0: " + std::to_string(status));
    return AssertionSuccess();
  }

  // --- The show --------------------------------------------------------------

  // Dark pixels inside the password edit of the show's question (its place
  // in the dialog is fixed by the form): typed characters show as dots, an
  // empty edit shows its caret at most.
  int TypedPixels(const XDisplay::Rect& dialog) {
    const QImage shot = x_->Screenshot(Folder() + "shot.png");
    int n = 0;
    for (int y = dialog.y + 19; y < dialog.y + 35 && y < shot.height(); ++y)
      for (int x = dialog.x + 87; x < dialog.x + 251 && x < shot.width(); ++x)
        n += qGray(shot.pixel(x, y)) < 80;
    return n;
  }
  // Answers the show's password question; done once the show has taken the
  // answer: the question is hidden, or shown anew (one dialog, shown again
  // for every question) with an empty edit.
  AssertionResult Answer(const std::string& password) {
    constexpr int kTyped = 60, kEmpty = 25;
    const std::string dialog = x_->WaitForWindow(kQuestionTitle);
    XDisplay::Rect r;
    if (dialog.empty() || !x_->Geometry(dialog, r)) return Failed("no password question");
    // A question empties its edit when it is shown: the typing is repeated
    // until its dots stay.
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
      typed = x_->Keys(dialog, {"ctrl+a"}) && x_->Type(dialog, password) &&
              Eventually([&] { return TypedPixels(r) > kTyped; }, 5s);
    }
    if (!typed) return Failed("the typed password does not show in the question");
    if (!x_->Keys(dialog, {"Return"}) || !Eventually([&] {
          return !x_->Visible(kQuestionTitle, dialog) || TypedPixels(r) < kEmpty;
        }))
      return Failed("the question did not take the password");
    return AssertionSuccess();
  }
  std::string ShowWindow() { return x_->WaitForWindow(kShowTitle); }

  std::unique_ptr<XDisplay> x_;
  std::unique_ptr<Background> editor_;
  std::string main_window_;
};

TEST_F(ShowScenarioTest, TheEditorsShowAsksRunsPausesTakesNewOptionsAndEnds) {
  const std::string home = Folder() + "home/", album = Folder() + "scenario.alb",
                    show_folder = Folder() + "show/", show = show_folder + "slideshow.exe";
  ASSERT_TRUE(base::CreateDir(home) && base::CreateDir(show_folder));
  // Sizes of their own: the duplicate check compares the file size and a
  // checksum of the first (size mod 256) bytes, which pictures of one size
  // and one layout share.
  const std::string apple = player_test::Png(Qt::red, 100, 80),
                    banana = player_test::Png(Qt::green, 120, 90),
                    cherry = player_test::Png(Qt::blue, 140, 100);
  const auto size_text = [](const std::string& bytes) {
    return editor::FileSizeText(static_cast<int64_t>(bytes.size()));
  };
  ASSERT_EQ((std::set<std::string>{size_text(apple), size_text(banana), size_text(cherry)}).size(),
            3u);

  // The picture last by caption goes in first; the folder then holds the
  // other two and a copy of it.
  editor_test::WriteAll(home + "cherry.png", cherry);
  ASSERT_TRUE(StartEditor(home));
  ASSERT_TRUE(NewAlbum(album, "Scenario", "secret"));
  ASSERT_TRUE(AddPictures(true));
  ASSERT_TRUE(base::DeleteFile(home + "cherry.png"));
  editor_test::WriteAll(home + "apple.png", apple);
  editor_test::WriteAll(home + "banana.png", banana);
  editor_test::WriteAll(home + "duplicate.png", cherry);
  ASSERT_TRUE(AddPictures(false, Qt::blue));
  ASSERT_TRUE(CreateShow(show));
  ASSERT_TRUE(EndEditor());

  {
    engine::TSoloDatabase stored;
    stored.SetDatabaseName("scenario_album");
    stored.SetDatabaseFileName(album);
    EXPECT_TRUE(stored.Encrypted()) << "the album dialog's password encrypts the album";
    stored.SetPassword("secret");
    stored.SetReadOnly(true);
    stored.Open();
    EXPECT_EQ(StoredPictures(stored),
              (std::vector<StoredPicture>{{"cherry.png", "cherry", QColor(Qt::blue)},
                                          {"apple.png", "apple", QColor(Qt::red)},
                                          {"banana.png", "banana", QColor(Qt::green)}}))
        << "the duplicate is skipped";
  }
  const std::string player = player_test::ReadAll(LANTERO_PROGRAM);
  ASSERT_EQ(player_test::ReadAll(show).compare(0, player.size(), player), 0)
      << "the show begins with the player the editor carries";
  struct stat st {};
  ASSERT_EQ(::stat(show.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "the show is a program";

  Background run({show}, x_->Environment({"XDG_DATA_HOME=" + Folder() + "data"}));
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(Answer("wrong")) << "the show asks for the album's password";
  ASSERT_TRUE(Answer("secret")) << "a wrong password asks again";
  EXPECT_TRUE(Check(Shows(Qt::red), "the first picture by caption"));
  EXPECT_TRUE(Check(Shows(Qt::green), "it advances by itself"));
  const std::string window = ShowWindow();
  ASSERT_TRUE(Check(!window.empty(), "no show window"));

  ASSERT_TRUE(x_->Keys(window, {"Right"}));
  EXPECT_TRUE(Check(Shows(Qt::blue), "Right shows the next picture"));
  EXPECT_TRUE(Check(StaysFor(Qt::blue, 8s), "Right pauses the show"));
  ASSERT_TRUE(x_->Keys(window, {"space"}));
  EXPECT_TRUE(Check(Shows(Qt::red), "Space shows the next picture at once"));
  EXPECT_TRUE(Check(Shows(Qt::green), "Space resumes the show"));

  // New options: 2 seconds; the program replaces itself and starts again.
  ASSERT_TRUE(x_->Keys(window, {"F1"}));
  const std::string options = x_->WaitForWindow("Tarvel Slide Show Options");
  ASSERT_TRUE(Check(!options.empty(), "F1 opened no options dialog"));
  // The timer edit has the focus.
  ASSERT_TRUE(x_->Keys(options, {"ctrl+a"}) && x_->Type(options, "2") &&
              x_->Keys(options, {"alt+o"}));
  ASSERT_TRUE(Answer("secret")) << "the restarted show asks again";
  EXPECT_TRUE(Check(Shows(Qt::red), "the restarted show begins again"));
  EXPECT_TRUE(Check(Shows(Qt::green), "the restarted show advances"));
  const auto green_seen = std::chrono::steady_clock::now();
  EXPECT_TRUE(Check(Shows(Qt::blue), "the restarted show advances again"));
  EXPECT_LT(std::chrono::steady_clock::now() - green_seen, 5s) << "two seconds per picture";

  const std::string file = player_test::ReadAll(show);
  const std::string section =
      editor::SectionStartMarker("XSL") + "0/T/T/2/" + editor::SectionEndMarker("XSL");
  EXPECT_EQ(file.size() - file.rfind(section), section.size()) << "the section ends the file";
  EXPECT_EQ(file.find(editor::SectionStartMarker("XSL")), file.rfind(section)) << "only one";
  for (const base::DirEntry& e : base::ListDirectory(show_folder, "*"))
    EXPECT_EQ(e.name, "slideshow.exe") << "left behind";

  ASSERT_TRUE(x_->Keys(ShowWindow(), {"Escape"}));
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
    Background run({show}, x_->Environment({"XDG_DATA_HOME=" + data}));
    EXPECT_TRUE(Check(Shows(Qt::red), "the show from its per-user copy"));
    EXPECT_TRUE(x_->Keys(ShowWindow(), {"Escape"}));
    EXPECT_EQ(run.WaitFor(20s), 0);
  }
  SetImmutable(folder, false);
  EXPECT_EQ(player_test::ReadAll(data + "/tarvel/run/slideshow.exe/slideshow.exe"),
            player_test::ReadAll(show));
}

}  // namespace
}  // namespace player
