/*
 * Keeps the navigation list, groups and the folder or album items in them, in two database tables
 * and mirrors it in Groups for display. Groups are numbered from 0 without gaps, and so are the
 * items inside each group; the other operations count on this. An insertion appends a row at the
 * end and moves it into place, a removal moves the row to the end and deletes it there, so both
 * rest on the two move methods. These write only the tables, and LoadList reads them into Groups.
 * CheckNumbering repairs numbers left broken, for example by a move that stopped halfway.
 */
#include "editor/navigation_list.h"

#include <algorithm>
#include <map>
#include <optional>

#include "editor/album_schema.h"
#include "platform/base/strings.h"

namespace editor {

namespace {

// The indexes that order the tables by position. They are switched off while positions are
// rewritten and put back afterwards.
constexpr const char* kGroupIndex = "SECTID";
constexpr const char* kItemIndex = "SECTITEM";

int IntOf(engine::TSoloTable& t, const char* field) { return t.FieldByName(field).AsInteger(); }

// Walks the whole table from its first row; where `value` answers a number
// for the current row, `field` is set to it and the row posted.
void Rewrite(engine::TSoloTable& t, const char* field,
             const std::function<std::optional<int>()>& value) {
  // No index on the changed field may be active here, or a posted row could jump ahead and be met
  // twice or be skipped. The function is called exactly once per row, in walking order, which
  // CheckNumbering uses to count rows.
  for (t.First(); !t.Eof(); t.Next()) {
    const std::optional<int> v = value();
    if (!v) continue;
    t.Edit();
    t.SetFieldValues(field, *v);
    t.Post();
  }
}

// The shift of a move from `from` to `to` for the rows between them.
std::optional<int> Shifted(int position, int from, int to) {
  // From 1 to 3, rows 2 and 3 become 1 and 2; from 3 to 1, rows 1 and 2 become 2 and 3. With equal
  // ends nothing matches and no row shifts.
  if (from < to && position > from && position <= to) return position - 1;
  if (from >= to && position >= to && position < from) return position + 1;
  return std::nullopt;
}

// After a pass over both tables, finished or failed: an unwritten change
// dropped, the index names back (and the indexes built again).
void RestoreListIndexes(TProgramDatabase& db, bool rebuild) {
  for (auto [t, index] :
       {std::pair{&db.MenuSectionsTable, kGroupIndex}, std::pair{&db.MenuItemsTable, kItemIndex}}) {
    CancelPending(*t);
    // Each table has its own try, so an index that cannot be set on the first does not keep the
    // second from getting its own.
    try {
      t->SetIndexName(index);
      if (rebuild) t->RebuildAllIndexes();
    } catch (...) {
    }
  }
}

}  // namespace

// Rebuilds Groups from the tables, relying on the indexes for the order. An error ends the reading
// quietly and leaves the groups read so far.
void TNavigationList::LoadList() {
  if (OnClearAll) OnClearAll();
  Groups.clear();
  engine::TSoloTable& s = db_.MenuSectionsTable;
  engine::TSoloTable& it = db_.MenuItemsTable;
  try {
    if (s.RecordCount() == 0) return;
    s.First();
    it.First();
    const bool has_items = it.RecordCount() > 0;
    for (; !s.Eof(); s.Next()) {
      Groups.emplace_back();
      TNavGroup& g = Groups.back();
      const base::Variant caption = s.FieldValues("CAPTION");
      g.Caption = caption.IsNull() ? "" : caption.AsString();
      try {
        // Bad colour text does not cost the group: each flag is set only after its colour has been
        // converted. The settings after the failing one are skipped, though, so a bad FCOLOR also
        // leaves BCOLOR and OPENED unread.
        const std::string fcolor = base::Trim(s.FieldByName("FCOLOR").AsString());
        if (!fcolor.empty()) {
          g.FontColor = ui::StringToColor(fcolor);
          g.HasFontColor = true;
        }
        const std::string bcolor = base::Trim(s.FieldByName("BCOLOR").AsString());
        if (!bcolor.empty()) {
          g.Color = ui::StringToColor(bcolor);
          g.HasColor = true;
        }
        g.Expanded = s.FieldByName("OPENED").AsString() == "T";
      } catch (...) {
      }
      if (!has_items) continue;
      const int group = IntOf(s, "SECTIONID");
      // A failed Locate leaves the table where it was, on a row of another
      // group, so the loop below adds nothing.
      it.Locate("SECTIONID;ITEMID", base::Variant::Array({group, 0}), data::loCaseInsensitive);
      // The index keeps a group's items side by side, so reading starts at item 0 and stops at the
      // first row of another group: for group 2 it takes (2,0) and (2,1) and ends at (3,0).
      while (!it.Eof() && IntOf(it, "SECTIONID") == group) {
        const base::Variant type = it.FieldValues("TYPE");
        const int kind = type.IsNull() ? 0 : type.AsInteger();
        g.Items.push_back({it.FieldByName("CAPTION").AsString(), kind == kItemFolder  ? 0
                                                                 : kind == kItemAlbum ? 1
                                                                                      : -1});
        try {
          it.Next();
        } catch (...) {
          // Only this group's items are cut short; the outer loop goes on with the next group.
          break;
        }
      }
    }
  } catch (...) {
  }
}

std::vector<bool> TNavigationList::ExpandedStates() const {
  std::vector<bool> out;
  for (const TNavGroup& g : Groups) out.push_back(g.Expanded);
  return out;
}

// Moves an item within its group in three passes: mark it, shift the rows between, give it its new
// place. With A B C D at 0 to 3, a move from 1 to 3 marks B, turns C into 1 and D into 2, then
// sets B to 3, which gives A C D B.
void TNavigationList::DatabaseMenuItemMove(int group, int from, int to) {
  engine::TSoloTable& t = db_.MenuItemsTable;
  const auto of_group = [&] { return IntOf(t, "SECTIONID") == group; };
  try {
    t.SetIndexName("");
    // The row is parked on a number of its own first; otherwise the shift would give a neighbour
    // the same number and the last pass could not tell the two apart.
    Rewrite(t, "ITEMID", [&]() -> std::optional<int> {
      if (of_group() && IntOf(t, "ITEMID") == from) return kMovingPosition;
      return std::nullopt;
    });
    Rewrite(t, "ITEMID", [&]() -> std::optional<int> {
      return of_group() ? Shifted(IntOf(t, "ITEMID"), from, to) : std::nullopt;
    });
    Rewrite(t, "ITEMID", [&]() -> std::optional<int> {
      if (of_group() && IntOf(t, "ITEMID") == kMovingPosition) return to;
      return std::nullopt;
    });
  } catch (...) {
    CancelPending(t);
  }
  // Runs after a failed move too, so the table does not stay without its index.
  try {
    t.SetIndexName(kItemIndex);
    t.RebuildAllIndexes();
  } catch (...) {
  }
}

// Does for groups what DatabaseMenuItemMove does for items, but SECTIONID stands in both tables,
// so each step is done for the group row and for its items. ITEMID is not touched, and the items
// keep their order.
void TNavigationList::DatabaseMenuGroupMove(int from, int to) {
  engine::TSoloTable& s = db_.MenuSectionsTable;
  engine::TSoloTable& it = db_.MenuItemsTable;
  const auto set_group = [](engine::TSoloTable& t, int value) {
    t.Edit();
    t.SetFieldValues("SECTIONID", value);
    t.Post();
  };
  const auto items_from = [&](int old_value, int new_value) {
    Rewrite(it, "SECTIONID", [&]() -> std::optional<int> {
      if (IntOf(it, "SECTIONID") == old_value) return new_value;
      return std::nullopt;
    });
  };
  try {
    s.SetIndexName("");
    it.SetIndexName("");
    // The group row is marked before its items. CheckNumbering depends on this order to find the
    // home of items left marked by a move that stopped.
    if (s.Locate("SECTIONID", from, data::loCaseInsensitive)) set_group(s, kMovingPosition);
    items_from(from, kMovingPosition);
    for (engine::TSoloTable* t : {&s, &it}) {
      Rewrite(*t, "SECTIONID", [&]() { return Shifted(IntOf(*t, "SECTIONID"), from, to); });
    }
    if (s.Locate("SECTIONID", kMovingPosition, data::loCaseInsensitive)) set_group(s, to);
    items_from(kMovingPosition, to);
  } catch (...) {
  }
  RestoreListIndexes(db_, false);
}

// Returns the new group's number, or -1 when the row could not be added. With three groups and
// position 1, the row is appended as 3 and moved to 1, which pushes the old 1 and 2 to 2 and 3.
int TNavigationList::InsertGroup(const std::string& caption, const std::string& bcolor,
                                 const std::string& fcolor, const std::string& desc, int position) {
  engine::TSoloTable& s = db_.MenuSectionsTable;
  int end = 0;
  try {
    // The row count is the next free number only because groups run from 0 without gaps.
    end = s.RecordCount();
    AppendRow(s, {{"SECTIONID", end},
                  {"CAPTION", caption},
                  {"BCOLOR", bcolor},
                  {"FCOLOR", fcolor},
                  {"DESC", desc}});
  } catch (...) {
    return -1;
  }
  if (position == end) return end;
  DatabaseMenuGroupMove(end, position);
  return position;
}

// Works like InsertGroup inside one group. The end comes from the group's highest ITEMID, since
// the table's row count covers the items of all groups.
int TNavigationList::InsertItem(int group, int type, const std::string& caption,
                                const std::string& loc, const std::string& desc, int position) {
  engine::TSoloTable& t = db_.MenuItemsTable;
  const int end = db_.DatabaseGetHighestItemID(group) + 1;
  try {
    AppendRow(t, {{"SECTIONID", group},
                  {"ITEMID", end},
                  {"TYPE", type},
                  {"CAPTION", caption},
                  {"LOC", loc},
                  {"DESC", desc}});
  } catch (...) {
    return -1;
  }
  if (position == end) return end;
  DatabaseMenuItemMove(group, end, position);
  return position;
}

// Moving the group to the end first lets the others close up: removing 1 of 0 to 3 turns 2 and 3
// into 1 and 2, and row 3 is deleted. Only the group row is deleted here, not its items.
void TNavigationList::RemoveGroup(int group) {
  engine::TSoloTable& s = db_.MenuSectionsTable;
  try {
    const int last = s.RecordCount() - 1;
    if (group < last) DatabaseMenuGroupMove(group, last);
    if (s.Locate("SECTIONID", last, 0)) s.Delete();
  } catch (...) {
  }
}

// The same move to the end and deletion, within one group, so the remaining items stay numbered
// without a gap.
void TNavigationList::RemoveItem(int group, int item) {
  engine::TSoloTable& t = db_.MenuItemsTable;
  try {
    const int last = db_.DatabaseGetHighestItemID(group);
    if (item < last) DatabaseMenuItemMove(group, item, last);
    if (t.Locate("SECTIONID;ITEMID", base::Variant::Array({group, last}), 0)) t.Delete();
  } catch (...) {
  }
}

// Works out the numbers the rows should have and writes only if one differs. Both tables are read
// into memory first, so the new numbers do not depend on rows already changed. Returns true when
// the rows were rewritten.
bool TNavigationList::CheckNumbering() {
  engine::TSoloTable& s = db_.MenuSectionsTable;
  engine::TSoloTable& it = db_.MenuItemsTable;
  bool renumbered = false;
  try {
    // Rows in record order, which stays put while their keys change.
    s.SetIndexName("");
    it.SetIndexName("");
    std::vector<int> groups;
    for (s.First(); !s.Eof(); s.Next()) groups.push_back(IntOf(s, "SECTIONID"));
    struct Item {
      int group, item;
    };
    std::vector<Item> items;
    for (it.First(); !it.Eof(); it.Next())
      items.push_back({IntOf(it, "SECTIONID"), IntOf(it, "ITEMID")});

    // New group numbers: ranks in (SECTIONID, record) order.
    std::vector<size_t> by_group(groups.size());
    // The sort orders row positions, not the rows themselves. Groups stored as 0, 3, 1 give the
    // order 0, 2, 1, so the rows are renumbered 0, 2, 1. The stable sort keeps doubled numbers in
    // record order.
    for (size_t i = 0; i < by_group.size(); ++i) by_group[i] = i;
    std::stable_sort(by_group.begin(), by_group.end(),
                     [&](size_t a, size_t b) { return groups[a] < groups[b]; });
    std::vector<int> new_group(groups.size());
    std::map<int, int> group_of;  // old SECTIONID -> new; the first row of a doubled one wins
    for (size_t rank = 0; rank < by_group.size(); ++rank) {
      new_group[by_group[rank]] = static_cast<int>(rank);
      group_of.emplace(groups[by_group[rank]], static_cast<int>(rank));
    }
    // Items whose group has no row belong to the group a stopped move had
    // marked (it marks the group row before its items), else to the last.
    const auto marked = group_of.find(kMovingPosition);
    // Without any group this is -1, which is not written because the rewrite below requires at
    // least one group.
    const int homeless =
        marked != group_of.end() ? marked->second : static_cast<int>(groups.size()) - 1;
    std::vector<int> item_group(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const auto g = group_of.find(items[i].group);
      item_group[i] = g != group_of.end() ? g->second : homeless;
    }
    std::vector<size_t> by_item(items.size());
    for (size_t i = 0; i < by_item.size(); ++i) by_item[i] = i;
    // Sorted by the new group and then the old ITEMID; equal pairs stay in record order.
    std::stable_sort(by_item.begin(), by_item.end(), [&](size_t a, size_t b) {
      return std::pair(item_group[a], items[a].item) < std::pair(item_group[b], items[b].item);
    });
    std::vector<int> new_item(items.size());
    // The count starts again at 0 with each group, so items numbered 0, 2, 2 in one group become
    // 0, 1, 2.
    for (size_t k = 0, run = 0; k < by_item.size(); ++k) {
      if (k > 0 && item_group[by_item[k]] != item_group[by_item[k - 1]]) run = 0;
      new_item[by_item[k]] = static_cast<int>(run++);
    }

    bool broken = false;
    for (size_t i = 0; i < groups.size(); ++i) broken |= groups[i] != new_group[i];
    for (size_t i = 0; i < items.size(); ++i)
      broken |= items[i].group != item_group[i] || items[i].item != new_item[i];
    if (broken && !groups.empty()) {
      size_t row = 0;
      Rewrite(s, "SECTIONID", [&]() -> std::optional<int> { return new_group[row++]; });
      row = 0;
      // Walked by hand because two fields change in one post. The row counter moves with the table
      // and matches the order in which items was filled.
      for (it.First(); !it.Eof(); it.Next(), ++row) {
        it.Edit();
        it.SetFieldValues("SECTIONID", item_group[row]);
        it.SetFieldValues("ITEMID", new_item[row]);
        it.Post();
      }
      renumbered = true;
    }
  } catch (...) {
  }
  RestoreListIndexes(db_, renumbered);
  return renumbered;
}

// Only remembers the selection. While the host is busy the change is ignored, so the stored
// position still belongs to the item being loaded.
void TNavigationList::Section_LChange(TNavigationHost& host, int section, int item) {
  if (host.Busy()) return;
  CurrentGroupIndex = section;
  CurrentItemIndex = item;
}

void TNavigationList::Section_LSubItemClick(TNavigationHost& host, int section, int item) {
  if (host.Busy()) return;
  CurrentGroupIndex = section;
  CurrentItemIndex = item;
  // Set before messages are processed: a second click arriving in ProcessMessages then meets the
  // Busy test above and is turned away.
  host.SetBusy(true);
  host.ClearAll();
  host.ProcessMessages();
  try {
    engine::TSoloTable& it = db_.MenuItemsTable;
    if (it.Locate("SECTIONID;ITEMID", base::Variant::Array({section, item}), 0)) {
      const int type = IntOf(it, "TYPE");
      const std::string loc = it.FieldByName("LOC").AsString();
      if (type == kItemFolder) {
        host.EnableDetachEntries(false, true);
        ShowingAlbum = false;
        host.LoadPictureRecords(loc);
      } else if (type == kItemAlbum) {
        host.EnableDetachEntries(true, false);
        ShowingAlbum = true;
        // Records are read only from an album that did open.
        if (host.AlbumOpen(loc)) host.LoadAlbumRecords(loc);
      }
      if (host.PictureCount() > 0) host.ShowThumbs(0);
    }
  } catch (...) {
  }
  // Errors from the lookup and the loading are swallowed above, so the host is released after them
  // as well.
  host.SetBusy(false);
}

// Selects the item and clears the display without loading anything. Returns the item's TYPE, or 0
// when its row is missing or cannot be read.
int TNavigationList::Section_LSubItemRClick(TNavigationHost& host, int section, int item) {
  CurrentGroupIndex = section;
  CurrentItemIndex = item;
  host.ClearAll();
  try {
    engine::TSoloTable& it = db_.MenuItemsTable;
    if (it.Locate("SECTIONID;ITEMID", base::Variant::Array({section, item}), 0))
      return IntOf(it, "TYPE");
  } catch (...) {
  }
  return 0;
}

// Each true entry counts as one selected thumbnail: true, false, true gives 2, and an empty list
// gives 0.
int ThumbsSelectedCount(const std::vector<bool>& frames_visible) {
  return static_cast<int>(std::count(frames_visible.begin(), frames_visible.end(), true));
}

}  // namespace editor
