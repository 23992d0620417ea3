/*
 * Hands out and takes back container pages, tracked in three bitmaps: a set bit marks a free page
 * in pfs_, a wholly free extent in gam_, and in sgam_ an extent open to shared use. GetPages tries
 * the hint's extent, then the existing extents, and finally appends extents and grows the file;
 * FreePages sets the bits again. Both change the maps in memory first, note the affected map pages
 * in a Request and write just those pages at the end. gam_count_ and sgam_count_ must follow the
 * bits, because GetPages relies on them to skip a useless scan.
 */
#include "storage/container/free_space.h"

#include <algorithm>

#include "platform/base/exception.h"
#include "platform/base/fs.h"

namespace storage {

// One GetPages call: the pages taken, the map pages to save, and an undo log
// of every bit changed so a failed growth restores the maps exactly.
struct TFreeSpaceManager::Request {
  int32_t count;
  bool whole_extent;
  // The caller's own list, filled as pages are taken; its size is the progress measured against
  // count.
  TIntegerArray& pages;
  // One flag per map page, 1 when it must be saved. OpenRegion appends a flag for each map page it
  // adds, because SavePFS and SaveGAM refuse a list of another length.
  std::vector<uint8_t> dirty_pfs, dirty_gam;
  struct Change {
    Map map;
    int64_t index;
  };
  // Holds no old values: SetBit logs only bits that really flipped, so flipping them once more
  // restores them.
  std::vector<Change> undo;
  // The state at the start of a GetPages call, to which RestoreMaps returns. FreePages passes
  // zeros, as it never restores.
  size_t pfs_bytes, gam_bytes, pfs_pages, gam_pages;
  int32_t gam_count, sgam_count, extent_count, header_pfs, header_gam;
};

TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& page_file) : page_file_(page_file) {
  const TSoloHeader& h = page_file.Header();
  data_size_ = page_file.PageDataSize();
  extent_size_ = h.ExtentSize();
  first_extent_page_ = h.FirstExtentPage();
  const int32_t bits = 8 * data_size_;
  // Bits left over after the last whole extent are not used. With 4064 data bytes and extents of 8
  // pages, a PFS page covers 4064 extents and a GAM page 32512, which is exactly 8 PFS regions. A
  // GAM region then begins where a PFS region begins, as OpenRegion needs.
  pfs_bytes_ = (bits - bits % extent_size_) / 8;
  extents_per_pfs_ = pfs_bytes_ * 8 / extent_size_;
  gam_bytes_ = (bits - bits % extents_per_pfs_) / 8;
  extents_per_gam_ = gam_bytes_ * 8;
  // A tail shorter than an extent is not counted, and FreePages skips its pages.
  extent_count_ = (h.TotalPageCount() - first_extent_page_) / extent_size_;
  const int64_t pfs_pages = h.PFSPageCount(), gam_pages = h.GAMPageCount();
  if (extents_per_pfs_ * pfs_pages < extent_count_)
    base::Fail("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
  if (int64_t(extents_per_gam_) * gam_pages < extent_count_)
    base::Fail("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
  // Exactly as many map pages as the extents need: more would name pages
  // the container does not have.
  const auto needed = [&](int64_t per) { return (extent_count_ + per - 1) / per; };
  // The need is rounded up: 4065 extents at 4064 per PFS page take 2 pages. This has to pass
  // before the loads, which size their buffers by the header's counts.
  if (pfs_pages != needed(extents_per_pfs_) || gam_pages != needed(extents_per_gam_))
    base::Fail("File " + base::ExtractFileName(page_file.FileName()) + " has corrupted header.");
  LoadPFS();
  LoadGAM();
  // Stops at the last real extent, because map bits beyond it can be set as well.
  for (int32_t x = 0; x < extent_count_; ++x) {
    gam_count_ += GAMBit(x);
    sgam_count_ += SGAMBit(x);
  }
}

std::vector<uint8_t>& TFreeSpaceManager::Bitmap(Map map) {
  return map == kPFS ? pfs_ : map == kGAM ? gam_ : sgam_;
}

// A bit that already has the value is neither changed nor logged, so a page freed twice changes
// nothing the second time.
void TFreeSpaceManager::SetBit(Request& request, Map map, int64_t index, bool value) {
  std::vector<uint8_t>& bits = Bitmap(map);
  if (Bit(bits, index) == value) return;
  bits[size_t(index >> 3)] ^= uint8_t(1u << (index & 7));
  request.undo.push_back({map, index});
}

// Pages before the first extent or past the last one are reported as not free.
bool TFreeSpaceManager::IsPageFree(int32_t page) const {
  const int64_t r = int64_t(page) - first_extent_page_;
  if (r < 0 || r >= int64_t(extent_count_) * extent_size_) return false;
  return Bit(pfs_, r);
}

// Map pages recur at fixed distances from pages 1, 2 and 3. With 4064 extents of 8 pages per PFS
// page the distance is 32512, so the PFS pages are 1, 32513 and so on. The count test leaves out
// positions whose region does not exist yet.
bool TFreeSpaceManager::IsMapPage(int32_t page) const {
  const int64_t pfs_span = int64_t(extents_per_pfs_) * extent_size_;
  const int64_t gam_span = int64_t(extents_per_gam_) * extent_size_;
  const auto at = [](int64_t page_no, int64_t first, int64_t span, size_t count) {
    return page_no >= first && (page_no - first) % span == 0 &&
           size_t((page_no - first) / span) < count;
  };
  return at(page, 1, pfs_span, pfs_page_map_.size()) ||
         at(page, 2, gam_span, gam_page_map_.size()) ||
         at(page, 3, gam_span, gam_page_map_.size());
}

int32_t TFreeSpaceManager::FreeInExtent(int32_t extent) const {
  int32_t free = 0;
  for (int32_t i = 0; i < extent_size_; ++i)
    free += Bit(pfs_, int64_t(extent) * extent_size_ + i);
  return free;
}

// Takes free pages of extent x in rising order until the request is met. It does not ask whether
// the request may use x; that is up to the caller. With extents of 8, first_extent_page_ = 1 and
// extent 2 wholly free, a request for 3 clears PFS bits 16 to 18 and yields pages 17, 18 and 19.
void TFreeSpaceManager::TakeFromExtent(Request& request, int32_t x) {
  const int64_t first = int64_t(x) * extent_size_;
  const int64_t last = first + extent_size_ - 1;
  for (int64_t r = first; r <= last && int32_t(request.pages.size()) < request.count; ++r) {
    if (!Bit(pfs_, r)) continue;
    SetBit(request, kPFS, r, false);
    request.dirty_pfs[size_t(PFSPageIndex(x))] = 1;
    request.pages.push_back(int32_t(r + first_extent_page_));
    const size_t gam_page = size_t(GAMPageIndex(x));
    // The first page taken ends the extent's wholly free state. A shared request opens the rest to
    // others through SGAM; a whole_extent request leaves SGAM clear, so scans pass the extent by
    // and its remaining pages are reached through a hint. The count is corrected before SetBit
    // changes the bit it reads.
    if (GAMBit(x)) {
      SetBit(request, kGAM, x, false);
      --gam_count_;
      sgam_count_ += int(!request.whole_extent) - int(SGAMBit(x));
      SetBit(request, kSGAM, x, !request.whole_extent);
      request.dirty_gam[gam_page] = 1;
    }
    // As pages go in rising order, none below is free once the last one is taken, so the extent
    // leaves both maps.
    if (r == last) {
      if (SGAMBit(x)) --sgam_count_;
      SetBit(request, kGAM, x, false);
      SetBit(request, kSGAM, x, false);
      request.dirty_gam[gam_page] = 1;
    }
  }
}

// x belongs to the caller: a scan that runs out leaves it at extent_count_, so after AddExtents
// the next scan begins with the first new extent.
void TFreeSpaceManager::Scan(Request& request, int32_t& x) {
  for (; x < extent_count_ && int32_t(request.pages.size()) < request.count; ++x)
    if (GAMBit(x) || (SGAMBit(x) && !request.whole_extent)) TakeFromExtent(request, x);
}

// Opens the PFS region (and, at its start, the GAM region) whose first
// extent is x: its map pages are the first pages of that extent.
void TFreeSpaceManager::OpenRegion(Request& request, int32_t x) {
  TSoloHeader& h = page_file_.Header();
  h.SetPFSPageCount(h.PFSPageCount() + 1);
  // The new part marks all pages free, and gam_ below all extents wholly free, even those not
  // appended yet. AddExtents therefore has no bit to change for an ordinary new extent.
  pfs_.resize(pfs_.size() + size_t(pfs_bytes_), 0xFF);
  pfs_page_map_.push_back(pfs_page_map_.empty() ? 1 : pfs_page_map_.back() + extents_per_pfs_ * extent_size_);
  request.dirty_pfs.push_back(1);
  const int64_t first = int64_t(x) * extent_size_;
  // Map pages lie inside the region they describe and must be marked used, or they would be handed
  // out. Offset 0 is the PFS page, 1 the GAM page and 2 the SGAM page.
  SetBit(request, kPFS, first, false);
  if (x == extents_per_gam_ * int32_t(gam_page_map_.size())) {
    h.SetGAMPageCount(h.GAMPageCount() + 1);
    gam_.resize(gam_.size() + size_t(gam_bytes_), 0xFF);
    sgam_.resize(sgam_.size() + size_t(gam_bytes_), 0x00);
    SetBit(request, kPFS, first + 1, false);
    SetBit(request, kPFS, first + 2, false);
    gam_page_map_.push_back(gam_page_map_.empty() ? 2 : gam_page_map_.back() + extents_per_gam_ * extent_size_);
    request.dirty_gam.push_back(1);
  }
  // Comes after the GAM part has grown, since the bit for x may lie in it. The extent starts as
  // shared because map pages already occupy it.
  SetBit(request, kGAM, x, false);
  SetBit(request, kSGAM, x, true);
  ++sgam_count_;
  request.dirty_gam[size_t(GAMPageIndex(x))] = 1;
}

// Appends extents until they offer the shortfall. Every extent is described
// truthfully: at extent sizes below 3 the map pages of a region's first
// extent spill into the next extents, which are then partly used.
int32_t TFreeSpaceManager::AddExtents(Request& request, int32_t shortfall) {
  // gained counts only pages this request can use, so whole_extent gets nothing from a region's
  // first extent. For a shared shortfall of 10 with extents of 8, where the first one opens a GAM
  // region, the gains are 8 - 3 = 5 and then 8, so 2 extents are appended. Only the maps grow
  // here; the caller must add the pages to the file.
  int32_t gained = 0, n = 0;
  while (gained < shortfall) {
    const int32_t x = extent_count_ + n;
    if (x == extents_per_pfs_ * int32_t(pfs_page_map_.size())) {
      OpenRegion(request, x);
      if (!request.whole_extent) gained += FreeInExtent(x);
    } else {
      const int32_t free = FreeInExtent(x);
      if (free == extent_size_) {
        ++gam_count_;
        gained += extent_size_;
      } else {
        // With extents of 2, the SGAM page of a new region falls into its second extent, which
        // then has 1 free page and is marked shared.
        SetBit(request, kGAM, x, false);
        SetBit(request, kSGAM, x, free > 0);
        sgam_count_ += free > 0;
        request.dirty_gam[size_t(GAMPageIndex(x))] = 1;
        if (!request.whole_extent) gained += free;
      }
    }
    ++n;
  }
  extent_count_ += n;
  return n;
}

void TFreeSpaceManager::RestoreMaps(Request& request) {
  // Bits are flipped back while the maps still have their grown length, because logged indexes can
  // lie in the part that is cut off next.
  for (auto it = request.undo.rbegin(); it != request.undo.rend(); ++it) {
    std::vector<uint8_t>& bits = Bitmap(it->map);
    bits[size_t(it->index >> 3)] ^= uint8_t(1u << (it->index & 7));
  }
  pfs_.resize(request.pfs_bytes);
  gam_.resize(request.gam_bytes);
  sgam_.resize(request.gam_bytes);
  pfs_page_map_.resize(request.pfs_pages);
  gam_page_map_.resize(request.gam_pages);
  gam_count_ = request.gam_count;
  sgam_count_ = request.sgam_count;
  extent_count_ = request.extent_count;
  TSoloHeader& h = page_file_.Header();
  h.SetPFSPageCount(request.header_pfs);
  h.SetGAMPageCount(request.header_gam);
  request.pages.clear();
}

// Fills pages with count page numbers. The list is empty when count is zero or less, and again
// after a failure that is rolled back.
void TFreeSpaceManager::GetPages(int32_t count, int32_t hint_page, bool whole_extent,
                                 TIntegerArray& pages) {
  pages.clear();
  if (count <= 0) return;
  TSoloHeader& h = page_file_.Header();
  Request request{count, whole_extent, pages, std::vector<uint8_t>(pfs_page_map_.size(), 0),
                  std::vector<uint8_t>(gam_page_map_.size(), 0), {}, pfs_.size(), gam_.size(),
                  pfs_page_map_.size(), gam_page_map_.size(), gam_count_, sgam_count_,
                  extent_count_, h.PFSPageCount(), h.GAMPageCount()};
  // A failure gives back everything this call changed: the maps, and an
  // earlier growth of this call that reached the file.
  const int32_t total_pages = h.TotalPageCount();
  // RestoreMaps runs first so that the header saved at the end carries the old map page counts. If
  // the file did not grow, restoring the maps is enough.
  TRollback rollback([&] {
    RestoreMaps(request);
    if (h.TotalPageCount() == total_pages) return;
    h.SetTotalPageCount(total_pages);
    page_file_.File().SetSize(int64_t(total_pages) * page_file_.PageSize());
    page_file_.SaveHeader();
  });
  // The hint's extent is tried whatever its GAM and SGAM bits say, which lets a chain go on in an
  // extent that an earlier whole_extent call began.
  int32_t x = (hint_page - first_extent_page_) / extent_size_;
  if (x >= 0 && x < extent_count_) TakeFromExtent(request, x);
  else x = 0;
  if ((whole_extent && gam_count_ > 0) || (!whole_extent && (sgam_count_ > 0 || gam_count_ > 0))) {
    x = 0;
    Scan(request, x);
  }
  // Each round appends for what is still missing and scans on from x. A round that yields no page
  // raises an error, so the loop cannot run forever.
  while (int32_t(pages.size()) < count) {
    const size_t before = pages.size();
    const int32_t added = AddExtents(request, count - int32_t(pages.size()));
    if (added == 0)
      base::Fail("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
    page_file_.AddPages(extent_size_ * added);
    Scan(request, x);
    if (pages.size() == before)
      base::Fail("TFreeSpaceManager.GetPages - AddExtents appends too small pages.");
  }
  const int32_t largest = *std::max_element(pages.begin(), pages.end());
  if (largest > h.TotalPageCount() - 1) page_file_.AddPages(largest - h.TotalPageCount() + 1);
  // From here on a failed save raises an error but leaves the maps in memory as changed.
  rollback.Keep();
  // Taken pages leave the GAM and SGAM first: an interrupted save leaves at
  // worst used pages marked used in a map, never handed out twice.
  SaveGAM(request.dirty_gam);
  SavePFS(request.dirty_pfs);
}

void TFreeSpaceManager::FreePages(const TIntegerArray& pages) {
  TSoloHeader& h = page_file_.Header();
  TIntegerArray no_pages;
  Request request{0, false, no_pages, std::vector<uint8_t>(pfs_page_map_.size(), 0),
                  std::vector<uint8_t>(gam_page_map_.size(), 0), {}, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int32_t> touched;
  for (int32_t page : pages) {
    // Such pages are skipped without an error. As map pages never come free, the first extent of a
    // region never becomes wholly free again.
    if (page < first_extent_page_ || page >= h.TotalPageCount() || IsMapPage(page)) continue;
    const int64_t r = int64_t(page) - first_extent_page_;
    const auto x = int32_t(r / extent_size_);
    if (x >= extent_count_) continue;
    SetBit(request, kPFS, r, true);
    request.dirty_pfs[size_t(PFSPageIndex(x))] = 1;
    touched.push_back(x);
  }
  // Extents are judged in a second pass, when all pages are back: of 8 pages freed in one extent,
  // only the last makes it wholly free.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (int32_t x : touched) {
    // An extent still partly used keeps its GAM and SGAM bits, so one that has left both maps is
    // offered to scans again only when its last used page is freed.
    if (FreeInExtent(x) != extent_size_) continue;
    if (SGAMBit(x)) --sgam_count_;
    if (!GAMBit(x)) ++gam_count_;
    SetBit(request, kGAM, x, true);
    SetBit(request, kSGAM, x, false);
    request.dirty_gam[size_t(GAMPageIndex(x))] = 1;
  }
  // Freed pages reach the PFS before their extents are called wholly free:
  // an interrupted save leaves at worst free pages in an extent not marked
  // so, never a wholly free extent with used pages.
  SavePFS(request.dirty_pfs);
  SaveGAM(request.dirty_gam);
}

// data must have room for size bytes. A page number past the end fails with the same message as a
// page that cannot be read.
void TFreeSpaceManager::LoadMapPage(int32_t page_no, uint8_t* data, int32_t size,
                                    const std::string& message) {
  TPageBuffer page;
  page.Data.resize(size_t(size));
  const std::string failure = message + std::to_string(page_no);
  if (page_no >= page_file_.Header().TotalPageCount()) base::Fail(failure);
  StructurePage(failure, [&] { page_file_.ReadPage(page, page_no, size); });
  std::copy(page.Data.begin(), page.Data.begin() + size, data);
}

void TFreeSpaceManager::LoadPFS() {
  const int32_t count = page_file_.Header().PFSPageCount();
  pfs_.assign(size_t(count) * size_t(pfs_bytes_), 0);
  pfs_page_map_.clear();
  for (int32_t i = 0; i < count; ++i) {
    // The number follows from the index alone and must agree with what OpenRegion assigns and
    // IsMapPage tests.
    const int32_t page_no = 1 + i * extents_per_pfs_ * extent_size_;
    LoadMapPage(page_no, pfs_.data() + size_t(i) * size_t(pfs_bytes_), pfs_bytes_,
                "TFreeSpaceManager.LoadPFS - can not load page, pageNo = ");
    pfs_page_map_.push_back(page_no);
  }
}

void TFreeSpaceManager::LoadGAM() {
  const int32_t count = page_file_.Header().GAMPageCount();
  gam_.assign(size_t(count) * size_t(gam_bytes_), 0);
  sgam_.assign(size_t(count) * size_t(gam_bytes_), 0);
  gam_page_map_.clear();
  for (int32_t j = 0; j < count; ++j) {
    // Only the GAM page's number is kept, as its SGAM page is always the next one. Both hold
    // gam_bytes_ bytes, so an extent has the same bit index in each map.
    const int32_t page_no = 2 + j * extents_per_gam_ * extent_size_;
    const size_t at = size_t(j) * size_t(gam_bytes_);
    LoadMapPage(page_no, gam_.data() + at, gam_bytes_,
                "TFreeSpaceManager.LoadGAM - can not load page, pageNo = ");
    TPageBuffer sgam;
    sgam.Data.resize(size_t(gam_bytes_));
    const std::string failure =
        "TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = " + std::to_string(page_no);
    if (page_no + 1 >= page_file_.Header().TotalPageCount()) base::Fail(failure);
    StructurePage(failure, [&] { page_file_.ReadPage(sgam, page_no + 1, gam_bytes_); });
    std::copy(sgam.Data.begin(), sgam.Data.end(), sgam_.begin() + std::ptrdiff_t(at));
    gam_page_map_.push_back(page_no);
  }
}

void TFreeSpaceManager::SaveMapPage(int32_t page_no, uint8_t type, const uint8_t* data,
                                    int32_t size, const std::string& message) {
  TPageBuffer page;
  // Map pages are found by position, so they are not chained.
  page.NextPage = -1;
  page.PageType = type;
  page.Data.assign(data, data + size);
  StructurePage(message, [&] { page_file_.WritePage(page, page_no, size); });
}

void TFreeSpaceManager::SavePFS(const std::vector<uint8_t>& dirty) {
  if (dirty.size() != pfs_page_map_.size())
    base::Fail("TFreeSpaceManager.SavePFS - pages.ItemCount <> PFSPageMap.ItemCount!");
  for (size_t i = 0; i < dirty.size(); ++i)
    if (dirty[i])
      SaveMapPage(pfs_page_map_[i], ptPFS, pfs_.data() + i * size_t(pfs_bytes_), pfs_bytes_,
                  "TFreeSpaceManager.SavePFS - can not save page, pageNo = " +
                      std::to_string(pfs_page_map_[i]));
}

void TFreeSpaceManager::SaveGAM(const std::vector<uint8_t>& dirty) {
  if (dirty.size() != gam_page_map_.size())
    base::Fail("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!");
  // One flag stands for a GAM page and its SGAM page, so both are written even when only one of
  // them changed.
  for (size_t j = 0; j < dirty.size(); ++j) {
    if (!dirty[j]) continue;
    const size_t at = j * size_t(gam_bytes_);
    const std::string number = std::to_string(gam_page_map_[j]);
    SaveMapPage(gam_page_map_[j], ptGAM, gam_.data() + at, gam_bytes_,
                "TFreeSpaceManager.SaveGAM - can not save page, pageNo = " + number);
    SaveMapPage(gam_page_map_[j] + 1, ptSGAM, sgam_.data() + at, gam_bytes_,
                "TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = " + number);
  }
}

}  // namespace storage
