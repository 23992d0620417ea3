// File page maps: the list of a file's data pages, in file order, kept in a
// chain of map pages (page type 5) that starts at the entry's
// FirstMapPageNo.
//
// A map page's data holds EntriesPerMapPage = (PageSize - 32) / 4 LE Int32
// page numbers; map page k lists data pages k x EntriesPerMapPage onward.
// Entries past the file's last data page are zero. Map pages are plain,
// checksum type 0, written with the whole data area; the chain ends with -1.
// File bytes n x D .. (n + 1) x D - 1 (D = PageSize - 32) lie in data page n.
//
// Write order keeps a crash from cross-linking files: new data pages are
// written before the map names them, and pages are freed only after the
// entry and the map stopped naming them; a crash leaks pages at worst.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "storage/container/file_rec.h"
#include "storage/container/free_space.h"
#include "storage/container/page_file.h"

namespace storage {

// The two lists of one file. Callers may hold them across calls: the cache
// shares ownership.
struct TFileMaps {
  TIntegerArray map_pages;
  TIntegerArray data_pages;
};
using TFileMapsPtr = std::shared_ptr<const TFileMaps>;

class TUserFilePageMapManager {
 public:
  TUserFilePageMapManager(TPageFileManager& page_file, TFreeSpaceManager& free_space);

  // Pages that no map may name besides page 0 and the free-space maps (the
  // directory pages); set by the owner.
  void SetReservedPageTest(std::function<bool(int32_t)> test) { reserved_ = std::move(test); }

  int32_t DataPageCount(int64_t size) const;
  int32_t MapPageCount(int32_t data_pages) const;
  int32_t EntriesPerMapPage() const { return entries_per_map_page_; }

  // Growing raises errNoSpace (storage_error.h) when the container cannot
  // grow and errPageDataWrite when a new page cannot be written; a failed
  // growth gives back the pages it took and leaves rec as it was.
  TFileMapsPtr GetMaps(const FileRec& rec);
  // Appends count pages. Pages with a file index at or beyond zero_from are
  // left unwritten: the caller writes them whole at once.
  void AppendPages(FileRec& rec, int32_t count, bool zero_fill, int32_t zero_from = INT32_MAX);
  // The entry must stop naming the pages before they are freed: `commit`,
  // when given, stores rec (with its new FirstMapPageNo) before the map is
  // shortened and the pages are freed.
  using TCommitEntry = std::function<void(const FileRec&)>;
  void DeletePagesFromEOF(FileRec& rec, int32_t count, const TCommitEntry& commit = nullptr);
  void WriteMaps(int32_t first_map, int32_t map_count, const TIntegerArray& data_pages,
                 const TIntegerArray& map_pages);
  // Grows or cuts the page list for new_size; a cut stores the entry through
  // `commit` first.
  void SetFileSize(FileRec& rec, bool zero_fill, int64_t new_size, int32_t zero_from = INT32_MAX,
                   const TCommitEntry& commit = nullptr);
  // The data pages holding [position, position + count), growing the file
  // to the end of the range when asked. `fresh_from` receives the file index
  // of the first page appended by this call (INT32_MAX when none).
  void GetPageRange(FileRec& rec, bool grow, TIntegerArray& pages, int64_t position,
                    int64_t count, int32_t* fresh_from = nullptr);

  // Drops a file's cached lists.
  void Forget(int32_t first_map_page) { cache_.erase(first_map_page); }

 private:
  bool ValidPage(int32_t page_no) const;
  void ZeroFill(const TIntegerArray& pages);
  void WritePageWhole(TPageBuffer& page, int32_t page_no);

  TPageFileManager& page_file_;
  TFreeSpaceManager& free_space_;
  std::map<int32_t, std::shared_ptr<TFileMaps>> cache_;
  int32_t entries_per_map_page_;
  std::function<bool(int32_t)> reserved_;
};

}  // namespace storage
