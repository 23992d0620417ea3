/*
 * Translates positions in a file into container pages, and lengthens or shortens the list of those
 * pages. GetPageRange, when asked to grow, goes through SetFileSize, which calls AppendPages or
 * DeletePagesFromEOF, and then takes its answer from GetMaps. GetMaps reads a chain of map pages
 * once and keeps the lists in cache_, keyed by the first map page. The two changing methods edit a
 * copy of the cached lists and cache that copy afterwards. None of them changes the size in rec,
 * so rec must still hold the old size when SetFileSize is called.
 */
#include "storage/container/page_map.h"

#include <algorithm>
#include <set>

#include "platform/base/exception.h"
#include "platform/base/le_bytes.h"

namespace storage {

namespace {
// GetMaps tests for more than this number, so a miss with exactly 100 lists cached still adds one
// before a later miss empties the cache.
constexpr size_t kMaxCachedFiles = 100;
}  // namespace

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& page_file,
                                                 TFreeSpaceManager& free_space)
    : page_file_(page_file),
      free_space_(free_space),
      entries_per_map_page_(page_file.PageDataSize() / 4) {}

// Rounds up without adding to size first, so a size near the int64 limit cannot overflow. With
// 4064 data bytes per page, 4064 bytes need 1 page and 4065 need 2. Zero and negative sizes need
// none.
int32_t TUserFilePageMapManager::DataPageCount(int64_t size) const {
  if (size <= 0) return 0;
  const int64_t d = page_file_.PageDataSize();
  return int32_t(std::min<int64_t>(size / d + (size % d != 0), INT32_MAX));
}

// Rounds up too: with 1016 entries per map page, 1016 data pages need one map page, 1017 need two,
// and none need none.
int32_t TUserFilePageMapManager::MapPageCount(int32_t data_pages) const {
  return data_pages / entries_per_map_page_ + (data_pages % entries_per_map_page_ != 0);
}

// Guards every page number read from disk before it is used. The upper bound is the current page
// count of the container, and an unset reserved_ test excludes nothing.
bool TUserFilePageMapManager::ValidPage(int32_t page_no) const {
  return page_no >= 1 && page_no < page_file_.Header().TotalPageCount() &&
         !free_space_.IsMapPage(page_no) && !(reserved_ && reserved_(page_no));
}

