// The page threads: every page of a run handled once, failures and
// exceptions reported as a single thread would, and containers whose stored
// pages do not depend on how many threads sealed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "storage/container/page_work_pool.h"
#include "storage/container/solo_file_system.h"
#include "storage/tests/container_fixture.h"
#include "testing/temp_dir.h"

namespace {

using storage::TSoloFileSystem;
using test_support::TempDir;

// Sets the thread count for one test and puts the old one back.
class PageThreads : public ::testing::Test {
 protected:
  void TearDown() override { storage::SetPageCipherThreads(saved_); }
  // Read when the fixture is constructed, before a test body changes the count, so TearDown can
  // restore it even after a failed assertion.
  const int saved_ = storage::PageCipherThreads();
};

TEST_F(PageThreads, EveryPageOfARunIsHandledOnceAndNoSlotTwiceAtATime) {
  for (const int threads : {1, 2, 4, storage::kMaxPageThreads}) {
    storage::SetPageCipherThreads(threads);
    // 1 and 2 leave most threads without work, and 257 does not divide evenly among 2 or 4
    // threads, so uneven last slices are covered too.
    for (const int32_t count : {1, 2, 3, 7, 64, 257}) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
      // One flag per possible slot, so a slot number must stay below kMaxPageThreads whatever the
      // current thread count is.
      std::vector<std::atomic<bool>> busy(storage::kMaxPageThreads);
      std::atomic<int> clashes{0};
      storage::RunPageSlices(count, 2, [&](int slot, int32_t begin, int32_t end) {
        // exchange returns the previous value: true means another callback is still running with
        // this slot. Callers may keep unlocked scratch data per slot only while this never
        // happens.
        if (busy[size_t(slot)].exchange(true)) ++clashes;
        for (int32_t k = begin; k < end; ++k) ++seen[size_t(k)];
        busy[size_t(slot)] = false;
      });
      // The counters are read right after the call, so RunPageSlices must not return before its
      // last slice has finished.
      for (const auto& s : seen) EXPECT_EQ(s.load(), 1) << threads << " threads, " << count;
      EXPECT_EQ(clashes.load(), 0);
    }
  }
}

TEST_F(PageThreads, AnExceptionInAnyChunkReachesTheCaller) {
  storage::SetPageCipherThreads(4);
  // The first, a middle and the last page of the run, so that the throwing slice is not tied to
  // one position.
  for (const int32_t bad : {0, 50, 99}) {
    EXPECT_THROW(storage::RunPageSlices(100, 1,
                                        [&](int, int32_t begin, int32_t end) {
                                          // Slices are half-open, begin included and end excluded,
                                          // so exactly one of them holds the bad page and throws.
                                          if (bad >= begin && bad < end)
                                            throw std::runtime_error("page");
                                        }),
                 std::runtime_error);
  }
  int32_t total = 0;
  storage::RunPageSlices(100, 1, [&](int, int32_t begin, int32_t end) {
    // Only the slice starting at page 0 writes total, so a plain integer is enough without a lock.
    if (begin == 0) total = end;  // the threads still serve after a failure
  });
  EXPECT_GT(total, 0);
}

constexpr int32_t kPageSize = 4096;
constexpr int32_t kData = kPageSize - storage::kPageHeaderSize;
// Must stay at 256 or more, because the damaged-page test inspects the first 256 pages of its
// output buffer.
constexpr int32_t kPages = 300;

// Both lists follow the order of the file's data: the image of pages[i] starts at byte i *
// kPageSize of images.
struct Stored {
  std::vector<int32_t> pages;
  std::vector<uint8_t> images;  // the file's data pages as stored
};

// Goes from the directory record to the file's page numbers and copies each page with ReadRaw, as
// it lies in the container. Since the images are in file order, two files with the same content
// can be compared although they occupy different pages.
Stored StoredPages(TSoloFileSystem& fs, const std::string& name) {
  Stored s;
  const storage::FileRec rec = fs.Directory().Item(fs.Directory().FindItem(name));
  s.pages = fs.FileMaps().GetMaps(rec)->data_pages;
  s.images.resize(s.pages.size() * size_t(kPageSize));
  for (size_t i = 0; i < s.pages.size(); ++i)
    fs.PageFile().ReadRaw(s.pages[i], s.images.data() + i * kPageSize, 1);
  return s;
}

void WriteFile(TSoloFileSystem& fs, const std::string& name, const std::vector<uint8_t>& data) {
  const int32_t h = fs.FileOpen(name, storage::omCreate);
  // A first piece ending inside a page, then the rest: runs with partial
  // pages at both ends.
  const int32_t first = kData / 2 + 7;
  // The data must be longer than this first piece, as the second write takes whatever remains.
  ASSERT_EQ(fs.FileWrite(h, data.data(), first), first);
  const auto rest = int32_t(data.size()) - first;
  ASSERT_EQ(fs.FileWrite(h, data.data() + first, rest), rest);
  fs.FileClose(h);
}

