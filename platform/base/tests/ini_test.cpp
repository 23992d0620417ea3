/*
 * Runs the INI reader and writer on real files in a temporary directory and compares both the
 * returned values and the exact bytes left on disk. Sections and keys must match without regard to
 * case, and an edit must leave unrelated lines and the file's line endings alone. The last test
 * changes the file from a child process, so a parent that answered from an earlier read would fail
 * it.
 */
#include "platform/base/ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace base {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(IniTest, ReadsWithoutCaseTrimmedAndUnquoted) {
  const test_support::TempDir dir;
  const std::string path = dir / "tarvel.ini";
  EXPECT_EQ(ReadProfileString(path, "MAINF", "Top", "dflt"), "dflt");  // no file
  std::ofstream(path, std::ios::binary) << "; comment\r\n[mainf]\r\nTop = 10 \r\nname=\"  quoted \"\r\n"
                                           "top=20\r\n[MAINF]\r\nLeft=5\r\n";
  EXPECT_EQ(ReadProfileString(path, "MAINF", "TOP", ""), "10");   // first match wins
  EXPECT_EQ(ReadProfileString(path, "MainF", "name", ""), "  quoted ");
  EXPECT_EQ(ReadProfileString(path, "MAINF", "Left", "none"), "none");  // only the first section counts
  EXPECT_EQ(ReadProfileString(path, "THUMBS", "Top", "d"), "d");
}

TEST(IniTest, WritesKeepOtherLinesAndCreateWhatIsMissing) {
  const test_support::TempDir dir;
  const std::string path = dir / "tarvel.ini";
  ASSERT_TRUE(WriteProfileString(path, "MAINF", "Top", "1"));
  ASSERT_TRUE(WriteProfileString(path, "THUMBS", "Width", "120"));
  ASSERT_TRUE(WriteProfileString(path, "mainf", "Left", "2"));
  ASSERT_TRUE(WriteProfileString(path, "MAINF", "TOP", "3"));
  // The third write finds [MAINF] by another spelling and adds Left before the blank line that
  // ends the section. The fourth replaces Top in place, and the line takes the spelling of the
  // latest write.
  EXPECT_EQ(Contents(path), "[MAINF]\nTOP=3\nLeft=2\n\n[THUMBS]\nWidth=120\n");
  std::ofstream(path, std::ios::binary) << "[A]\r\nx=1\r\n";
  ASSERT_TRUE(WriteProfileString(path, "A", "y", "2"));
  EXPECT_EQ(Contents(path), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(IniTest, AChangeByAnotherProcessIsSeenAtTheNextRead) {
  const test_support::TempDir dir;
  const std::string path = dir / "tarvel.ini";
  WriteProfileString(path, "S", "k", "before");
  EXPECT_EQ(ReadProfileString(path, "S", "k", ""), "before");
  ASSERT_EQ(test_support::RunInChild([&] { return WriteProfileString(path, "S", "k", "after") ? 0 : 1; }), 0);
  EXPECT_EQ(ReadProfileString(path, "S", "k", ""), "after");
}

}  // namespace
}  // namespace base
