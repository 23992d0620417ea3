// The entry of one picture in the picture lists of the editor and the
// player, and the three sort comparators both programs sort them with.
//
// Sort key of an entry: its category padded with blanks to exactly 20
// bytes, then the caption, the file name or the day of PicDate as
// "yyyymmdd". Keys compare in the collation order with letter case ignored,
// so an empty category (all blanks) sorts before every category that
// begins with a letter or a digit, and categories that differ only in case
// sort as one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/datetime.h"

namespace editor {

struct AList {
  // Bytes the short text fields keep; longer text is cut on assignment
  // (AssignShort), on a character boundary.
  static constexpr size_t kCaptionSize = 100;
  static constexpr size_t kCategorySize = 20;
  static constexpr size_t kFileSizeSize = 20;

  std::string FileName;  // album: FILENAME; folder: the full path
  std::string Caption;
  std::string Category;  // empty for an album picture without category
  int32_t PagePos = 0;   // 1-based place on its tab (editor only)
  int32_t TabIndex = 0;  // 0-based tab (editor only)
  std::string FileSize;
  base::TDateTime PicDate = 0;
  base::TDateTime PicDate2 = 0;  // folder: the last-write time the cache compares
  bool HasNotes = false;

  void SetCaption(const std::string& text);
  void SetCategory(const std::string& text);
  void SetFileSize(const std::string& text);
};

enum class TPictureSort { ByCaption = 0, ByFileName = 1, ByDate = 2 };

std::string PictureSortKey(const AList& entry, TPictureSort order);
// Negative when item1 comes first.
int SortPicturesByCaption(const AList& item1, const AList& item2);
int SortPicturesByFileName(const AList& item1, const AList& item2);
int SortPicturesByDate(const AList& item1, const AList& item2);

// Sorts ascending by the order's key; entries with equal keys come in no
// defined order. Any other sort_order (as the settings hold it) leaves the
// list as it is.
void SortPictureList(std::vector<AList>& list, int sort_order);

}  // namespace editor
