/*
 * Keeps the directory in memory as a flat list of entries and writes each change back as one whole
 * directory page. Load follows the page chain and fills the list; after that, lookups are answered
 * by array_, while AddItem and WriteItem change the list first and then write the page that holds
 * the entry. The path-based methods that change entries go through those two. pages_, array_ and
 * open_counts_ belong together: item i lies in page i / items_per_page_ of pages_ and its open
 * count is open_counts_[i], so they must grow and shrink in step.
 */
#include "storage/container/directory.h"

#include <set>

#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "storage/crypto/password_header.h"

namespace storage {

namespace {

// Each TDIRManager copies this value when it is built, so a later change reaches only managers
// built afterwards.
int32_t g_directory_extent_threshold = 8;

bool IsRootPath(const std::string& path) { return path == "\\" || path == "/"; }

}  // namespace

int32_t DirectoryExtentThreshold() { return g_directory_extent_threshold; }
void SetDirectoryExtentThreshold(int32_t extents) { g_directory_extent_threshold = extents; }

uint64_t NowAsFileTime() {
  return base::DateTimeToFileTime(base::FileDateToDateTime(base::DateTimeToFileDate(base::Now())));
}

// page_bytes_ is computed from items_per_page_, which therefore has to stay declared before it in
// the class. With 4064 data bytes a page holds 7 entries and page_bytes_ is 3584. free_space must
// be loaded already, since Load asks it which pages are map pages.
TDIRManager::TDIRManager(TPageFileManager& page_file, TFreeSpaceManager& free_space)
    : free_space_(free_space),
      items_per_page_(page_file.PageDataSize() / kFileRecSize),
      page_bytes_(items_per_page_ * kFileRecSize),
      page_file_(page_file) {
  Load();
}

void TDIRManager::Corrupted() const {
  base::Fail("File " + page_file_.FileName() + " has corrupted header.");
}

void TDIRManager::Load() {
  const TSoloHeader& h = page_file_.Header();
  const int32_t page_count = h.DirPageCount();
  const int32_t item_count = h.DirItemCount();
  // Multiplied in 64 bits so that the product cannot overflow. Without this check the copy loop
  // below could read past the end of data.
  if (int64_t(item_count) > int64_t(page_count) * items_per_page_) Corrupted();
  pages_.clear();
  std::vector<uint8_t> data;
  data.reserve(size_t(page_count) * size_t(page_bytes_));
  std::set<int32_t> seen;
  int32_t page_no = h.FirstDirPage();
  for (int32_t k = 0; k < page_count; ++k) {
    TPageBuffer page;
    page.Data.resize(size_t(page_bytes_));
    // The set insert comes last, so a number counts as seen only when it is otherwise valid. A
    // page met twice ends the load instead of adding its entries again.
    const bool in_range = page_no >= 1 && page_no < h.TotalPageCount() &&
                          !free_space_.IsMapPage(page_no) && seen.insert(page_no).second;
    const std::string failure = "TDIRManager.Load - can not load page, pageNo = " + std::to_string(page_no);
    if (!in_range) base::Fail(failure);
    StructurePage(failure, [&] { page_file_.ReadPage(page, page_no, page_bytes_); });
    pages_.push_back(page_no);
    data.insert(data.end(), page.Data.begin(), page.Data.begin() + page_bytes_);
    page_no = page.NextPage;
  }
  std::vector<FileRec> items(static_cast<size_t>(item_count));
  for (int32_t i = 0; i < item_count; ++i) {
    std::copy_n(data.begin() + std::ptrdiff_t(i) * kFileRecSize, kFileRecSize, items[size_t(i)].bytes.begin());
    items[size_t(i)].TerminateName();
  }
  // Runs on the local list before array_ is cleared, so entries that fail the check never reach
  // the indexes.
  CheckLoaded(items);
  array_.Clear();
  for (const FileRec& rec : items) array_.AddItem(rec);
  open_counts_.assign(size_t(item_count), 0);
}

// Parents must name entries and reach the root; first map pages must be
// ordinary pages of the container.
void TDIRManager::CheckLoaded(const std::vector<FileRec>& items) const {
  const auto count = int32_t(items.size());
  const int32_t total = page_file_.Header().TotalPageCount();
  const std::set<int32_t> dir_pages(pages_.begin(), pages_.end());
  std::vector<uint8_t> state(items.size(), 0);  // 0 unseen, 1 on the walk, 2 reaches the root
  for (int32_t i = 0; i < count; ++i) {
    const FileRec& rec = items[size_t(i)];
    if (rec.Deleted()) continue;
    const int32_t map = rec.FirstMapPageNo();
    if (rec.Parent() < -1 || rec.Parent() >= count ||
        (map != -1 && (map < 1 || map >= total || free_space_.IsMapPage(map) || dir_pages.count(map))))
      Corrupted();
    // Walks up from entry i to the root or to an entry seen before. For 5 -> 3 -> -1 both are
    // marked 1 on the way and 2 afterwards; a later entry 6 with parent 5 then stops at once on a
    // 2. Ending on a 1 means the walk met itself, as in 5 -> 3 -> 5. Marked entries are not walked
    // again, so the cost stays linear.
    std::vector<int32_t> walk;
    int32_t at = i;
    while (at >= 0 && at < count && state[size_t(at)] == 0) {
      state[size_t(at)] = 1;
      walk.push_back(at);
      at = items[size_t(at)].Parent();
    }
    if (at >= 0 && at < count && state[size_t(at)] == 1) Corrupted();
    for (int32_t w : walk) state[size_t(w)] = 2;
  }
}

// Builds the page from array_, so the entry must be up to date there first. With 7 entries per
// page, item 16 gives k = 2 and first = 14: items 14 to 20 are copied, and item 16 lands at byte
// 1024.
void TDIRManager::WritePageOf(int32_t item_no, bool keep_next, const char* save_message) {
  const size_t k = size_t(item_no / items_per_page_);
  const int32_t page_no = pages_[k];
  TPageBuffer page;
  // The chain in memory is the chain on disk: the next field comes from it.
  page.NextPage = keep_next && k + 1 < pages_.size() ? pages_[k + 1] : -1;
  page.PageType = ptDirectory;
  page.EncryptionType = page_file_.Encrypted() ? 1 : 0;
  page.Data.assign(size_t(page_bytes_), 0);
  const int32_t first = int32_t(k) * items_per_page_;
  for (int32_t i = first; i < first + items_per_page_ && i < array_.ItemCount(); ++i)
    std::copy(array_.Item(i).bytes.begin(), array_.Item(i).bytes.end(),
              page.Data.begin() + std::ptrdiff_t(i - first) * kFileRecSize);
  StructurePage(save_message + std::to_string(page_no),
                [&] { page_file_.WritePage(page, page_no, page_bytes_); });
}

void TDIRManager::AddDirectoryPage() {
  TIntegerArray got;
  // Looks at the count before the new page is added: with a threshold of 8, the first nine pages
  // may share extents and the tenth is the first to ask for a wholly free one.
  const bool whole = int32_t(pages_.size()) > extent_threshold_;
  const int32_t hint = pages_.empty() ? page_file_.Header().FirstExtentPage() : pages_.back();
  free_space_.GetPages(1, hint, whole, got);
  TSoloHeader& h = page_file_.Header();
  if (pages_.empty()) {
    h.SetFirstDirPage(got[0]);
  } else {
    TPageBuffer last;
    const std::string number = std::to_string(pages_.back());
    // Only the link changes, so the old last page is read and written with zero data bytes. The
    // new page itself is written by the caller, which has the entry to put in it.
    StructurePage("TDIRManager.AddItem - can not load last page, pageNo = " + number,
                  [&] { page_file_.ReadPage(last, pages_.back(), 0); });
    last.NextPage = got[0];
    StructurePage("TDIRManager.AddItem - can not save last page, pageNo = " + number,
                  [&] { page_file_.WritePage(last, pages_.back(), 0); });
  }
  pages_.push_back(got[0]);
  // Changes the header in memory only; AddItem saves it after writing the entry's page.
  h.SetDirPageCount(h.DirPageCount() + 1);
}

void TDIRManager::AddItem(const FileRec& rec) {
  for (int32_t i = 0; i < array_.ItemCount(); ++i) {
    if (array_.Item(i).Deleted()) {
      WriteItem(i, rec);
      return;
    }
  }
  // A page kept from an append that failed makes the left side larger than the item count, so the
  // next call uses that page instead of adding another.
  if (int64_t(pages_.size()) * items_per_page_ == array_.ItemCount()) AddDirectoryPage();
  TSoloHeader& h = page_file_.Header();
  h.SetDirItemCount(h.DirItemCount() + 1);
  array_.AddItem(rec);
  open_counts_.push_back(0);
  const int32_t item_no = array_.ItemCount() - 1;
  try {
    WritePageOf(item_no, item_no % items_per_page_ != 0,
                "TDIRManager.AddItem - can not save page, pageNo = ");
  } catch (...) {
    // WritePageOf needs the entry in array_, so it was added before the write and is taken out
    // again here, together with its open count and the header's item count.
    array_.RemoveLast();
    open_counts_.pop_back();
    h.SetDirItemCount(h.DirItemCount() - 1);
    throw;
  }
  page_file_.SaveHeader();
}

// UpdateItem comes first because the page is built from array_. Deleting an entry clears its open
// count, so the next entry in the slot starts closed. The header is not saved, as no count in it
// changes.
void TDIRManager::WriteItem(int32_t item_no, const FileRec& rec) {
  array_.UpdateItem(rec, item_no);
  if (rec.Deleted()) open_counts_[size_t(item_no)] = 0;
  WritePageOf(item_no, true, "TDIRManager.WriteItem - can not save page, pageNo = ");
}

// Gives the parent's item number and the last component: \a\b\c looks up \a\b and yields c, \c has
// the root (-1) as parent, and a plain c has current_item_. A missing parent comes back as -2 or
// -3, so callers must test for parent < -1.
TDIRManager::Split TDIRManager::SplitPath(const std::string& path) const {
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return {current_item_, path};
  return {cut == 0 ? -1 : FindItem(path.substr(0, cut)), path.substr(cut + 1)};
}

// Returns the new item number, or -1 when the path is empty, is the root, lacks a name or has a
// parent that does not exist. Unlike CreateDirectory, it does not look up whether the name is
// taken.
int32_t TDIRManager::AddFile(const std::string& path, const std::string& password,
                             const std::string& question, const std::string& answer) {
  if (path.empty() || IsRootPath(path)) return -1;
  const Split split = SplitPath(path);
  if (split.parent < -1 || split.name.empty()) return -1;
  FileRec rec;
  rec.SetParent(split.parent);
  if (!password.empty()) {
    rec.SetHasPassword(true);
    MakePasswordHeader(rec.PasswordHeader(), password, question, answer);
  }
  // A fresh record holds 0 here, which CheckLoaded refuses as a map page, so "none" must be set
  // explicitly.
  rec.SetFirstMapPageNo(-1);
  const uint64_t now = NowAsFileTime();
  rec.SetCreated(now);
  rec.SetWritten(now);
  rec.SetAccessed(now);
  rec.SetName(split.name);
  // AddItem does not report the slot it fills, so the same scan runs here. It must come before the
  // call, because afterwards the slot is live and would not be found.
  int32_t reused = -1;
  for (int32_t i = 0; i < array_.ItemCount() && reused < 0; ++i)
    if (array_.Item(i).Deleted()) reused = i;
  AddItem(rec);
  return reused >= 0 ? reused : array_.ItemCount() - 1;
}

bool TDIRManager::CreateDirectory(const std::string& path) {
  if (path.empty() || IsRootPath(path) || DirectoryExists(path)) return false;
  const Split split = SplitPath(path);
  if (split.parent < -1 || split.name.empty()) return false;
  FileRec rec;
  rec.SetParent(split.parent);
  rec.SetFirstMapPageNo(-1);
  const uint64_t now = NowAsFileTime();
  rec.SetCreated(now);
  rec.SetWritten(now);
  rec.SetAccessed(now);
  // The kind is stored twice, as attribute and as flag. OpenItem tests the flag, so setting the
  // attribute alone would not be enough.
  rec.SetAttributes(faDirectory);
  rec.SetIsDirectory(true);
  rec.SetName(split.name);
  AddItem(rec);
  return true;
}

// FindFirst takes the last component as a mask, so a name with * or ? counts as existing when an
// entry matches it.
bool TDIRManager::DirectoryExists(const std::string& path) {
  if (IsRootPath(path) || path == ".") return true;
  TSearchRec sr;
  const bool found = FindFirst(path, faDirectory, sr) == 0;
  FindClose(sr);
  return found;
}

// Creates missing parents from the top down by recursion: \a\b\c first needs \a\b, which needs \a,
// and that is created directly because its only separator is at 0. A parent that cannot be created
// raises an error, while a failure at the last level returns false.
bool TDIRManager::ForceDirectories(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  if (p.empty()) return false;
  const size_t cut = p.find_last_of("/\\");
  if (cut == std::string::npos || cut == 0) return DirectoryExists(p) || CreateDirectory(p);
  const std::string dir = p.substr(0, cut);
  if (!DirectoryExists(dir) && !ForceDirectories(dir))
    base::Fail("TDIRManager.ForceDirectories - ForceDirectories error!");
  const std::string full = dir + "\\" + p.substr(cut + 1);
  return DirectoryExists(full) || CreateDirectory(full);
}

int32_t TDIRManager::OpenItem(const std::string& path, const std::string& password,
                              std::string& key) {
  const int32_t item = FindItem(path);
  if (item < 0) return -1;
  FileRec rec = array_.Item(item);
  if (rec.IsDirectory()) return -1;
  // Cleared before the check, so an entry without its own header yields an empty key, and again
  // after a refusal, so nothing is left in it.
  key.clear();
  if (rec.HasPassword() && !CheckPasswordHeader(rec.PasswordHeader(), password, key)) {
    key.clear();
    return -1;
  }
  ++open_counts_[size_t(item)];
  // In a writable container each open stores a new access time and so rewrites the entry's
  // directory page.
  if (!page_file_.ReadOnly()) {
    rec.SetAccessed(NowAsFileTime());
    WriteItem(item, rec);
  }
  return item;
}

// Ignores a number out of range and a count already at zero, so a close that comes after the entry
// was deleted cannot make the count negative.
void TDIRManager::CloseItem(int32_t item_no) {
  if (item_no >= 0 && item_no < array_.ItemCount() && open_counts_[size_t(item_no)] > 0)
    --open_counts_[size_t(item_no)];
}

int32_t TDIRManager::GetOpenCount(int32_t item_no) const {
  if (item_no < 0 || item_no >= array_.ItemCount()) return -1;
  return open_counts_[size_t(item_no)];
}

// An entry without its own header accepts every password, a missing entry none. The key is
// discarded and the open count is left alone.
bool TDIRManager::CheckPassword(const std::string& path, const std::string& password) const {
  const int32_t item = FindItem(path);
  if (item < 0) return false;
  const FileRec& rec = array_.Item(item);
  std::string key;
  return !rec.HasPassword() || CheckPasswordHeader(rec.PasswordHeader(), password, key);
}

bool TDIRManager::RenameItem(const std::string& old_path, const std::string& new_path) {
  // An existing target blocks the rename unless the two paths differ in case alone, so \Docs can
  // become \DOCS.
  if (FindItem(new_path) >= 0 && base::LowerCase(old_path) != base::LowerCase(new_path))
    return false;
  const int32_t item = FindItem(old_path);
  if (item < 0 || open_counts_[size_t(item)] >= 1) return false;
  const size_t cut = new_path.find_last_of("/\\");
  int32_t parent = current_item_;
  if (cut != std::string::npos) {
    const std::string dir = new_path.substr(0, cut);
    parent = cut == 0 ? -1 : FindItem(dir);
    if (parent == -2 || parent == -3) {
      if (!ForceDirectories(dir)) return false;
      parent = FindItem(dir);
    }
    if (parent < -1) return false;
  }
  const std::string name = cut == std::string::npos ? new_path : new_path.substr(cut + 1);
  if (name.empty()) return false;
  // An entry never moves below itself: that would cut its subtree off the
  // root.
  for (int32_t at = parent, steps = 0; at >= 0 && steps <= array_.ItemCount(); ++steps) {
    // Moving \a to \a\b\c has b as the new parent; one step up is a itself, so the move is
    // refused. The step limit ends the walk even if parents formed a ring.
    if (at == item) return false;
    at = array_.Item(at).Parent();
  }
  FileRec rec = array_.Item(item);
  // Children refer to their parent by item number, which stays the same, so a whole subtree moves
  // with this one record.
  rec.SetParent(parent);
  rec.SetName(name);
  const uint64_t now = NowAsFileTime();
  rec.SetWritten(now);
  rec.SetAccessed(now);
  WriteItem(item, rec);
  return true;
}

int32_t TDIRManager::FindFirst(const std::string& path, int32_t attr, TSearchRec& sr) {
  return array_.FindFirst(path, attr, current_item_, sr);
}

}  // namespace storage
