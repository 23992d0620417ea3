/*
 * Checks how file sizes turn into chains of data pages and map pages, and how those chains are
 * read back, cached and freed. A test resizes a record with SetFileSize, stores the size in the
 * record and asks GetMaps for the page lists. The size has to be set in between, because GetMaps
 * judges from it how long the chain should be. Forget drops the cached lists of one chain, so that
 * the next GetMaps goes to the stored pages.
 */
#include "storage/container/page_map.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/base/le_bytes.h"
#include "storage/tests/container_fixture.h"

namespace {

using storage::FileRec;
using storage::TIntegerArray;
using storage::TUserFilePageMapManager;
using test_support::TempDir;

struct Maps {
  // Members are built in declaration order and destroyed in reverse: each manager uses the ones
  // above it, and the directory must outlive the open page file.
  Maps() : pf(temp / "c", storage::omCreate), fs(pf), maps(pf, fs) {}
  TempDir temp;
  storage::TPageFileManager pf;
  storage::TFreeSpaceManager fs;
  TUserFilePageMapManager maps;
};

TEST(PageMap, PageCountsForBoundarySizes) {
  Maps m;
  struct Case {
    int64_t size;
    int32_t data_pages, map_pages;
  };
  // A data page takes 4064 bytes, and a map page names 1016 of them. One byte past 1016 * 4064
  // therefore needs data page 1017 and with it a second map page.
  const Case cases[] = {{0, 0, 0},       {1, 1, 1},        {4064, 1, 1},
                        {4065, 2, 1},    {1016 * 4064, 1016, 1}, {1016 * 4064 + 1, 1017, 2}};
  for (const Case& c : cases) {
    FileRec rec;
    rec.SetFirstMapPageNo(-1);
    m.maps.SetFileSize(rec, true, c.size);
    rec.SetSize(c.size);
    EXPECT_EQ(m.maps.DataPageCount(c.size), c.data_pages);
    if (c.data_pages == 0) {
      EXPECT_EQ(rec.FirstMapPageNo(), -1);
      continue;
    }
    m.maps.Forget(rec.FirstMapPageNo());
    const auto lists = m.maps.GetMaps(rec);  // read back from disk
    EXPECT_EQ(int32_t(lists->data_pages.size()), c.data_pages) << c.size;
    EXPECT_EQ(int32_t(lists->map_pages.size()), c.map_pages) << c.size;
    // Cutting to 0 frees every page and forgets the chain.
    const TIntegerArray data = lists->data_pages;
    m.maps.SetFileSize(rec, true, 0);
    EXPECT_EQ(rec.FirstMapPageNo(), -1);
    for (int32_t page : data) EXPECT_TRUE(m.fs.IsPageFree(page));
  }
}

TEST(PageMap, GrowingFromZeroWritesAZeroDataPage) {
  Maps m;
  FileRec rec;
  rec.SetFirstMapPageNo(-1);
  m.maps.SetFileSize(rec, true, 1);
  rec.SetSize(1);
  const auto lists = m.maps.GetMaps(rec);
  storage::TPageBuffer page;
  m.pf.InitPage(page);
  m.pf.ReadPage(page, lists->data_pages[0]);
  EXPECT_EQ(page.PageType, storage::ptFileData);
  EXPECT_TRUE(std::all_of(page.Data.begin(), page.Data.end(), [](uint8_t b) { return b == 0; }));
}

TEST(PageMap, PageRangeAndHeldListsSurviveEviction) {
  Maps m;
  FileRec rec;
  rec.SetFirstMapPageNo(-1);
  m.maps.SetFileSize(rec, true, 3 * 4064);
  rec.SetSize(3 * 4064);
  TIntegerArray pages;
  // The range ends on byte 4064, which is the first byte of the second page (4064 / 4064 = 1), so
  // two pages are expected.
  m.maps.GetPageRange(rec, false, pages, 0, 4064);
  EXPECT_EQ(pages.size(), 2u);
  const auto held = m.maps.GetMaps(rec);
  // More than 100 files empty the cache; the held lists stay valid.
  for (int i = 0; i < 120; ++i) {
    FileRec other;
    other.SetFirstMapPageNo(-1);
    m.maps.SetFileSize(other, true, 10);
    other.SetSize(10);
    m.maps.GetMaps(other);
  }
  EXPECT_EQ(held->data_pages.size(), 3u);
  EXPECT_EQ(m.maps.GetMaps(rec)->data_pages, held->data_pages);
}

TEST(PageMap, BrokenChainsRaise) {
  Maps m;
  FileRec rec;
  rec.SetFirstMapPageNo(-1);
  EXPECT_THROW(m.maps.GetMaps(rec), base::Exception);
  m.maps.SetFileSize(rec, true, 4064);
  // A size that needs a second map page the chain does not have.
  rec.SetSize(1017 * 4064);
  // Lists still cached under this first map page could answer without the chain being walked.
  m.maps.Forget(rec.FirstMapPageNo());
  EXPECT_THROW(m.maps.GetMaps(rec), base::Exception);
  // A map naming a free-space page is refused.
  rec.SetSize(4064);
  m.maps.Forget(rec.FirstMapPageNo());
  storage::TPageBuffer map;
  m.pf.InitPage(map);
  m.pf.ReadPage(map, rec.FirstMapPageNo());
  // Overwrites the first entry of the map page, the number of the file's only data page.
  base::le::PutI32(map.Data.data(), 1);
  m.pf.WritePage(map, rec.FirstMapPageNo());
  EXPECT_THROW(m.maps.GetMaps(rec), base::Exception);
}

}  // namespace
