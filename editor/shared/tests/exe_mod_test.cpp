#include "editor/shared/exe_mod.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/fs.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace editor {
namespace {

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

std::string ReadFile(const std::string& path) { return LoadFileToString(path); }

// The section operations over a small file standing for the executable.
class SectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "program";
    WriteFile(path_, "PROGRAM IMAGE");
    SetExecutablePath(path_);
  }
  void TearDown() override { SetExecutablePath(""); }
  test_support::TempDir dir_;
  std::string path_;
};

// A missing section and an empty one must stay distinguishable: the first leaves the caller's
// default, the second replaces it with an empty string.
TEST_F(SectionTest, AbsentNameLeavesTheCallersValue) {
  std::string data = "unchanged";
  GetSection("XSL", data);
  EXPECT_EQ(data, "unchanged");
  AppendSection("XSL", "");
  GetSection("XSL", data);
  EXPECT_EQ(data, "");
}

TEST_F(SectionTest, NamesIgnoreAsciiCaseAndTheFirstSectionWins) {
  AppendSection("xsl", "first");
  AppendSection("XSL", "second");
  std::string data;
  GetSection("Xsl", data);
  EXPECT_EQ(data, "first");
  EXPECT_EQ(ExeImage().substr(0, 13), "PROGRAM IMAGE");
}

// The data holds the separator byte and a complete MSS section, but not the end marker of XSL, the
// one text that would end the section early.
TEST_F(SectionTest, DataMayHoldTheSeparatorAndOtherMarkers) {
  const std::string tricky = std::string("a\xB6") + SectionStartMarker("MSS") + "b" + SectionEndMarker("MSS") + "c";
  AppendSection("XSL", tricky);
  std::string data;
  GetSection("XSL", data);
  EXPECT_EQ(data, tricky);
}

TEST_F(SectionTest, DeleteThenAppendLeavesOneSectionAtTheEnd) {
  AppendSection("XSL", "old");
  AppendSection("MSS", "player");
  const std::string before = ExeImage();
  DeleteSection("ABSENT");
  EXPECT_EQ(ExeImage(), before);
  DeleteSection("XSL");
  AppendSection("XSL", "new");
  // The gap left by the old XSL closes and the new one goes behind MSS. The lengths are 13 for the
  // program, 8 + 6 + 7 for MSS and 8 + 3 + 7 for XSL, 52 bytes in all.
  const std::string expected = "PROGRAM IMAGE" + SectionStartMarker("MSS") + "player" + SectionEndMarker("MSS") +
                               SectionStartMarker("XSL") + "new" + SectionEndMarker("XSL");
  EXPECT_EQ(ExeImage(), expected);
  EXPECT_EQ(ReadFile(path_), "PROGRAM IMAGE");  // nothing written yet
}

TEST_F(SectionTest, ExtractWritesAProgramFileAndCommitWithoutImageDoesNothing) {
  SetExecutablePath(path_);
  // Comes before the first section call, while no image is loaded; after AppendSection it would be
  // a real commit.
  CommitAndRestart();
  EXPECT_FALSE(RestartPending());
  AppendSection("MSS", "player bytes");
  const std::string out = base::ExtractFileDir(path_) + "/temp.exe";
  ExtractSectionToFile("MSS", out);
  EXPECT_EQ(ReadFile(out), "player bytes");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST(MarkerTest, MarkerTextsNeverStandInTheProgramImage) {
  // An empty name leaves the bare prefix, and its four characters begin the marker of every
  // section, so one search covers all names.
  const std::string image = LoadFileToString(EXE_MOD_PROBE);
  EXPECT_EQ(image.find(SectionStartMarker("").substr(0, 4)), std::string::npos);
  EXPECT_EQ(image.find(SectionEndMarker("").substr(0, 4)), std::string::npos);
}

// The probe program, copied into a fresh folder, edits and restarts itself.
class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output lies in a folder of its own, so that the tests can count the entries of dir_ and
    // find any leftover temporary file.
    out_ = out_dir_ / "out.txt";
    program_ = dir_ / "probe";
    WriteFile(program_, LoadFileToString(EXE_MOD_PROBE));
    // WriteFile sets no execute bits, and the copy has to be runnable.
    chmod(program_.c_str(), 0755);
  }


 public:
  // Public because the free function MakeUnwritable calls it too. The program path becomes the
  // first argument, as main expects, and PROBE_OUT tells the probe where to write.
  int Run(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::RunOptions options;
    options.out = test_support::Output::kInherit;
    options.environment = {{"PROBE_OUT", out_}};
    return test_support::RunProgram(argv, options).exit_code;
  }

  test_support::TempDir dir_, out_dir_;
  std::string out_, program_;
};

