/*
 * Checks how pages are handed out, freed and recorded in the PFS, GAM and SGAM map pages. Page 0
 * is the header, and extent e covers the pages from 1 + e * N to (e + 1) * N, where N is the
 * extent size. A GAM bit marks an extent that is wholly free, while an SGAM bit marks a partly
 * used one that can still give single pages. The maps live in the page file itself, so a second
 * manager on the same file must arrive at the same state.
 */
#include "storage/container/free_space.h"

#include <gtest/gtest.h>

#include "storage/tests/container_fixture.h"

namespace {

using storage::TFreeSpaceManager;
using storage::TIntegerArray;
using storage::TPageFileManager;
using test_support::TempDir;

// The space manager works on the page file, so the page file is declared first and destroyed after
// it.
struct Fresh {
  Fresh(int32_t page_size, int32_t extent)
      : pf(dir / "c", storage::omCreate, {.page_size = page_size, .extent_page_count = extent}),
        fs(pf) {}
  TempDir dir;
  TPageFileManager pf;
  TFreeSpaceManager fs;
};

// The first request of a new container appends extent 0 (and, at extent
// size 2, extent 1 for the SGAM page), places the maps at pages 1-3 and
// hands out page 4.
TEST(FreeSpace, FirstRequestPlacesTheMapPages) {
  struct Case {
    int32_t page_size, extent, pages_after;
  };
  // The totals include page 0: one extent of 8 gives 9 pages, one of 16 gives 17, and two extents
  // of 2 give 5.
  for (const Case c : {Case{4096, 8, 9}, Case{600, 2, 5}, Case{8192, 16, 17}}) {
    Fresh f(c.page_size, c.extent);
    TIntegerArray pages;
    f.fs.GetPages(1, 0, false, pages);
    EXPECT_EQ(pages, TIntegerArray{4}) << c.page_size;
    EXPECT_EQ(f.pf.Header().TotalPageCount(), c.pages_after);
    EXPECT_EQ(f.fs.PFSPageMap(), TIntegerArray{1});
    EXPECT_EQ(f.fs.GAMPageMap(), TIntegerArray{2});
    for (int32_t map_page : {1, 2, 3}) {
      EXPECT_TRUE(f.fs.IsMapPage(map_page));
      EXPECT_FALSE(f.fs.IsPageFree(map_page));
    }
    EXPECT_FALSE(f.fs.GAMBit(0));
    // At extent size 2 the maps on pages 1 and 2 already fill extent 0, so it has no single page
    // left to offer.
    EXPECT_TRUE(f.fs.SGAMBit(0) || c.extent == 2);
  }
}

TEST(FreeSpace, ZeroPagesAndForeignPagesChangeNothing) {
  Fresh f(4096, 8);
  // The leftover 5 shows that a request clears the caller's array even when it asks for nothing.
  // The total of 1 shows that no extent was added either.
  TIntegerArray pages = {5};
  f.fs.GetPages(0, 0, false, pages);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(f.pf.Header().TotalPageCount(), 1);
  f.fs.GetPages(2, 0, false, pages);
  // Page 0, map pages and pages past the end are never freed.
  f.fs.FreePages({0, 1, 2, 3, 100});
  EXPECT_FALSE(f.fs.IsPageFree(1));
  EXPECT_FALSE(f.fs.IsPageFree(2));
}

TEST(FreeSpace, FreeingMakesExtentsWhollyFreeAgain) {
  Fresh f(4096, 8);
  TIntegerArray first, whole;
  f.fs.GetPages(5, 0, false, first);  // pages 4-8 fill extent 0
  EXPECT_FALSE(f.fs.SGAMBit(0));
  f.fs.GetPages(8, 9, true, whole);  // extent 1 whole
  EXPECT_EQ(whole.front(), 9);
  // One freed page changes neither bit: the other seven keep extent 1 from being wholly free, and
  // an extent handed out whole is not offered for single pages.
  f.fs.FreePages({12});
  EXPECT_FALSE(f.fs.GAMBit(1));
  EXPECT_FALSE(f.fs.SGAMBit(1));
  // Page 12 is already free, so it is taken out of the list before the remaining seven are
  // released.
  whole.erase(std::find(whole.begin(), whole.end(), 12));
  f.fs.FreePages(whole);
  EXPECT_TRUE(f.fs.GAMBit(1));
  EXPECT_EQ(f.fs.GAMCount(), 1);
  // The maps on disk say the same.
  TFreeSpaceManager reloaded(f.pf);
  EXPECT_TRUE(reloaded.GAMBit(1));
  EXPECT_EQ(reloaded.SGAMCount(), f.fs.SGAMCount());
  for (int32_t p = 1; p < f.pf.Header().TotalPageCount(); ++p)
    EXPECT_EQ(reloaded.IsPageFree(p), f.fs.IsPageFree(p)) << p;
}

// At extent size 2 whole-extent requests cross GAM regions without coming
// up short; the second PFS page opens the second region.
TEST(FreeSpace, WholeExtentRequestsCrossRegionsAtExtentSizeTwo) {
  Fresh f(600, 2);
  // A 600-byte page has 568 bytes after its 32-byte header, which is 4544 bits. The PFS spends one
  // per page, so it covers 2272 extents of two, while the GAM spends one per extent.
  const int32_t p = f.fs.ExtentsPerPFSPage(), g = f.fs.ExtentsPerGAMPage();
  EXPECT_EQ(p, 2272);
  EXPECT_EQ(g, 4544);
  TIntegerArray pages;
  int64_t handed = 0;
  // The sizes sit around the 4544 boundary and add up to 31725 pages, well past the second GAM
  // page at 2 + 4544 * 2 = 9090.
  for (int32_t want : {1, 2, 3, 4, 4541, 4542, 4543, 4544, 4545, 9000}) {
    f.fs.GetPages(want, f.pf.Header().TotalPageCount(), true, pages);
    EXPECT_EQ(int32_t(pages.size()), want);
    for (int32_t page : pages) EXPECT_FALSE(f.fs.IsMapPage(page)) << page;
    handed += want;
  }
  EXPECT_GE(f.fs.PFSPageMap().size(), 2u);
  EXPECT_EQ(f.fs.PFSPageMap()[1], 1 + p * 2);
  EXPECT_EQ(f.fs.GAMPageMap()[1], 2 + g * 2);
  int64_t used = 0;
  // Counting used pages from the maps catches pages handed out twice as well as pages marked used
  // but never returned, such as the spare half of an extent after an odd request.
  for (int32_t page = 1; page < f.pf.Header().TotalPageCount(); ++page)
    used += !f.fs.IsPageFree(page) && !f.fs.IsMapPage(page);
  EXPECT_EQ(used, handed);
}

// A container that cannot grow raises errNoSpace and keeps its maps and
// header exactly as before.
TEST(FreeSpace, FailedGrowthRestoresTheMaps) {
  TempDir dir;
  auto space = std::make_shared<container_test::SpaceBudget>();
  space->left = 1 << 20;
  TPageFileManager pf(
      dir / "c", storage::omCreate,
      {.page_size = 600, .extent_page_count = 2, .factory = container_test::BudgetFactory(space)});
  TFreeSpaceManager fs(pf);
  TIntegerArray pages;
  fs.GetPages(3, 0, false, pages);
  // These values are taken after a successful request, so the failure below has existing maps to
  // damage and not just an empty container.
  const int32_t total = pf.Header().TotalPageCount();
  const int32_t pfs = pf.Header().PFSPageCount(), gam_pages = pf.Header().GAMPageCount();
  const int32_t gam = fs.GAMCount(), sgam = fs.SGAMCount(), extents = fs.ExtentCount();
  // From here the file cannot grow at all, and 5000 pages cannot be met from what is already
  // there.
  space->left = 0;
  EXPECT_EQ(storage::CatchStorageError([&] { fs.GetPages(5000, 0, false, pages); }).code,
            storage::errNoSpace);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(pf.Header().TotalPageCount(), total);
  EXPECT_EQ(pf.Header().PFSPageCount(), pfs);
  EXPECT_EQ(pf.Header().GAMPageCount(), gam_pages);
  EXPECT_EQ(fs.GAMCount(), gam);
  EXPECT_EQ(fs.SGAMCount(), sgam);
  EXPECT_EQ(fs.ExtentCount(), extents);
  // The file must also have its old length, with no partly appended extent left behind the last
  // counted page.
  EXPECT_EQ(pf.File().GetSize(), int64_t(total) * 600);
  // With space available again the same manager must go on working, which shows that its restored
  // state is usable.
  space->left = 1 << 20;
  fs.GetPages(2, 0, false, pages);
  EXPECT_FALSE(fs.IsMapPage(pages[0]));
}

}  // namespace
