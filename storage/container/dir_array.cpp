/*
 * Keeps a container's directory as a flat array in which an entry's position is its item number
 * and its parent is another item number, with -1 for the root. Two sorted lists of item numbers,
 * one by name and one by parent, cover the live entries; deleted ones keep their place in the
 * array but are in neither list. Paths are resolved one component at a time through the name list,
 * while folder listings and searches read the parent list. A search stores its matches in a slot
 * at the start, and later calls step through them by handle until the slot is released.
 */
#include "storage/container/dir_array.h"

#include <algorithm>
#include <climits>

#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "storage/collation.h"

namespace storage {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A directory search folds ASCII case and takes "*.*" for every name.
constexpr base::TMaskRules kSearchMask{.ignore_case = true, .star_dot_star_matches_all = true};

}  // namespace

// ---- indexes ----

bool TDIRArray::NameLess(int32_t a, int32_t b) const {
  // Name, then parent, then item number: the last tie-break makes the order total, so a binary
  // search for an item lands exactly on it even among equal names. FindChild relies on parent
  // coming second.
  const int32_t c = CollateCompareText(items_[size_t(a)].NameZ(), items_[size_t(b)].NameZ());
  if (c != 0) return c < 0;
  const int32_t pa = items_[size_t(a)].Parent(), pb = items_[size_t(b)].Parent();
  return pa != pb ? pa < pb : a < b;
}

bool TDIRArray::ParentLess(int32_t a, int32_t b) const {
  const int32_t pa = items_[size_t(a)].Parent(), pb = items_[size_t(b)].Parent();
  return pa != pb ? pa < pb : a < b;
}

void TDIRArray::Index(int32_t item_no) {
  auto by_name = [this](int32_t a, int32_t b) { return NameLess(a, b); };
  auto by_parent = [this](int32_t a, int32_t b) { return ParentLess(a, b); };
  // The comparators read items_[item_no], so the record must already be stored with its name
  // terminated.
  name_index_.insert(std::lower_bound(name_index_.begin(), name_index_.end(), item_no, by_name),
                     item_no);
  parent_index_.insert(
      std::lower_bound(parent_index_.begin(), parent_index_.end(), item_no, by_parent), item_no);
}

// Must run while items_ still holds the name and parent the item was indexed under; with a changed
// record the binary search would look in the wrong place.
void TDIRArray::Unindex(int32_t item_no) {
  auto by_name = [this](int32_t a, int32_t b) { return NameLess(a, b); };
  auto by_parent = [this](int32_t a, int32_t b) { return ParentLess(a, b); };
  const FileRec& rec = items_[size_t(item_no)];
  auto n = std::lower_bound(name_index_.begin(), name_index_.end(), item_no, by_name);
  if (n == name_index_.end() || *n != item_no) {
    base::Fail("TDIRArray.UpdateItem - old name position not found. Position = " +
               std::to_string(item_no) + ", ItemCount = " + std::to_string(ItemCount()) +
               ", FileName = " + base::AnsiQuotedStr(rec.Name()));
  }
  auto p = std::lower_bound(parent_index_.begin(), parent_index_.end(), item_no, by_parent);
  if (p == parent_index_.end() || *p != item_no)
    base::Fail("TDIRArray.UpdateItem - old parentID position not found. Position = " +
               std::to_string(item_no) + ", ItemCount = " + std::to_string(ItemCount()) +
               ", ParentID = " + std::to_string(rec.Parent()));
  // Both positions are found before either is erased, so the two lists change together.
  name_index_.erase(n);
  parent_index_.erase(p);
}

void TDIRArray::Clear() {
  items_.clear();
  name_index_.clear();
  parent_index_.clear();
  searches_.clear();
}

void TDIRArray::AddItem(const FileRec& rec) {
  items_.push_back(rec);
  items_.back().TerminateName();
  // A deleted record still takes a place, which keeps later item numbers equal to their positions.
  if (!rec.Deleted()) Index(ItemCount() - 1);
}

