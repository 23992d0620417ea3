// The navigation list's model: groups (MSECTION rows) holding items (MITEM
// rows), rebuilt from the program database after every change, the moves
// that keep the numbering contiguous, and the selection state.
//
// Invariants: the groups' SECTIONIDs are exactly 0..m-1 and the items of
// each group have ITEMIDs exactly 0..n-1; list section k shows the group
// whose SECTIONID is k, its k-th item the item whose ITEMID is k; every
// item's SECTIONID names a group. 99999999 marks the row being moved and
// is never a resting value. A run stopped inside a move can leave that
// mark or gaps behind; CheckNumbering finds and mends them at start-up.
//
// Moves run the table in record order (IndexName ''), where changing a
// key does not move the row within the walk, and every step of a move runs
// inside a guard: a failed move restores the index names and leaves the
// rows as far as it got.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/program_database.h"
#include "platform/ui/color.h"

namespace editor {

struct TNavItem {
  std::string Caption;
  int ImageIndex = -1;  // 0 folder, 1 album, -1 none
};

struct TNavGroup {
  std::string Caption;
  bool HasFontColor = false;  // else the default text colour
  ui::Color FontColor = ui::clWindowText;
  bool HasColor = false;  // else the list's own colour
  ui::Color Color = ui::clWindow;
  bool Expanded = false;
  std::vector<TNavItem> Items;
};

// What an item click needs of the main window.
class TNavigationHost {
 public:
  virtual ~TNavigationHost() = default;
  virtual bool Busy() = 0;  // the hourglass shows
  virtual void SetBusy(bool busy) = 0;
  virtual void ClearAll() = 0;
  virtual void ProcessMessages() = 0;
  virtual void EnableDetachEntries(bool album, bool folder) = 0;
  virtual bool AlbumOpen(const std::string& file_name) = 0;
  virtual void LoadPictureRecords(const std::string& folder) = 0;
  virtual void LoadAlbumRecords(const std::string& album) = 0;
  virtual int PictureCount() = 0;
  virtual void ShowThumbs(int page) = 0;
};

class TNavigationList {
 public:
  explicit TNavigationList(TProgramDatabase& db) : db_(db) {}

  std::vector<TNavGroup> Groups;
  int CurrentGroupIndex = 0;
  int CurrentItemIndex = 0;
  bool ShowingAlbum = false;
  // Empties the thumbnail pages before a rebuild.
  std::function<void()> OnClearAll;

  void LoadList();
  std::vector<bool> ExpandedStates() const;

  void DatabaseMenuItemMove(int group, int from_item, int to_item);
  void DatabaseMenuGroupMove(int from_group, int to_group);

  // Appended at the end of its sequence, then moved to `position` when that
  // differs; answers the final position (-1 when it could not be written).
  int InsertGroup(const std::string& caption, const std::string& bcolor, const std::string& fcolor,
                  const std::string& desc, int position);
  int InsertItem(int group, int type, const std::string& caption, const std::string& loc,
                 const std::string& desc, int position);
  // Moved to the end of its sequence first, then deleted there.
  void RemoveGroup(int group);
  void RemoveItem(int group, int item);

  // Renumbers groups and items contiguously in their current order when the
  // invariants are broken; answers whether anything was renumbered.
  bool CheckNumbering();

  // The list's events.
  void Section_LChange(TNavigationHost& host, int section, int item);
  void Section_LSubItemClick(TNavigationHost& host, int section, int item);
  // A right click selects without loading (the pages are emptied) and
  // answers the item's TYPE, 0 when it has no row, for the pop-up menu.
  int Section_LSubItemRClick(TNavigationHost& host, int section, int item);
  void Section_LSectionRClick(int section) { CurrentGroupIndex = section; }

 private:
  TProgramDatabase& db_;
};

// Visible selection frames among the cells of the picture panel.
int ThumbsSelectedCount(const std::vector<bool>& frames_visible);

}  // namespace editor
