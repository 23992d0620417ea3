#include "platform/base/stream.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "testing/temp_dir.h"

namespace base {
namespace {

TEST(StreamTest, ShortTransfersRaiseReadAndWriteErrors) {
  TMemoryStream m(std::vector<uint8_t>{1, 2, 3});
  uint8_t buffer[4];
  try {
    m.ReadBuffer(buffer, 4);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  const test_support::TempDir dir;
  const std::string path = dir / "r.bin";
  m.SaveToFile(path);
  TFileStream reader(path, fmOpenRead | fmShareDenyNone);
  try {
    reader.WriteBuffer(buffer, 1);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
  EXPECT_THROW(TFileStream(path + ".missing", fmOpenRead), EFOpenError);
}

TEST(StreamTest, SeekOriginsAndGrowth) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 3);
  EXPECT_EQ(m.Seek(1, TSeekOrigin::soCurrent), 4);
  m.SetPosition(8);
  m.WriteBuffer("!", 1);  // writing past the end fills the gap with zeros
  ASSERT_EQ(m.Size(), 9);
  EXPECT_EQ(m.Bytes()[6], 0);
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
}

TEST(StreamTest, CopyFromZeroCopiesTheWholeSource) {
  TMemoryStream source(std::vector<uint8_t>{1, 2, 3, 4});
  source.SetPosition(3);
  TMemoryStream dest;
  EXPECT_EQ(dest.CopyFrom(source, 0), 4);
  EXPECT_EQ(dest.Bytes(), source.Bytes());
  source.SetPosition(2);
  EXPECT_THROW(dest.CopyFrom(source, 3), EReadError);
}

}  // namespace
}  // namespace base