TFileMapsPtr TUserFilePageMapManager::GetMaps(const FileRec& rec) {
  const int32_t first = rec.FirstMapPageNo();
  if (first == -1)
    base::Fail("TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
  if (auto it = cache_.find(first); it != cache_.end()) {
    // The key must match the head of the list; a mismatch would hand one file the pages of
    // another.
    if (it->second->map_pages.empty() || it->second->map_pages[0] != first)
      base::Fail("TUserFilePageMapManager.GetMaps - UFPMMap.Items[0] <> FirstMapPageNo");
    return it->second;
  }
  // Only a miss empties a full cache: a file being grown has a cached list
  // longer than its stored size tells, which must not be read back from disk
  // in the middle of the operation.
  if (cache_.size() > kMaxCachedFiles) cache_.clear();
  auto maps = std::make_shared<TFileMaps>();
  // The stored size, not the chain, decides how many entries are read, so the zero entries behind
  // the last data page are never taken for page numbers.
  const int32_t n = DataPageCount(rec.Size());
  if (!ValidPage(first))
    base::Fail("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
  // A file of size 0 may still own a map page. It is listed without being read, so that the next
  // AppendPages fills it instead of taking another.
  if (n == 0) maps->map_pages.push_back(first);
  // A map page met twice would list the same data pages twice, so a chain that loops back is
  // refused.
  std::set<int32_t> seen;
  TPageBuffer page;
  page.Data.resize(size_t(page_file_.PageDataSize()));
  for (int32_t page_no = first; int32_t(maps->data_pages.size()) < n;) {
    if (!ValidPage(page_no) || !seen.insert(page_no).second)
      base::Fail("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
    StructurePage("TUserFilePageMapManager.GetMaps - Error on reading map page.",
                  [&] { page_file_.ReadPage(page, page_no); });
    maps->map_pages.push_back(page_no);
    for (int32_t k = 0; k < entries_per_map_page_ && int32_t(maps->data_pages.size()) < n; ++k) {
      const int32_t data_page = base::le::I32(page.Data.data() + 4 * k);
      if (!ValidPage(data_page))
        base::Fail("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
      maps->data_pages.push_back(data_page);
    }
    page_no = page.NextPage;
    if (int32_t(maps->data_pages.size()) < n && page_no == -1)
      base::Fail("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
  }
  // Cached only after the whole chain passed the checks; a failure on the way leaves no partial
  // list behind.
  cache_[first] = maps;
  return maps;
}

// A map or fill page that cannot be written is a data write failure,
// whatever part of the page it reached.
void TUserFilePageMapManager::WritePageWhole(TPageBuffer& page, int32_t page_no) {
  try {
    page_file_.WritePage(page, page_no);
  } catch (const TStorageError&) {
    RaisePageError(errPageDataWrite);
  }
}

// Rewrites map pages first_map onward from the full lists, so both lists must already hold their
// final content. Nothing here touches the cache.
void TUserFilePageMapManager::WriteMaps(int32_t first_map, int32_t map_count,
                                        const TIntegerArray& data_pages,
                                        const TIntegerArray& map_pages) {
  TPageBuffer page;
  for (int32_t k = first_map; k < first_map + map_count; ++k) {
    // Cleared for each page, so a partly filled last map page ends in zeros and not in entries of
    // the page before it.
    page.Data.assign(size_t(page_file_.PageDataSize()), 0);
    page.NextPage = size_t(k) + 1 < map_pages.size() ? map_pages[size_t(k) + 1] : -1;
    page.PageType = ptFileMap;
    page.EncryptionType = 0;
    page.ChecksumType = 0;
    // Map page k starts at entry k times the page capacity: with 1016 entries, map page 1 holds
    // entries 1016 to 2031.
    const size_t from = size_t(k) * size_t(entries_per_map_page_);
    for (size_t i = from; i < data_pages.size() && i < from + size_t(entries_per_map_page_); ++i)
      base::le::PutI32(page.Data.data() + 4 * (i - from), data_pages[i]);
    WritePageWhole(page, map_pages[size_t(k)]);
  }
}

void TUserFilePageMapManager::ZeroFill(const TIntegerArray& pages) {
  TPageBuffer page;
  for (int32_t page_no : pages) {
    page.Data.assign(size_t(page_file_.PageDataSize()), 0);
    page.NextPage = -1;
    page.PageType = ptFileData;
    page.EncryptionType = 0;
    page.ChecksumType = 0;
    WritePageWhole(page, page_no);
  }
}

// Works on copies of the lists: the cache and rec change only once every
// page is obtained and written; a failure gives back what this call took.
void TUserFilePageMapManager::AppendPages(FileRec& rec, int32_t count, bool zero_fill,
                                          int32_t zero_from) {
  if (count < 1) base::Fail("TUserFilePageMapManager.AppendPages - PageCount <= 0.");
  auto maps = std::make_shared<TFileMaps>();
  int32_t write_from = 0;
  TIntegerArray got_maps, got_data;
  if (rec.FirstMapPageNo() != -1) {
    *maps = *GetMaps(rec);
    // Only the shortfall is requested. With 1016 entries per map page, 1000 data pages plus 100
    // need two map pages, and one exists, so needed is 1.
    const int32_t needed =
        MapPageCount(int32_t(maps->data_pages.size()) + count) - int32_t(maps->map_pages.size());
    // Rewriting starts at the last existing map page: it takes the first new entries, or, when
    // already full, at least the link to the next map page. Earlier map pages stay as they are.
    write_from = int32_t(maps->map_pages.size()) - 1;
    if (needed > 0) free_space_.GetPages(needed, maps->map_pages.back() + 1, false, got_maps);
  } else {
    free_space_.GetPages(MapPageCount(count), 1, false, got_maps);
  }
  maps->map_pages.insert(maps->map_pages.end(), got_maps.begin(), got_maps.end());
  const int32_t first_new = int32_t(maps->data_pages.size());
  const int32_t hint = maps->data_pages.empty() ? 1 : maps->data_pages.back() + 1;
  // True when the file's new total exceeds ExtentSize; the sum is made in 64 bits so that it
  // cannot overflow.
  const bool whole = int64_t(first_new) + count > page_file_.Header().ExtentSize();
  try {
    free_space_.GetPages(count, hint, whole, got_data);
  } catch (const TStorageError&) {
    // The map pages were obtained first and belong to no file yet, so they go back before the
    // error is passed on.
    free_space_.FreePages(got_maps);
    throw;
  }
  maps->data_pages.insert(maps->data_pages.end(), got_data.begin(), got_data.end());
  // Takes the new pages whose file index is below zero_from. With 10 pages present, 5 added and
  // zero_from 12, pages 10 and 11 are zeroed and 12 to 14 are left to the caller.
  TIntegerArray to_zero;
  for (int32_t i = 0; i < count; ++i)
    if (first_new + i < zero_from) to_zero.push_back(got_data[size_t(i)]);
  const int32_t map_count = int32_t(maps->map_pages.size()) - write_from;
  try {
    if (zero_fill) ZeroFill(to_zero);
    WriteMaps(write_from, map_count, maps->data_pages, maps->map_pages);
  } catch (const TStorageError&) {
    // The last old map page may already be rewritten on disk, so the cached list is dropped and
    // read again when next needed. For a file without a map the key is -1 and nothing is erased.
    Forget(rec.FirstMapPageNo());
    got_maps.insert(got_maps.end(), got_data.begin(), got_data.end());
    free_space_.FreePages(got_maps);
    throw;
  }
  rec.SetFirstMapPageNo(maps->map_pages[0]);
  // The cache entry is pointed at a new object, so a caller still holding the earlier list sees no
  // change in it.
  cache_[maps->map_pages[0]] = std::move(maps);
}

void TUserFilePageMapManager::DeletePagesFromEOF(FileRec& rec, int32_t count,
                                                 const TCommitEntry& commit) {
  const int32_t first = rec.FirstMapPageNo();
  if (first == -1) base::Fail("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
  auto maps = std::make_shared<TFileMaps>(*GetMaps(rec));
  count = std::clamp(count, 0, int32_t(maps->data_pages.size()));
  // With 1016 entries per map page, cutting 1000 of 2000 data pages leaves 1000 and one map page;
  // the 1000 cut pages and the second map page are freed.
  const int32_t remaining = int32_t(maps->data_pages.size()) - count;
  const int32_t keep_maps = MapPageCount(remaining);
  TIntegerArray to_free(maps->data_pages.begin() + remaining, maps->data_pages.end());
  to_free.insert(to_free.end(), maps->map_pages.begin() + std::min<size_t>(size_t(keep_maps), maps->map_pages.size()),
                 maps->map_pages.end());
  maps->data_pages.resize(size_t(remaining));
  maps->map_pages.resize(std::min<size_t>(size_t(keep_maps), maps->map_pages.size()));
  // With no data page left the first map page is freed as well, so rec must stop naming it before
  // commit stores the entry.
  if (keep_maps == 0) rec.SetFirstMapPageNo(-1);
  if (commit) commit(rec);
  Forget(first);
  if (keep_maps > 0) {
    // Entries past the new size are never read; the rewrite only ends the
    // chain, so its failure loses nothing and is not reported.
    CatchStorageError([&] { WriteMaps(keep_maps - 1, 1, maps->data_pages, maps->map_pages); });
    // The head of the chain survives whenever a map page is kept, so the old key still fits.
    cache_[first] = std::move(maps);
  }
  free_space_.FreePages(to_free);
}

void TUserFilePageMapManager::SetFileSize(FileRec& rec, bool zero_fill, int64_t new_size,
                                          int32_t zero_from, const TCommitEntry& commit) {
  const int32_t n = DataPageCount(new_size);
  if (rec.FirstMapPageNo() == -1) {
    if (new_size > 0) AppendPages(rec, n, zero_fill, zero_from);
    return;
  }
  // Counts the pages actually listed, so growth inside the last page adds nothing: from 100 to
  // 4000 bytes with 4064 per page, both counts are 1.
  const auto have = int32_t(GetMaps(rec)->data_pages.size());
  if (new_size > rec.Size() && n - have >= 1) AppendPages(rec, n - have, zero_fill, zero_from);
  else if (new_size < rec.Size() && have - n > 0) DeletePagesFromEOF(rec, have - n, commit);
}

void TUserFilePageMapManager::GetPageRange(FileRec& rec, bool grow, TIntegerArray& pages,
                                           int64_t position, int64_t count, int32_t* fresh_from) {
  pages.clear();
  if (fresh_from) *fresh_from = INT32_MAX;
  const int64_t d = page_file_.PageDataSize();
  const int64_t end = position + count;
  if (grow && (rec.FirstMapPageNo() == -1 || end > rec.Size())) {
    const int32_t before =
        rec.FirstMapPageNo() == -1 ? 0 : int32_t(GetMaps(rec)->data_pages.size());
    // Pages before the one holding position are zeroed, the rest are the caller's to write. For an
    // empty file, position 10000 and count 500 with 4064 bytes per page, pages 0 and 1 are zeroed
    // and page 2 is not.
    SetFileSize(rec, true, end, int32_t(std::min<int64_t>(position / d, INT32_MAX)));
    if (fresh_from) *fresh_from = before;
  }
  if (rec.FirstMapPageNo() == -1 || position < 0) return;
  // After growth rec still has its old size, so the full list comes from the cache entry that
  // AppendPages stored.
  const TFileMapsPtr maps = GetMaps(rec);
  const auto& data = maps->data_pages;
  for (int64_t i = position / d; i <= end / d && i < int64_t(data.size()); ++i)
    pages.push_back(data[size_t(i)]);
}

}  // namespace storage
