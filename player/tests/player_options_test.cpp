/*
 * Checks the slide show's options as text and as a marked section in the program file. Plain tests
 * turn strings such as 2/F/T/10/ into fields and back, while the fixture writes a stub program and
 * points the editor's executable path at it, where reading and saving find it. That path and
 * OnEndProgram are process-wide, so the fixture clears them after each test.
 */
#include "player/player_options.h"

#include <gtest/gtest.h>

#include "editor/shared/exe_mod.h"
#include "platform/base/fs.h"
#include "player/tests/show_fixture.h"
#include "testing/temp_dir.h"

namespace player {
namespace {

using player_test::ReadAll;
using player_test::WriteAll;

struct OptionsCase {
  const char* name;
  const char* text;
  int sort;
  bool advice;
  bool caption;
  int seconds;
};

// A bad field costs only itself: x/T/T/abc/ gives sort 0 and 5 seconds, yet both flags stay true.
// A missing flag or a lower-case t reads as false.
TEST(PlayerOptions, ParsesEachFieldInItsOwnGuard) {
  const OptionsCase cases[] = {
      {"default", "0/T/T/6/", 0, true, true, 6},
      {"by date, no advice", "2/F/T/10/", 2, false, true, 10},
      {"blanks around fields", "1 / T / T / 3 /", 1, true, true, 3},
      {"flags are case-sensitive", "0/t/T/6/", 0, false, true, 6},
      {"bad numbers", "x/T/T/abc/", 0, true, true, 5},
      {"quotes and semicolons dropped", "'1'/\"T\"/T;/4/", 1, true, true, 4},
      {"missing fields", "2/", 2, false, false, 5},
      {"no item chosen", "-1/F/F/0/", -1, false, false, 0},
  };
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TPlayerOptions o = ParsePlayerOptions(c.text);
    EXPECT_EQ(o.SortOrder, c.sort);
    EXPECT_EQ(o.ShowAdvice, c.advice);
    EXPECT_EQ(o.ShowCaption, c.caption);
    EXPECT_EQ(o.SlideSeconds, c.seconds);
  }
}

TEST(PlayerOptions, FormatReadsBackAsItWasWritten) {
  const TPlayerOptions written{2, false, true, 10};
  EXPECT_EQ(FormatPlayerOptions(written), "2/F/T/10/");
  const TPlayerOptions read = ParsePlayerOptions(FormatPlayerOptions({-1, true, false, 60}));
  EXPECT_EQ(read.SortOrder, -1);
  EXPECT_TRUE(read.ShowAdvice);
  EXPECT_FALSE(read.ShowCaption);
  EXPECT_EQ(read.SlideSeconds, 60);
}

class PlayerOptionsFile : public ::testing::Test {
 protected:
  // OnEndProgram may hold a lambda that refers to a test's locals, so it must be cleared before
  // another test can save.
  ~PlayerOptionsFile() override {
    editor::OnEndProgram = nullptr;
    editor::SetExecutablePath("");
  }
  std::string Program(const std::string& tail) {
    const std::string path = dir / "show.exe";
    WriteAll(path, player_test::StubProgram() + tail);
    editor::SetExecutablePath(path);
    return path;
  }
  test_support::TempDir dir;
};

TEST_F(PlayerOptionsFile, AbsentOrBlankSectionGivesTheDefault) {
  Program("");
  EXPECT_EQ(ReadPlayerOptions(), kDefaultPlayerOptions);
  // Blanks between the markers count as no options, so the default comes back instead of the
  // blanks.
  Program(editor::SectionStartMarker("XSL") + "  " + editor::SectionEndMarker("XSL"));
  EXPECT_EQ(ReadPlayerOptions(), kDefaultPlayerOptions);
  Program(editor::SectionStartMarker("XSL") + "1/F/F/3/" + editor::SectionEndMarker("XSL"));
  EXPECT_EQ(ReadPlayerOptions(), "1/F/F/3/");
  editor::SetExecutablePath(dir / "missing.exe");
  EXPECT_EQ(ReadPlayerOptions(), kDefaultPlayerOptions);
}

TEST_F(PlayerOptionsFile, SavingTwiceLeavesOneSectionAtTheEnd) {
  const std::string path = Program("album bytes");
  int ends = 0;
  editor::OnEndProgram = [&] { ++ends; };
  SavePlayerOptions("2/F/T/10/");
  SavePlayerOptions("0/T/T/2/");
  EXPECT_EQ(ends, 2);
  const std::string section =
      editor::SectionStartMarker("XSL") + "0/T/T/2/" + editor::SectionEndMarker("XSL");
  const std::string file = ReadAll(path);
  // Comparing the whole file shows that the second save replaced 2/F/T/10/ and kept the stub and
  // album bytes in front.
  EXPECT_EQ(file, player_test::StubProgram() + "album bytes" + section);
  EXPECT_TRUE(base::ListDirectory(dir.Path(), "*").size() == 1) << "a temporary file was left";
}

}  // namespace
}  // namespace player
