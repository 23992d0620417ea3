/*
 * Checks the page file beneath the container: its geometry limits, the header's checksum, and page
 * reads and writes. A page is stored as a 32-byte header followed by data, with a checksum that is
 * verified on reading. Pages travel either one at a time through ReadPage and WritePage, or as raw
 * runs that the caller seals before writing and opens after reading. The tests write by one route
 * and read by the other to show that both use one format.
 */
#include "storage/container/page_file.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/base/le_bytes.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::TPageBuffer;
using storage::TPageFileManager;
using test_support::TempDir;

// Returns the message of a refused creation, or an empty string when it succeeds, so comparing
// with "" tests for success.
std::string CreateError(int32_t page_size, int32_t extent) {
  TempDir dir;
  try {
    TPageFileManager pf(dir / "c", storage::omCreate,
                        {.page_size = page_size, .extent_page_count = extent});
    return "";
  } catch (const base::Exception& e) {
    return e.what();
  }
}

TEST(PageFile, GeometryLimits) {
  EXPECT_EQ(CreateError(599, 8), "TPageFileManager.Create - page size should be >= 600bytes .");
  EXPECT_EQ(CreateError(600, 0), "TPageFileManager.Create - extent page count should be >= 1 Page.");
  EXPECT_EQ(CreateError(600, 1), "");
  // For the upper limits only the refusal matters here, not its wording.
  EXPECT_NE(CreateError(65537, 8), "");
  EXPECT_NE(CreateError(4096, 1025), "");
}

TEST(PageFile, OpenUsesTheStoredGeometry) {
  TempDir dir;
  { TPageFileManager pf(dir / "c", storage::omCreate, {.page_size = 600, .extent_page_count = 2}); }
  // No geometry is passed here, so 600 and 2 can only come from the stored header.
  TPageFileManager pf(dir / "c", storage::omReadWrite);
  EXPECT_EQ(pf.PageSize(), 600);
  EXPECT_EQ(pf.Header().ExtentSize(), 2);
}

// Header bytes from 12 on are covered by the checksum; geometry read from a
// file is bounded before anything is allocated from it.
TEST(PageFile, DamagedHeadersAreRefused) {
  struct Case {
    const char* label;
    int offset;
    int32_t value;
    // When false, the old checksum stays and must expose the change. When true, the header is
    // sealed again, so the checksum is right and only the range check can refuse the value.
    bool reseal;
  };
  const Case cases[] = {
      {"byte changed without checksum", 30, 7, false},
      {"checksum changed", 8, 1, false},
      {"page size too small", 16, 599, true},
      {"page size too large", 16, 1 << 20, true},
      {"extent size zero", 20, 0, true},
      {"extent size huge", 20, 1 << 20, true},
      {"first extent page not 1", 24, 2, true},
      {"negative directory count", 36, -1, true},
      {"total page count zero", 48, 0, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    { TPageFileManager pf(dir / "c", storage::omCreate); }
    {
      TPageFileManager pf(dir / "c", storage::omReadWrite);
      base::le::PutI32(pf.Header().Bytes() + c.offset, c.value);
      if (c.reseal) pf.Header().Seal();
      // Writing the bytes through File() puts them on disk exactly as prepared. SaveHeader would
      // seal them first and undo the cases that need a wrong checksum.
      pf.File().Seek(0, base::TSeekOrigin::soBeginning);
      pf.File().WriteBuffer(pf.Header().Bytes(), storage::kSoloHeaderSize);
    }
    // The block above has closed the file, so this open starts from what is on disk.
    EXPECT_THROW(TPageFileManager(dir / "c", storage::omReadWrite), base::Exception) << c.label;
  }
  TempDir dir;
  { TPageFileManager pf(dir / "c", storage::omCreate); }
  {
    // Another version value opens like any other once sealed.
    TPageFileManager pf(dir / "c", storage::omReadWrite);
    base::le::PutI32(pf.Header().Bytes() + 12, 12345);
    pf.SaveHeader();
  }
  EXPECT_NO_THROW(TPageFileManager(dir / "c", storage::omRead));
}

TEST(PageFile, PageInputAndOutputContract) {
  TempDir dir;
  TPageFileManager pf(dir / "c", storage::omCreate,
                      {.password = "key", .page_size = 600, .extent_page_count = 2});
  pf.AddPages(3);
  // The total counts the header page 0 as well, so three added pages give 4.
  EXPECT_EQ(pf.Header().TotalPageCount(), 4);
  pf.AddPages(0);
  TPageBuffer page;
  pf.InitPage(page);
  const auto plain = container_test::RandomData(size_t(pf.PageDataSize()), 5);
  page.Data = plain;
  page.EncryptionType = 1;
  page.PageType = storage::ptFileData;
  pf.WritePage(page, 1);
  EXPECT_NE(page.Data, plain);  // the caller's block now holds the stored form
  TPageBuffer back;
  pf.InitPage(back);
  pf.ReadPage(back, 1);
  EXPECT_EQ(back.Data, plain);
  TPageBuffer header_only;
  // Size 0 fetches the page header alone, so the buffer needs no InitPage to make room for data.
  pf.ReadPage(header_only, 1, 0);
  EXPECT_EQ(header_only.PageType, storage::ptFileData);
  // A short write verifies only when read with the same size.
  TPageBuffer short_page;
  pf.InitPage(short_page);
  short_page.Data = plain;
  pf.WritePage(short_page, 2);
  // WritePage can leave the stored form in the caller's block, so the plain bytes are put back
  // before the second write.
  short_page.Data = plain;
  // The full write before this one left a complete page on disk. The new checksum covers 100 bytes
  // only, so the later full-size read finds all its bytes and fails on the checksum, not on a
  // short read.
  pf.WritePage(short_page, 2, 100);
  pf.InitPage(back);
  pf.ReadPage(back, 2, 100);
  EXPECT_EQ(storage::CatchStorageError([&] { pf.ReadPage(back, 2); }).code,
            storage::errPageChecksum);
  // Page 50 lies past the four existing pages, so not even its header can be read, which gives a
  // different error code.
  EXPECT_EQ(storage::CatchStorageError([&] { pf.ReadPage(back, 50); }).code,
            storage::errPageHeaderRead);
}

// A run of sealed pages reads back through ReadPage, and pages written by
// WritePage open through the run path: both forms are one format.
TEST(PageFile, RunsAndSinglePagesShareTheFormat) {
  TempDir dir;
  TPageFileManager pf(dir / "c", storage::omCreate,
                      {.password = "key", .page_size = 600, .extent_page_count = 2});
  pf.AddPages(4);
  // Room for two pages back to back, each with its own header. The data goes in at offset 32 of
  // each page, leaving the header bytes for SealPage to fill.
  std::vector<uint8_t> run(size_t(2 * pf.PageSize()));
  const auto a = container_test::RandomData(size_t(pf.PageDataSize()), 6);
  std::copy(a.begin(), a.end(), run.begin() + 32);
  std::copy(a.begin(), a.end(), run.begin() + pf.PageSize() + 32);
  // Sealing works in place and covers the data, so it has to come after the copies and before
  // WriteRaw.
  pf.SealPage(run.data(), -1, storage::ptFileData, 1);
  pf.SealPage(run.data() + pf.PageSize(), -1, storage::ptFileData, 1);
  pf.WriteRaw(1, run.data(), 2);
  for (int32_t page_no : {1, 2}) {
    TPageBuffer back;
    pf.InitPage(back);
    pf.ReadPage(back, page_no);
    EXPECT_EQ(back.Data, a);
  }
  TPageBuffer page;
  pf.InitPage(page);
  page.Data = a;
  page.EncryptionType = 1;
  pf.WritePage(page, 3);
  std::vector<uint8_t> raw(size_t(pf.PageSize()));
  pf.ReadRaw(3, raw.data(), 1);
  // ReadRaw delivers the stored form. OpenPage turns it back in place, so the plain bytes then
  // start at offset 32.
  pf.OpenPage(raw.data());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), raw.begin() + 32));
}

