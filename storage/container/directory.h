// The container's directory: every file and directory is one FileRec, kept
// in a chain of directory pages (page type 1) that starts at the Solo
// header's first directory page and is followed for exactly the header's
// directory page count.
//
// ItemsPerPage = (PageSize - 32) / 512; entry i lies in page
// i / ItemsPerPage of the chain at byte (i % ItemsPerPage) x 512. A page is
// read and written with ItemsPerPage x 512 data bytes, encrypted with the
// container's data key when the container is encrypted. Slots after the
// last entry are zero. An item number is the entry's index and never changes
// while the entry lives; a deleted slot goes to the next new entry.
//
// The whole directory is loaded and checked when the container opens: the
// chain stays inside the container and never repeats a page, the item count
// fits the pages, parents name entries and never form a cycle, and first
// map pages are ordinary pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/container/dir_array.h"
#include "storage/container/free_space.h"
#include "storage/container/page_file.h"

namespace storage {

// While the directory has more pages than this, new directory pages come
// from wholly free extents. One value for the process; the container-backed
// file system sets it from the database's file mode.
int32_t DirectoryExtentThreshold();
void SetDirectoryExtentThreshold(int32_t extents);

// The current time as stored in entries: local time through DOS date and
// time (2-second steps), as a UTC FILETIME.
uint64_t NowAsFileTime();

class TDIRManager {
 public:
  TDIRManager(TPageFileManager& page_file, TFreeSpaceManager& free_space);

  // Growing the directory raises errNoSpace (storage_error.h) when the
  // container cannot grow; nothing is changed then.
  void Load();
  void AddItem(const FileRec& rec);
  void WriteItem(int32_t item_no, const FileRec& rec);
  void ReadItem(int32_t item_no, FileRec& rec) const { array_.ReadItem(item_no, rec); }
  const FileRec& Item(int32_t item_no) const { return array_.Item(item_no); }

  int32_t FindItem(const std::string& path) const { return array_.FindItem(path, current_item_); }
  std::string GetItemPath(int32_t item_no) const { return array_.GetItemPath(item_no); }

  int32_t AddFile(const std::string& path, const std::string& password,
                  const std::string& question, const std::string& answer);
  bool CreateDirectory(const std::string& path);
  bool ForceDirectories(const std::string& path);
  bool DirectoryExists(const std::string& path);

  // -1 for a missing item, a directory, or an entry whose own password
  // header does not accept `password`; `key` is then the entry's data key
  // (empty without a header of its own).
  int32_t OpenItem(const std::string& path, const std::string& password, std::string& key);
  void CloseItem(int32_t item_no);
  int32_t GetOpenCount(int32_t item_no) const;
  bool CheckPassword(const std::string& path, const std::string& password) const;
  bool RenameItem(const std::string& old_path, const std::string& new_path);

  int32_t FindFirst(const std::string& path, int32_t attr, TSearchRec& sr);
  int32_t FindNext(TSearchRec& sr) { return array_.FindNext(sr); }
  void FindClose(TSearchRec& sr) { array_.FindClose(sr); }

  int32_t ItemCount() const { return array_.ItemCount(); }
  int32_t ItemsPerPage() const { return items_per_page_; }
  const std::vector<int32_t>& DirPages() const { return pages_; }
  const TDIRArray& Array() const { return array_; }
  // Past this many pages, new directory pages come from wholly free
  // extents. Kept per container; starts at DirectoryExtentThreshold().
  int32_t ExtentThreshold() const { return extent_threshold_; }
  void SetExtentThreshold(int32_t extents) { extent_threshold_ = extents; }

 private:
  struct Split {
    int32_t parent;
    std::string name;
  };
  Split SplitPath(const std::string& path) const;
  void CheckLoaded(const std::vector<FileRec>& items) const;
  // Writes the whole page that holds the entry from memory.
  void WritePageOf(int32_t item_no, bool keep_next, const char* save_message);
  void AddDirectoryPage();
  [[noreturn]] void Corrupted() const;

  TFreeSpaceManager& free_space_;
  std::vector<int32_t> pages_;
  int32_t items_per_page_;
  int32_t page_bytes_;
  TPageFileManager& page_file_;
  TDIRArray array_;
  std::vector<int32_t> open_counts_;
  std::string current_dir_ = "\\";
  int32_t current_item_ = -1;
  int32_t extent_threshold_ = DirectoryExtentThreshold();
};

}  // namespace storage
