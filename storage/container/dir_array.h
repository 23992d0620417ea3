// The directory entries in memory with two sorted indexes: by name
// (CollateCompareText, case-insensitive; equal names ordered by parent) and
// by parent item number. Only live (not deleted) entries are indexed.
//
// Lookups answer an item number, -1 for the root, -2 when a name or a
// directory does not exist, -3 when the name exists elsewhere only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/container/file_rec.h"

namespace storage {

// The search record of FindFirst / FindNext: the entry found, and the
// search it belongs to (FindHandle) with the attributes it leaves out.
struct TSearchRec {
  int32_t Time = 0;  // written time, local DOS date (high word) and time
  int64_t Size = 0;
  int32_t Attr = 0;
  std::string Name;
  int32_t ExcludeAttr = 0;
  int32_t FindHandle = -1;  // the search slot
  uint64_t Created = 0, Accessed = 0, Written = 0;
};

class TDIRArray {
 public:
  int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
  int32_t IndexedCount() const { return static_cast<int32_t>(name_index_.size()); }

  void Clear();
  void AddItem(const FileRec& rec);
  // Drops the last entry (undoes an AddItem whose page could not be written).
  void RemoveLast();
  void ReadItem(int32_t item_no, FileRec& rec) const;
  const FileRec& Item(int32_t item_no) const;
  void UpdateItem(const FileRec& rec, int32_t item_no);
  int32_t FindItem(const std::string& path, int32_t current_item) const;
  // "\" + name for each level from the root; "\" for the root or a number
  // out of range.
  std::string GetItemPath(int32_t item_no) const;

  // The last component of `path` is a mask: '*' and '?', ASCII case folded,
  // "*.*" for every name (base::MatchesMask with star_dot_star_matches_all).
  int32_t FindFirst(const std::string& path, int32_t attr, int32_t current_item, TSearchRec& sr);
  int32_t FindNext(TSearchRec& sr);
  void FindClose(TSearchRec& sr);

  // The live entries whose parent is `parent`, in parent-index order.
  std::vector<int32_t> Children(int32_t parent) const;

 private:
  struct Search {
    std::vector<int32_t> matches;
    size_t cursor = 0;
  };
  bool NameLess(int32_t a, int32_t b) const;
  bool ParentLess(int32_t a, int32_t b) const;
  void Index(int32_t item_no);
  void Unindex(int32_t item_no);
  int32_t FindChild(const std::string& name, int32_t parent) const;
  void Fill(TSearchRec& sr, int32_t item_no) const;

  std::vector<FileRec> items_;
  std::vector<int32_t> name_index_;
  std::vector<int32_t> parent_index_;
  std::vector<std::optional<Search>> searches_;
};

}  // namespace storage