void TDIRArray::RemoveLast() {
  if (items_.empty()) return;
  if (!items_.back().Deleted()) Unindex(ItemCount() - 1);
  items_.pop_back();
}

const FileRec& TDIRArray::Item(int32_t item_no) const {
  if (item_no < 0 || item_no >= ItemCount())
    base::Fail("TDIRArray.ReadItem - invalid itemNo = " + std::to_string(item_no));
  return items_[size_t(item_no)];
}

void TDIRArray::ReadItem(int32_t item_no, FileRec& rec) const { rec = Item(item_no); }

void TDIRArray::UpdateItem(const FileRec& rec, int32_t item_no) {
  if (item_no < 0 || item_no >= ItemCount())
    base::Fail("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(item_no));
  // Old state and new state are tested separately, so this also handles deleting a live entry and
  // reviving a deleted one.
  if (!items_[size_t(item_no)].Deleted()) Unindex(item_no);
  items_[size_t(item_no)] = rec;
  items_[size_t(item_no)].TerminateName();
  if (!rec.Deleted()) Index(item_no);
}

// -2 when no live entry has the name, -3 when none of them has the parent.
int32_t TDIRArray::FindChild(const std::string& name, int32_t parent) const {
  // A longer name is matched by its first kMaxItemNameLength bytes alone.
  const std::string key = name.substr(0, kMaxItemNameLength);
  const auto compare = [&](int32_t item, int32_t key_parent) {
    const int32_t c = CollateCompareText(items_[size_t(item)].NameZ(), key.c_str());
    if (c != 0) return c;
    const int32_t p = items_[size_t(item)].Parent();
    return p < key_parent ? -1 : p > key_parent ? 1 : 0;
  };
  const auto at = [&](int32_t key_parent) {
    return std::lower_bound(name_index_.begin(), name_index_.end(), key_parent,
                            [&](int32_t item, int32_t kp) { return compare(item, kp) < 0; });
  };
  // INT_MIN sorts before any real parent, so this finds the first entry of that name in whatever
  // folder. With "a" under parents 2 and 5, a lookup under 3 finds the name here, then lands on
  // parent 5 below and answers -3.
  auto first = at(INT_MIN);
  if (first == name_index_.end() ||
      CollateCompareText(items_[size_t(*first)].NameZ(), key.c_str()) != 0)
    return -2;
  auto exact = at(parent);
  if (exact != name_index_.end() && compare(*exact, parent) == 0) return *exact;
  return -3;
}

int32_t TDIRArray::FindItem(const std::string& path, int32_t current) const {
  if (path == "\\" || path == "/") return -1;
  if (path.empty() || current < -1 || current >= ItemCount()) return -2;
  size_t pos = 0;
  if (IsSeparator(path[0])) {
    current = -1;
    pos = 1;
  }
  // The bound includes path.size() so that a trailing separator gives one more, empty component,
  // which answers -2 just as a doubled separator does.
  while (pos <= path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string component = path.substr(pos, end - pos);
    if (component.empty()) return -2;
    if (component == "..") {
      // The root has no parent, so ".." there answers -3; from a top-level entry it leads to -1,
      // the root.
      if (current < 0 || current >= ItemCount()) return -3;
      current = items_[size_t(current)].Parent();
    } else {
      current = FindChild(component, current);
      if (current < 0) return current;
    }
    if (end == path.size()) break;
    pos = end + 1;
  }
  return current;
}

std::string TDIRArray::GetItemPath(int32_t item_no) const {
  if (item_no < 0 || item_no >= ItemCount()) return "\\";
  std::vector<std::string> names;
  // Walks from the item up to the root; the step limit ends the walk if damaged parent numbers
  // form a loop.
  for (int32_t i = item_no, steps = 0; i >= 0 && i < ItemCount() && steps <= ItemCount(); ++steps) {
    names.push_back(items_[size_t(i)].Name());
    i = items_[size_t(i)].Parent();
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += "\\" + *it;
  return path;
}

std::vector<int32_t> TDIRArray::Children(int32_t parent) const {
  // Entries of one parent are adjacent and in ascending item number, so the result is too.
  auto it = std::lower_bound(parent_index_.begin(), parent_index_.end(), parent,
                             [&](int32_t item, int32_t p) { return items_[size_t(item)].Parent() < p; });
  std::vector<int32_t> children;
  for (; it != parent_index_.end() && items_[size_t(*it)].Parent() == parent; ++it)
    children.push_back(*it);
  return children;
}

void TDIRArray::Fill(TSearchRec& sr, int32_t item_no) const {
  const FileRec& rec = items_[size_t(item_no)];
  sr.Time = int32_t(base::DateTimeToFileDate(base::FileTimeToDateTime(rec.Written())));
  // Keeps the low 32 bits only: a file of 5 GiB is reported as 1 GiB.
  sr.Size = rec.Size() & 0xFFFFFFFF;
  sr.Attr = rec.Attributes();
  sr.Name = rec.Name();
  sr.Created = rec.Created();
  sr.Accessed = rec.Accessed();
  sr.Written = rec.Written();
}

int32_t TDIRArray::FindFirst(const std::string& path, int32_t attr, int32_t current,
                             TSearchRec& sr) {
  size_t slot = 0;
  while (slot < searches_.size() && searches_[slot]) ++slot;
  if (slot == searches_.size()) searches_.emplace_back();
  // The slot is taken before the path is resolved, so it stays occupied until FindClose even when
  // this call answers -2 or -5.
  searches_[slot] = Search{};
  sr.FindHandle = int32_t(slot);
  // Of the bits 2, 4, 8 and 16, those not asked for exclude an entry: attr 16 gives 14, attr 0
  // gives 30. Other bits, such as 1 and 32, never exclude.
  sr.ExcludeAttr = ~attr & 30;
  std::string p = path;
  if (!p.empty() && IsSeparator(p.back())) p.pop_back();
  const size_t cut = p.find_last_of("/\\");
  int32_t dir = current;
  std::string mask = p;
  if (cut != std::string::npos) {
    mask = p.substr(cut + 1);
    // A separator at position 0 means the root itself: "\*.jpg" searches -1, while "\docs\*.jpg"
    // first resolves "\docs".
    dir = cut == 0 ? -1 : FindItem(p.substr(0, cut), current);
  }
  if (dir < -1) return -2;
  Search& search = *searches_[slot];
  for (int32_t child : Children(dir)) {
    const FileRec& rec = items_[size_t(child)];
    if ((rec.Attributes() & sr.ExcludeAttr) == 0 &&
        base::MatchesMask(rec.Name(), mask, kSearchMask))
      search.matches.push_back(child);
  }
  if (search.matches.empty()) return -5;
  Fill(sr, search.matches[0]);
  return 0;
}

int32_t TDIRArray::FindNext(TSearchRec& sr) {
  if (sr.FindHandle < 0 || size_t(sr.FindHandle) >= searches_.size()) return -5;
  auto& search = searches_[size_t(sr.FindHandle)];
  if (!search) return -4;
  // FindFirst has already delivered the match at the cursor, so it advances before reading.
  if (++search->cursor >= search->matches.size()) return -5;
  const int32_t item = search->matches[search->cursor];
  // The matches date from FindFirst; the array may have shrunk since.
  if (item >= ItemCount()) return -5;
  Fill(sr, item);
  return 0;
}

// Empties the slot without shortening the list, so other open handles keep their numbers and
// FindFirst can reuse this one.
void TDIRArray::FindClose(TSearchRec& sr) {
  if (sr.FindHandle >= 0 && size_t(sr.FindHandle) < searches_.size())
    searches_[size_t(sr.FindHandle)].reset();
}

}  // namespace storage
