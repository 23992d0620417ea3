/*
 * Pins the shared string, image-name, placement and file-date helpers with literal inputs and
 * results. The tests call the helpers directly and share no state; only the file-date test touches
 * the disk, in a temporary directory of its own. String positions count from 1, and 0 means not
 * found.
 */
#include "editor/shared/general_procedures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/base/datetime.h"
#include "testing/temp_dir.h"

namespace editor {
namespace {

// The length wraps at 256: 300 characters hash like 44, 9 + 256 = 265 hash like the first 9, and
// exactly 256 cover no bytes and give 0, as the empty string does.
TEST(StringCRC16Test, CoversOnlyTheFirstLengthMod256Bytes) {
  EXPECT_EQ(StringCRC16("123456789"), 0x31C3);
  EXPECT_EQ(StringCRC16("abc"), 0x9DD6);
  EXPECT_EQ(StringCRC16(""), 0);
  EXPECT_EQ(StringCRC16(std::string(256, 'x')), 0);
  EXPECT_EQ(StringCRC16("123456789" + std::string(256, 'q')), 0x31C3);
  EXPECT_EQ(StringCRC16(std::string(300, 'z')), StringCRC16(std::string(44, 'z')));
}

TEST(FieldTest, GetDelimitedField) {
  struct Case { const char* s; int n; const char* field; };
  // A number past the last field gives the last field, and 0 gives the first. Quotes, apostrophes
  // and semicolons are dropped from a field and outer blanks trimmed, so a field of blanks comes
  // back empty.
  const Case cases[] = {{"a|b|c", 2, "b"}, {"a|b|c", 5, "c"}, {"abc", 1, "abc"}, {"a|b|c", 0, "a"},
                        {"\"O'Neil;\"|x", 1, "ONeil"}, {"   |x", 1, ""}, {" pad |x", 1, "pad"}};
  for (const Case& c : cases) EXPECT_EQ(GetDelimitedField(c.s, "|", c.n), c.field) << c.s << " " << c.n;
}

TEST(FieldTest, PosFromReplaceAllCount) {
  EXPECT_EQ(PosFrom(0, "abcabc", "c", false), 3);
  // The search starts at the 4th character, but the answer still counts from the start of the
  // string: 6, not 3.
  EXPECT_EQ(PosFrom(4, "abcabc", "c", false), 6);
  EXPECT_EQ(PosFrom(7, "abcabc", "c", false), 0);
  EXPECT_EQ(PosFrom(1, "ABC", "b", true), 2);
  EXPECT_EQ(PosFrom(1, "abc", "", false), 0);
  EXPECT_EQ(ReplaceAll("aab", "a", "", false), "b");
  EXPECT_EQ(ReplaceAll("a;b;c", ";", ",", false), "a,b,c");
  // Inserted text is not searched again; otherwise replacing x by xx would never end.
  EXPECT_EQ(ReplaceAll("x", "x", "xx", false), "xx");
  EXPECT_EQ(ReplaceAll("Photo.JPG", ".jpg", "", true), "Photo");
  EXPECT_EQ(ReplaceAll("abc", "", "z", false), "abc");
  EXPECT_EQ(CountSubString("a.b.", ".", false), 2);
  EXPECT_EQ(CountSubString("abab", "ab", false), 2);
  EXPECT_EQ(CountSubString("aBAb", "ab", true), 2);
  EXPECT_EQ(CountSubString("abc", "", false), 0);
  EXPECT_EQ(SubStr("hello", 2, 3, true), "ELL");
  EXPECT_EQ(SubStr("hello", 9, 3, false), "");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(-1), "");
}

TEST(ImageFileTest, ExtensionAfterTheLastSeparator) {
  EXPECT_TRUE(IsImageFile("C:\\x\\Photo.JPEG"));
  EXPECT_TRUE(IsImageFile("/home/u/pic.tif"));
  EXPECT_FALSE(IsImageFile("C:\\x.jpg\\readme"));
  EXPECT_FALSE(IsImageFile("/home/u/my.jpg/readme"));
  EXPECT_FALSE(IsImageFile("picture.gif"));
  EXPECT_FALSE(IsImageFile("noext"));
}

TEST(PlacementTest, CenterRectOver) {
  FormRect form{0, 0, 400, 300};
  // Plain centring would give left = 50 - 200 = -150, off the screen.
  CenterRectOver(form, FormRect{0, 0, 100, 100}, 1024, 768);
  EXPECT_EQ(form.left, 200);  // wider than Over at the screen's left edge
  FormRect low{0, 0, 100, 300};
  // Plain centring would give top = 800 - 150 = 650 and a bottom of 950, past 768.
  CenterRectOver(low, FormRect{300, 700, 200, 200}, 1024, 768);
  EXPECT_EQ(low.top, 100);  // would end below the screen
  FormRect fits{0, 0, 100, 100};
  CenterRectOver(fits, FormRect{100, 100, 300, 300}, 1024, 768);
  EXPECT_EQ(fits.left, 200);
  EXPECT_EQ(fits.top, 200);
}

TEST(FileDateTest, SetsTheModificationTimeInTwoSecondSteps) {
  const test_support::TempDir dir;
  const std::string path = dir / "f";
  std::ofstream(path) << "x";
  const base::TDateTime when = base::ComposeDateTime(base::EncodeDate(2005, 7, 14), base::EncodeTime(13, 45, 31, 0));
  SetFileDateTime(path, when);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // DOS times hold even seconds only, so 13:45:31 is stored as 13:45:30.
  EXPECT_EQ(st.st_mtime, base::DateTimeToUnix(when) - 1);
  SetFileDateTime(path, base::EncodeDate(1970, 1, 1));  // outside the DOS range: unchanged
  struct stat again {};
  stat(path.c_str(), &again);
  EXPECT_EQ(again.st_mtime, st.st_mtime);
}

}  // namespace
}  // namespace editor