TEST(PageFile, ReadOnlyPageFileNeverWritesItsHeader) {
  TempDir dir;
  { TPageFileManager pf(dir / "c", storage::omCreate, {.page_size = 600, .extent_page_count = 2}); }
  TPageFileManager pf(dir / "c", storage::omRead, {.page_size = 600, .extent_page_count = 2});
  // The change reaches only the header in memory. SaveHeader then has to leave the file alone, so
  // a second reader still sees 0.
  pf.Header().SetDirItemCount(5);
  pf.SaveHeader();
  TPageFileManager again(dir / "c", storage::omRead, {.page_size = 600, .extent_page_count = 2});
  EXPECT_EQ(again.Header().DirItemCount(), 0);
}

}  // namespace

namespace {

// The one-pass check-and-copy read covers every data byte at any page size,
// the bytes after the last whole word included.
TEST(PageFile, OpenIntoCopiesAndChecksEveryByte) {
  // After the 32-byte header these sizes leave 568, 569, 571, 572 and 4064 data bytes, so whole
  // words are followed by zero, one or three extra bytes.
  for (int32_t page_size : {600, 601, 603, 604, 4096}) {
    TempDir dir;
    TPageFileManager pf(dir / "c", storage::omCreate,
                        {.page_size = page_size, .extent_page_count = 2});
    pf.AddPages(2);
    TPageBuffer page;
    pf.InitPage(page);
    const auto data = container_test::RandomData(size_t(pf.PageDataSize()), uint32_t(page_size));
    page.Data = data;
    pf.WritePage(page, 1);
    std::vector<uint8_t> raw(static_cast<size_t>(page_size));
    std::vector<uint8_t> dest(static_cast<size_t>(pf.PageDataSize()));
    pf.ReadRaw(1, raw.data(), 1);
    pf.OpenPageInto(raw.data(), dest.data());
    EXPECT_EQ(dest, data) << page_size;
    // Flips one bit in the last byte of the last whole word. At page size 601 the data is 569
    // bytes, 569 / 4 * 4 = 568, and the byte is raw[599].
    raw[32 + (pf.PageDataSize() / 4 * 4) - 1] ^= 1;
    EXPECT_EQ(storage::CatchStorageError([&] { pf.OpenPageInto(raw.data(), dest.data()); }).code,
              storage::errPageChecksum)
        << page_size;
  }
}

}  // namespace
