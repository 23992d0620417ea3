// The free-space manager: which pages of the container are free.
//
// Pages from the first extent page F (= 1) on are grouped into extents of E
// pages; relative page r = page - F, extent x holds r = x*E .. x*E + E - 1.
// With D = PageSize - 32:
//   B_P = (8D - 8D % E) / 8 bytes per PFS page, P = B_P*8 / E extents
//   B_G = (8D - 8D % P) / 8 bytes per GAM/SGAM page, G = B_G*8 extents
//
// Three bitmaps, each the concatenation of its pages' data (bit n is bit
// n % 8 of byte n / 8):
//   map   bit per        1 means                      page type  bytes/page
//   PFS   relative page  the page is free             4          B_P
//   GAM   extent         the extent is wholly free    2          B_G
//   SGAM  extent         partly used, worth searching 3          B_G
//
// Placement: PFS page i is page 1 + i*P*E; GAM page j is 2 + j*G*E and its
// SGAM page 3 + j*G*E. Map pages are plain (no encryption), checksum type 0,
// read and written with exactly their bytes used, and form no chain.
//
// Invariants: every page of an existing extent has a PFS bit; map pages are
// marked used; GAM 1 means every page of the extent is free (files of other
// writers may also show GAM 1 on the extent whose first page holds an SGAM
// page, at extent size 2); the counts equal the numbers of set bits.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/container/page_file.h"

namespace storage {

using TIntegerArray = std::vector<int32_t>;

class TFreeSpaceManager {
 public:
  explicit TFreeSpaceManager(TPageFileManager& page_file);

  // Count free pages, marked used and saved. The hint selects the extent
  // searched first. Raises errNoSpace (storage_error.h) when the container
  // cannot grow; the maps in memory and on disk are then as before the call.
  void GetPages(int32_t count, int32_t hint_page, bool whole_extent, TIntegerArray& pages);
  // Marks the pages free and saves the maps. Page 0, map pages and pages at
  // or beyond the total page count are never freed.
  void FreePages(const TIntegerArray& pages);

  void LoadPFS();
  void LoadGAM();
  void SavePFS(const std::vector<uint8_t>& dirty);
  void SaveGAM(const std::vector<uint8_t>& dirty);

  int32_t PFSPageIndex(int32_t extent) const { return extent / extents_per_pfs_; }
  int32_t GAMPageIndex(int32_t extent) const { return extent / extents_per_gam_; }

  bool IsPageFree(int32_t page) const;
  bool IsMapPage(int32_t page) const;
  bool GAMBit(int32_t extent) const { return Bit(gam_, extent); }
  bool SGAMBit(int32_t extent) const { return Bit(sgam_, extent); }
  int32_t ExtentCount() const { return extent_count_; }
  int32_t GAMCount() const { return gam_count_; }
  int32_t SGAMCount() const { return sgam_count_; }
  int32_t ExtentsPerPFSPage() const { return extents_per_pfs_; }
  int32_t ExtentsPerGAMPage() const { return extents_per_gam_; }
  const TIntegerArray& PFSPageMap() const { return pfs_page_map_; }
  const TIntegerArray& GAMPageMap() const { return gam_page_map_; }

 private:
  struct Request;
  enum Map { kPFS, kGAM, kSGAM };

  static bool Bit(const std::vector<uint8_t>& map, int64_t index) {
    return (map[size_t(index >> 3)] >> (index & 7)) & 1;
  }
  void SetBit(Request& request, Map map, int64_t index, bool value);
  std::vector<uint8_t>& Bitmap(Map map);
  void TakeFromExtent(Request& request, int32_t extent);
  void Scan(Request& request, int32_t& extent);
  int32_t AddExtents(Request& request, int32_t shortfall);
  void OpenRegion(Request& request, int32_t extent);
  int32_t FreeInExtent(int32_t extent) const;
  void RestoreMaps(Request& request);
  void SaveMapPage(int32_t page_no, uint8_t type, const uint8_t* data, int32_t size,
                   const std::string& message);
  void LoadMapPage(int32_t page_no, uint8_t* data, int32_t size, const std::string& message);

  TPageFileManager& page_file_;
  std::vector<uint8_t> pfs_, gam_, sgam_;
  TIntegerArray pfs_page_map_, gam_page_map_;
  int32_t data_size_, gam_bytes_, extents_per_gam_, extents_per_pfs_, pfs_bytes_, extent_size_;
  int32_t first_extent_page_;
  int32_t gam_count_ = 0;
  int32_t sgam_count_ = 0;
  int32_t extent_count_ = 0;
};

}  // namespace storage
