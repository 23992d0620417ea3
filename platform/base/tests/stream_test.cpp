/*
 * Tests memory and file streams through the calls they share: exact transfers that raise on a
 * shortfall, seeking, resizing, and copying between streams. The file test keeps a byte vector as
 * a model of the file and changes both together, so buffered reads are always compared with what
 * the file should hold.
 */
#include "platform/base/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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
  // Offsets from the end are negative to go back: 5 - 2 gives 3, and one step on from there gives
  // 4.
  EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 3);
  EXPECT_EQ(m.Seek(1, TSeekOrigin::soCurrent), 4);
  m.SetPosition(8);
  m.WriteBuffer("!", 1);  // writing past the end fills the gap with zeros
  ASSERT_EQ(m.Size(), 9);
  EXPECT_EQ(m.Bytes()[6], 0);
  m.SetSize(2);
  // The position was 9 after the last write; shrinking to 2 bytes must pull it back to the new
  // end.
  EXPECT_EQ(m.Position(), 2);
}

TEST(StreamTest, CopyFromZeroCopiesTheWholeSource) {
  TMemoryStream source(std::vector<uint8_t>{1, 2, 3, 4});
  source.SetPosition(3);
  TMemoryStream dest;
  // A count of 0 rewinds the source first, so all 4 bytes arrive although its position was 3. A
  // non-zero count starts at the current position: from 2, only 2 of the 3 bytes asked for exist.
  EXPECT_EQ(dest.CopyFrom(source, 0), 4);
  EXPECT_EQ(dest.Bytes(), source.Bytes());
  source.SetPosition(2);
  EXPECT_THROW(dest.CopyFrom(source, 3), EReadError);
}

// Small reads come from the read buffer: across its end, after seeks both
// ways, mixed with large reads, and after writes through the same stream.
TEST(StreamTest, BufferedFileReadsSeeTheFileAsItIs) {
  std::vector<uint8_t> bytes(200000);
  // The i / 251 term keeps the pattern from repeating every 256 bytes, so data taken from a wrong
  // block does not match by chance.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 251);
  const test_support::TempDir dir;
  const std::string path = dir / "b.bin";
  TMemoryStream(bytes).SaveToFile(path);
  TFileStream file(path, fmOpenReadWrite | fmShareDenyNone);
  auto expect_read = [&](int64_t at, int64_t count) {
    file.SetPosition(at);
    std::vector<uint8_t> got(static_cast<size_t>(count));
    const int64_t expected = std::max<int64_t>(0, std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - at));
    EXPECT_EQ(file.Read(got.data(), count), expected) << at << " " << count;
    got.resize(static_cast<size_t>(expected));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + at)) << at << " " << count;
    EXPECT_EQ(file.Position(), at + expected);
  };
  for (const auto& [at, count] : std::vector<std::pair<int64_t, int64_t>>{
           {0, 3}, {3, 8}, {65530, 12}, {10, 5}, {100, 70000}, {65536 * 2 - 1, 2}, {199990, 20}, {250000, 4}})
    expect_read(at, count);
  // Reads bytes 5 to 7 first so that the write at 6 hits data the stream may already hold; a stale
  // buffer would show in the read at 4.
  expect_read(5, 3);
  file.SetPosition(6);
  file.WriteBuffer("XY", 2);
  bytes[6] = 'X', bytes[7] = 'Y';
  expect_read(4, 8);
  file.SetSize(8);
  bytes.resize(8);
  expect_read(0, 16);
}

}  // namespace
}  // namespace base