TEST_F(RestartTest, CommitReplacesTheExecutableAndRunsTheNewOne) {
  const auto old_id = base::IdentityOf(program_);
  ASSERT_EQ(Run(program_, {"append", "XSL", "0/T/T/6/"}), 0);
  EXPECT_EQ(ReadFile(out_), "run:0/T/T/6/\n");  // the restarted image read its section
  struct stat st {};
  ASSERT_EQ(stat(program_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // A new inode shows that the file was replaced by a rename and not overwritten in place.
  EXPECT_NE(base::IdentityOf(program_)->inode, old_id->inode);
  ASSERT_EQ(base::ListDirectory(dir_).size(), 1u);  // no temporary file left
  // Saving again replaces the section instead of adding one.
  ASSERT_EQ(Run(program_, {"append", "XSL", "1/F/F/9/"}), 0);
  const std::string image = ReadFile(program_);
  // The first and the last occurrence are the same place, so there is no second XSL section.
  EXPECT_EQ(image.find(SectionStartMarker("XSL")), image.rfind(SectionStartMarker("XSL")));
}

TEST_F(RestartTest, UnwritableFolderKeepsTheProgramUnchanged) {
  const std::string before = ReadFile(program_);
  // Root writes into any folder; an immutable folder refuses root as well.
  const bool as_root = geteuid() == 0;
  if (as_root && Run("/usr/bin/chattr", {"+i", dir_}) != 0) GTEST_SKIP() << "chattr is not available here";
  if (!as_root) chmod(dir_.Path().c_str(), 0555);
  // The probe answers 3 when the commit fails. EXPECT instead of ASSERT lets a failed check still
  // reach the lines that make the folder writable again, which its removal needs.
  EXPECT_EQ(Run(program_, {"append", "XSL", "x"}), 3);
  if (as_root) Run("/usr/bin/chattr", {"-i", dir_});
  chmod(dir_.Path().c_str(), 0755);
  EXPECT_EQ(ReadFile(program_), before);
  EXPECT_EQ(base::ListDirectory(dir_).size(), 1u);
}

// Root may write any file; an immutable one refuses root as well.
bool MakeUnwritable(RestartTest& t, const std::string& path, bool on);

// Here the folder takes new files and only the program file refuses, so the failure may come after
// the temporary file exists; the count of one entry shows that it was removed.
TEST_F(RestartTest, ReadOnlyProgramFileIsReportedAndKept) {
  const std::string before = ReadFile(program_);
  if (!MakeUnwritable(*this, program_, true)) GTEST_SKIP() << "no way to make the file unwritable here";
  EXPECT_EQ(Run(program_, {"append", "XSL", "x"}), 3);
  MakeUnwritable(*this, program_, false);
  EXPECT_EQ(ReadFile(program_), before);
  EXPECT_EQ(base::ListDirectory(dir_).size(), 1u);
}

TEST_F(RestartTest, ReadOnlyPlayerHandsOverToAFreshUserCopy) {
  const test_support::TempDir data_home;
  setenv("XDG_DATA_HOME", data_home.Path().c_str(), 1);
  setenv("PROBE_HANDOVER", "1", 1);
  const std::string copy = data_home / "tarvel/run/probe/probe";
  // The file is unwritable only during the run, because the append between the two rounds has to
  // change it. Answers false when the protection could not be set.
  auto run_unwritable = [&] {
    if (!MakeUnwritable(*this, program_, true)) return false;
    EXPECT_EQ(Run(program_, {}), 0);
    MakeUnwritable(*this, program_, false);
    return true;
  };
  if (!run_unwritable()) {
    unsetenv("PROBE_HANDOVER");
    GTEST_SKIP() << "no way to make the file unwritable here";
  }
  ASSERT_TRUE(base::FileExists(copy));
  EXPECT_EQ(ReadFile(copy), ReadFile(program_));
  // Another show of the same name (here: the same file with another album)
  // replaces the old copy instead of starting it.
  ASSERT_EQ(Run(program_, {"append", "XSL", "other album"}), 0);
  // The append made the program differ from the copy of the first round, so equal contents now
  // prove that the copy was refreshed.
  run_unwritable();
  EXPECT_EQ(ReadFile(copy), ReadFile(program_));
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  unsetenv("PROBE_HANDOVER");
  unsetenv("XDG_DATA_HOME");
}

// Answers whether the change was made; the tests take false as the reason to skip. The fixture
// serves only to run chattr.
bool MakeUnwritable(RestartTest& t, const std::string& path, bool on) {
  if (geteuid() == 0) return t.Run("/usr/bin/chattr", {on ? "+i" : "-i", path}) == 0;
  return false;  // an owner can always make its own file writable again
}

TEST_F(RestartTest, TempHelperReplacesOnlyAPlainFileOfItsOwnFolder) {
  const std::string helper = dir_ / "TEMP0A0.EXE";
  // The extra section makes the helper differ from the probe, so the last comparison can succeed
  // only after a real replacement.
  WriteFile(helper, ReadFile(program_) + SectionStartMarker("XSL") + "edited" + SectionEndMarker("XSL"));
  chmod(helper.c_str(), 0755);
  const test_support::TempDir outside_dir;
  const std::string outside = outside_dir / "victim";
  WriteFile(outside, "precious");
  // Four arguments that must be refused: a relative path out of the folder, an absolute path, a
  // folder and a name that does not exist. The helper still ends with 0 each time, so the proof is
  // the untouched outside file.
  for (const std::string& bad : {std::string("../") + base::ExtractFileName(base::ExtractFileDir(outside)) + "/victim",
                                 outside, std::string(".."), std::string("missing")}) {
    EXPECT_EQ(Run(helper, {bad}), 0);
  }
  EXPECT_EQ(ReadFile(outside), "precious");
  // A plain name of its own folder is replaced, then started with "deltemp".
  EXPECT_EQ(Run(helper, {"probe"}), 0);
  EXPECT_EQ(ReadFile(program_), ReadFile(helper));
}

}  // namespace
}  // namespace editor
