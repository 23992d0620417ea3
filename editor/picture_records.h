// The picture list of the item shown in the main window and its category
// tabs: loading from an album (slot 1's PICTURES) or from an attached
// folder and its direct sub-folders, sorting, and spreading the entries
// over tabs of DisplayCountWidth x DisplayCountHeight places.
//
// Categories and tab captions (every caption trimmed):
//
//   pictures                    category     first tab   further tabs
//   album, category C           C            C           C..
//   album Family.alb, none      (empty)      Family.     Family...
//   folder Holiday, own files   "Holiday."   Holiday.    Holiday...
//   sub-folder Beach            "Beach "     Beach       Beach..
//
// A caption is for display only. Each tab keeps its category beside its
// caption (TabCategories): an album's as stored, empty for pictures without
// one; a folder's sub-folder name, empty for the folder's own pictures. A
// category holding dots can therefore never be misread from its caption.
// A folder picture's dates are both its last-write time: Linux
// has no creation time that can be set.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/shared/picture_list.h"
#include "engine/dataset/solo_table.h"
#include "platform/data/dataset.h"

namespace editor {

class TPictureRecords {
 public:
  std::vector<AList> PictureList;
  std::vector<std::string> Tabs;  // the tab captions, in page order
  std::vector<std::string> TabCategories;  // the category of each tab
  int ActivePageIndex = -1;
  // Bookmarks of the PICTURES rows read by LoadAlbumRecords, by RowKey: the
  // thumbnail drawing goes straight to a picture's row, where a search by
  // category and file name (which no index starts with) would walk the
  // table. A row may have changed since; its user checks it.
  std::unordered_map<std::string, data::TBookmark> RowPlaces;
  // Category trimmed and both in lower case: the key the rows are found by.
  static std::string RowKey(const std::string& file_name, const std::string& category);

  // Settings (section THUMBS of the settings file).
  int ThumbSortOrder = 0;  // 0 caption, 1 file name, 2 date, other: as loaded
  int DisplayCountWidth = 4;
  int DisplayCountHeight = 3;

  // The third status-bar panel, and a chance to paint it.
  std::function<void(const std::string& text)> OnStatusText;
  std::function<void()> OnProcessMessages;

  // The list and the tabs emptied (the thumbnail pages' ClearAll).
  void Clear();
  // From an open PICTURES table; a record that cannot be read is dropped.
  void LoadAlbumRecords(engine::TSoloTable& pictures, const std::string& source);
  // thumbs: the open thumbnail cache for captions, or nil.
  void LoadPictureRecords(const std::string& folder, engine::TSoloTable* thumbs);
  void LoadPictureRecordsSearchSub(const std::string& dir, const std::string& category,
                                   engine::TSoloTable* thumbs);
  void LoadRecordTabs(const std::string& source);
  void CreateNewTab(const std::string& caption, const std::string& category = "");
  // The category of a tab; empty for a tab that does not exist.
  std::string TabCategory(int tab) const;
  // After deletions: each run of entries on one tab numbered 1, 2, 3, ...
  void PictureListResetRecords();
  // Index of the picture at a place of the active tab; -1 when none.
  int RecordIDToPictureListID(int place) const;
  // Pictures on the active tab minus one; -1 for an empty list.
  int GetPicturesCurrentPage() const;

 private:
  void Status(const std::string& text);
  // The category a tab of pictures of this category keeps.
  std::string StoredCategory(const std::string& category) const;

  // The category the folder loaded last gives its own pictures; empty
  // after an album was loaded.
  std::string own_category_;
};

// The caption of a picture without one: its file name without folder, every
// occurrence of its extension removed (letter case ignored), cut to 100
// bytes and trimmed. "a.JPG" gives "a".
std::string DefaultCaption(const std::string& file_name);

}  // namespace editor
