/*
 * Tests the log that holds back record and BLOB writes and puts them into the two table files on a
 * flush. Add queues a write, FindPending looks up the newest queued bytes of a record, and
 * FlushBuffers writes the queue out and empties it. NeedFlush checks age, number of entries and
 * memory, and flushes by itself when it answers true. The fixture supplies files in memory and a
 * clock that the tests move by hand, so no test has to wait.
 */
#include "engine/table_files/buffer_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/exception.h"
#include "storage/files/memory_plain_file_system.h"

namespace engine {
namespace {

// The members depend on their order: the files come from fs, and the log takes both files when it
// is constructed.
struct LogFixture : ::testing::Test {
  storage::TMemoryPlainFileSystem fs{"MEMORY"};
  storage::TAbstractFile* dat = fs.OpenFile("t.dat", true, false, false);
  storage::TAbstractFile* bdf = fs.OpenFile("t.bdf", true, false, false);
  uint32_t now = 5000;
  // 512 is the size of a BLOB block and 284 the offset of record 0 in the data file.
  TSlBufferLogArray log{dat, bdf, 512, 284};

  // Puts the member now in place of the clock. A change to it takes effect at the next call of the
  // log.
  LogFixture() { log.TickCount = [this] { return now; }; }

  std::string DatBytes(int64_t at, int64_t n) {
    std::string s(static_cast<size_t>(n), '\0');
    dat->SetPosition(at);
    dat->ReadBuffer(s.data(), n);
    return s;
  }
};

// Record 3 of 100 bytes lands at 284 + 3 * 100 = 584. The file is still empty before the flush,
// which shows that Add writes nothing by itself.
TEST_F(LogFixture, RecordWriteLandsAtHeaderPlusPositionTimesSize) {
  std::string rec(100, 'r');
  log.Add(kLogRecordWrite, rec.data(), 100, 3, nullptr, 0);
  EXPECT_EQ(dat->GetSize(), 0);
  log.FlushBuffers();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(dat->GetSize(), 584 + 100);
  EXPECT_EQ(DatBytes(584, 100), rec);
}

TEST_F(LogFixture, NewestQueuedWriteOfARecordWins) {
  log.Add(kLogRecordWrite, std::string(40, 'a').data(), 40, 0, nullptr, 0);
  std::string newer(40, 'b');
  log.Add(kLogRecordWrite, newer.data(), 40, 0, nullptr, 0);
  ASSERT_NE(log.FindPending(0), nullptr);
  EXPECT_EQ(std::memcmp(log.FindPending(0), newer.data(), 40), 0);
  EXPECT_EQ(log.FindPending(1), nullptr);
  log.FlushBuffers();
  // Both writes go to offset 284, so the newer one also has to be the last to reach the file.
  EXPECT_EQ(DatBytes(284, 40), newer);
  EXPECT_EQ(log.FindPending(0), nullptr);
}

TEST_F(LogFixture, BlobRunsAreFilledInOrder) {
  std::string data(1536, '\0');
  // Fills the three blocks with the values 1, 2 and 3, so that a swapped block is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i / 512 + 1);
  // The first run takes 1024 bytes to 10 * 512 = 5120, the second the remaining 512 bytes to 4 *
  // 512 = 2048. A lower block number does not go first.
  const BlobPartType runs[] = {{10, 2}, {4, 1}};
  log.Add(kLogBlobWrite, data.data(), 1536, -1, runs, 2);
  log.FlushBuffers();
  std::string at5120(1024, '\0'), at2048(512, '\0');
  bdf->SetPosition(5120);
  bdf->ReadBuffer(at5120.data(), 1024);
  bdf->SetPosition(2048);
  bdf->ReadBuffer(at2048.data(), 512);
  EXPECT_EQ(at5120, data.substr(0, 1024));
  EXPECT_EQ(at2048, data.substr(1024));
}

TEST_F(LogFixture, FlushRules) {
  EXPECT_FALSE(log.NeedFlush());  // empty: nothing
  log.Add(kLogRecordWrite, "abcd", 4, 0, nullptr, 0);
  // An age of exactly 1000 ms is not yet enough.
  now += 1000;
  EXPECT_FALSE(log.NeedFlush());
  now += 1;  // 1001 ms old
  EXPECT_TRUE(log.NeedFlush());
  EXPECT_EQ(log.Count(), 0);

  // The clock stands still from here on, so age plays no part. The third entry reaches the limit
  // and causes the flush.
  log.MaxEntries = 3;
  for (int i = 0; i < 2; ++i) log.Add(kLogRecordWrite, "abcd", 4, i, nullptr, 0);
  EXPECT_FALSE(log.NeedFlush());
  log.Add(kLogRecordWrite, "abcd", 4, 2, nullptr, 0);
  EXPECT_TRUE(log.NeedFlush());

  // Two entries of 4 bytes reach the 8 bytes. They stay below the limit of three entries, so
  // memory alone decides.
  log.MemoryLimit = 8;
  log.Add(kLogRecordWrite, "abcd", 4, 0, nullptr, 0);
  EXPECT_FALSE(log.NeedFlush());
  log.Add(kLogRecordWrite, "abcd", 4, 1, nullptr, 0);
  EXPECT_TRUE(log.NeedFlush());
}

// The age has to be an unsigned 32-bit difference: 0x10 - 0xFFFFFF00 wraps to 0x110, or 272 ms.
// Compared as plain numbers, the clock would seem to have run far backwards.
TEST_F(LogFixture, AgeSurvivesAClockWrap) {
  now = 0xFFFFFF00u;
  log.Add(kLogRecordWrite, "abcd", 4, 0, nullptr, 0);
  now = 0x10;  // 0x110 ms later
  EXPECT_FALSE(log.NeedFlush());
}

// A file that accepts all but the last byte of every write while full.
class FullDiskFile : public storage::TAbstractFile {
 public:
  FullDiskFile() : storage::TAbstractFile(nullptr, "full.dat", false, false) {}
  bool full = true;
  std::string bytes;
  int64_t pos = 0;
  void SetSize(int64_t size) override { bytes.resize(static_cast<size_t>(size)); }
  void Close() override {}
  void Flush() override {}
  void Open(bool) override {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override {
    pos = (origin == base::TSeekOrigin::soBeginning ? 0
           : origin == base::TSeekOrigin::soCurrent ? pos
                                                    : static_cast<int64_t>(bytes.size())) +
          offset;
    return pos;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    // Reports a short count instead of raising, as a write to a full disk may do. The caller has
    // to compare the counts.
    const int64_t n = full ? count - 1 : count;
    if (bytes.size() < static_cast<size_t>(pos + n)) bytes.resize(static_cast<size_t>(pos + n));
    std::memcpy(bytes.data() + pos, buffer, static_cast<size_t>(n));
    pos += n;
    return n;
  }
};

// The entry must stay queued after a failed write. The second flush then writes the whole record
// again from offset 284, over the three bytes that got through.
TEST_F(LogFixture, ShortRecordWriteRaisesAndKeepsTheLog) {
  FullDiskFile full;
  log.SetFiles(&full, bdf);
  log.Add(kLogRecordWrite, "abcd", 4, 0, nullptr, 0);
  try {
    log.FlushBuffers();
    // Reached if the flush did not raise; it ends the test as failed.
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(),
              "TSlBufferLogArray.FlushBuffers - error writing data to table file, xx = 3, bc = 4");
  }
  EXPECT_EQ(log.Count(), 1);
  ASSERT_NE(log.FindPending(0), nullptr);
  full.full = false;
  log.FlushBuffers();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(full.bytes.substr(284), "abcd");
}

}  // namespace
}  // namespace engine