std::vector<uint8_t> ReadFile(TSoloFileSystem& fs, const std::string& name, size_t size,
                              int32_t& got, int32_t& error) {
  // The filler differs from zero, so a caller can tell bytes the read cleared from bytes it never
  // touched.
  std::vector<uint8_t> out(size, 0xEE);
  const int32_t h = fs.FileOpen(name, storage::omRead);
  got = fs.FileRead(h, out.data(), int32_t(size));
  // Taken before FileClose, so that it is the outcome of the read that is reported.
  error = fs.LastError();
  fs.FileClose(h);
  return out;
}

class PageThreadsContainer : public PageThreads, public ::testing::WithParamInterface<bool> {};

// Writes the same data twice into one container, first on one thread and then on four. The images
// can only match if a stored page depends neither on the thread count nor on its page number.
TEST_P(PageThreadsContainer, PagesSealedOnManyThreadsAreTheBytesOfOne) {
  const std::string password = GetParam() ? "album password" : "";
  TempDir dir;
  // 100 bytes short of 300 full pages: the file still needs 300 pages, and the last one is partly
  // filled.
  const auto data = container_test::RandomData(size_t(kPages) * kData - 100, 7);
  {
    TSoloFileSystem fs(dir / "a.alb", storage::omCreate,
                       {.password = password, .page_size = kPageSize});
    storage::SetPageCipherThreads(1);
    WriteFile(fs, "one", data);
    storage::SetPageCipherThreads(4);
    WriteFile(fs, "many", data);
    const Stored one = StoredPages(fs, "one");
    const Stored many = StoredPages(fs, "many");
    ASSERT_EQ(one.pages.size(), size_t(kPages));
    // Proves that the two files have pages of their own, without which comparing the images would
    // say nothing.
    EXPECT_NE(one.pages, many.pages);
    EXPECT_TRUE(one.images == many.images);
  }
  for (const int threads : {1, 4}) {
    storage::SetPageCipherThreads(threads);
    TSoloFileSystem fs(dir / "a.alb", storage::omRead,
                       {.password = password, .page_size = kPageSize});
    for (const char* name : {"one", "many"}) {
      int32_t got = 0, error = 0;
      EXPECT_TRUE(ReadFile(fs, name, data.size(), got, error) == data) << name << threads;
      EXPECT_EQ(got, int32_t(data.size()));
      EXPECT_EQ(error, 0);
    }
  }
}

TEST_P(PageThreadsContainer, ADamagedPageInALargeReadEndsItThereOnAnyThreadCount) {
  const std::string password = GetParam() ? "album password" : "";
  TempDir dir;
  const auto data = container_test::RandomData(size_t(kPages) * kData, 9);
  constexpr int32_t kDamaged = 150;
  {
    TSoloFileSystem fs(dir / "a.alb", storage::omCreate,
                       {.password = password, .page_size = kPageSize});
    WriteFile(fs, "photo", data);
    const Stored s = StoredPages(fs, "photo");
    // Copies the stored image of data page 150, header included, out of the concatenated images.
    std::vector<uint8_t> raw(s.images.begin() + kDamaged * kPageSize,
                             s.images.begin() + (kDamaged + 1) * kPageSize);
    // Flips one bit in the page's data, behind the header, so that the header stays intact and the
    // checksum has to notice the change.
    raw[storage::kPageHeaderSize + 1000] ^= 0x10;
    // WriteRaw puts the image back as it is; a normal page write would seal the changed data anew
    // and the mismatch would be gone.
    fs.PageFile().WriteRaw(s.pages[kDamaged], raw.data(), 1);
  }
  for (const int threads : {1, 4}) {
    storage::SetPageCipherThreads(threads);
    TSoloFileSystem fs(dir / "a.alb", storage::omRead,
                       {.password = password, .page_size = kPageSize});
    int32_t got = 0, error = 0;
    const auto out = ReadFile(fs, "photo", data.size(), got, error);
    // Pages 0 to 149 count as read and page 150 does not, even when other threads have already
    // handled later pages.
    EXPECT_EQ(got, kDamaged * kData) << threads;
    EXPECT_EQ(error, storage::errPageChecksum);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, data.begin()));
    // Nothing of the damaged page or the run after it is left as if read.
    EXPECT_TRUE(std::all_of(out.begin() + got, out.begin() + 256 * kData,
                            [](uint8_t b) { return b == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, PageThreadsContainer, ::testing::Bool());

}  // namespace
