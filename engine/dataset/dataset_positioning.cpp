// The visible record list and the cursor: reading records, finding a
// record again by physical number or record id, record numbers, bookmarks
// and the choice of the current index.
#include <algorithm>
#include <cstring>

#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/record_page_lock.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

}  // namespace

// --- the list ---

void TSoloDataset::CheckVisibleList() {
  // Cheap enough to stand at the head of the other methods: the list is rebuilt when the table's
  // change counter differs from the one seen at the last rebuild or at this dataset's own last
  // write.
  if (dm_ == nullptr) return;
  if (seen_change_count_ != dm_->Header().ChangeCounter) RebuildVisibleRecords();
}

// The records the master link and the filter select (every record without
// either) in the order of the current index. The cursor follows the record
// the active buffer holds, found again by its id, since another dataset's
// writes may have renumbered it.
void TSoloDataset::RebuildVisibleRecords() {
  // While view updates are disabled the list and the seen counter both stay as they are, so the
  // list may be out of date until EnableViewUpdates rebuilds it.
  if (dm_ == nullptr || ViewUpdatesDisabled()) return;
  // The master's fields are read under the session lock: taken before the
  // table's, in the engine's lock order.
  TDatasetLock session(*this);
  TManagerLock l(*dm_);
  // Physical record numbers may have moved under another dataset's writes.
  search_.MarkFindListStale();
  // A negative current index means that none is chosen, and the order is then that of index 0.
  const int32_t index_no = current_index_no_ < 0 ? 0 : current_index_no_;
  const int32_t n = dm_->Header().RecordCount;
  // A failure leaves the list empty and the change counter unseen, so the
  // next operation tries again.
  const TBitsArray* master = nullptr;
  const TBitsArray* filter = nullptr;
  try {
    master = master_detail_.Selection();
    filter = filter_.Selection();
  } catch (...) {
    visible_records_.SetCount(0);
    cursor_pos_ = -1;
    throw;
  }
  // A null selection restricts nothing, while a record number past the end of a selection counts
  // as not selected.
  auto selected = [](const TBitsArray* bits, int32_t r) {
    return bits == nullptr || (r >= 0 && r < bits->Count() && bits->GetBit(r));
  };
  const bool indexed = dm_->IndexCount() > 0;
  if (indexed) dm_->EnsureIndexBuilt(index_no);
  // The list is sized for every record, filled from the front and then cut to the k records kept.
  // With five records of which the filter selects two, it shrinks from 5 to 2.
  visible_records_.SetCount(n);
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = indexed ? dm_->IndexArray(index_no)[i] : i;
    if (selected(master, r) && selected(filter, r)) visible_records_[k++] = r;
  }
  visible_records_.SetCount(k);
  // The counter must be noted before the cursor is placed: LocateRecordById calls
  // CheckVisibleList, which would otherwise see a changed table and enter this method again
  // without end.
  seen_change_count_ = dm_->Header().ChangeCounter;
  // A record being inserted is not in the list yet, so in that state the cursor is merely held
  // within the list. For an empty list the clamp gives -1.
  uint8_t* rec = Active() ? GetActiveRecBuf() : nullptr;
  if (rec != nullptr && State() != data::dsInsert && CursorFollowsBuffer())
    cursor_pos_ = LocateRecordById(RecordIdOf(rec), false);
  else
    cursor_pos_ = std::min(cursor_pos_, VisibleCount() - 1);
}

// Calls that disable updates are counted, and the rebuild waits until the count is back at zero;
// reset drops all of them at once. A call with the count already at zero still rebuilds.
void TSoloDataset::EnableViewUpdates(bool reset) {
  if (reset)
    view_update_count_ = 0;
  else if (view_update_count_ > 0)
    --view_update_count_;
  if (view_update_count_ == 0) RebuildVisibleRecords();
}

// Turns a view position into a physical record number, with -1 for a position outside the list.
int32_t TSoloDataset::VisibleRecNo(int32_t position) {
  TDatasetLock l(*this);
  CheckVisibleList();
  if (position < 0 || position >= VisibleCount()) return -1;
  return visible_records_[position];
}

// --- reading records ---

void TSoloDataset::InternalLast() {
  TDatasetLock l(*this);
  CheckVisibleList();
  // One past the end, so that the next gmPrior step lands on the last record: with three records
  // the cursor goes from 3 to 2.
  cursor_pos_ = VisibleCount();
}

data::TGetResult TSoloDataset::GetRecord(uint8_t* buffer, data::TGetMode mode, bool do_check) {
  TDatasetLock l(*this);
  if (!table_opened_) throw base::Exception("Error in TSoloDataSet.GetRecord - no table was opened.");
  CheckVisibleList();
  if (VisibleCount() == 0) return data::grEOF;
  // The cursor is first put back on the record of the active buffer, since a rebuild or another
  // read may have left it elsewhere. RefreshCurrentRecord sets refreshing_ to skip this and read
  // at the cursor as it stands.
  if (!refreshing_ && Active() && CursorFollowsBuffer() && ActiveBuffer() != nullptr) {
    const uint32_t id = static_cast<uint32_t>(RecordIdOf(ActiveBuffer()));
    // The comparison is unsigned, so a negative id such as -1 becomes a very large number and
    // fails it together with ids above the last one given. Both put the cursor past the end. An id
    // in range that is not in the view leaves the cursor where it was.
    if (id < static_cast<uint32_t>(LastRecordId()) + 1u) {
      const int32_t p = LocateRecordById(static_cast<int32_t>(id), false);
      if (p >= 0) cursor_pos_ = p;
    } else {
      cursor_pos_ = VisibleCount();
    }
  }
  // gmNext and gmPrior step over the records OnFilterRecord rejects.
  data::TGetResult result;
  bool accepted = false;
  do {
    result = StepCursor(mode);
    if (result != data::grOK) break;
    FreeBlobStreams();
    InternalInitRecord(buffer);
    // The buffer holds the record itself, then four bytes with its id, then one byte with the
    // bookmark flag. The bookmark methods below read and write these same places, so the offsets
    // must change together.
    std::memcpy(buffer, dm_->Records().GetRecordPtr(visible_records_[cursor_pos_]),
                static_cast<size_t>(RecordSize()));
    ClearCalcFields(buffer);
    const int32_t id = RecordIdOf(buffer);
    std::memcpy(buffer + RecordSize(), &id, 4);
    buffer[RecordSize() + 4] = data::bfCurrent;
    accepted = filter_.RecordFilter(buffer);
    // gmCurrent does not move the cursor, so a rejected record would be read again for ever.
    // Turning the result into an error ends the loop.
    if (!accepted && mode == data::gmCurrent) result = data::grError;
  } while (result == data::grOK && !accepted);
  // Running off either end is a normal result and does not throw, even with do_check set.
  if (result == data::grError && do_check)
    throw base::Exception("TSoloDataSet.GetRecord - No records");
  return result;
}

// Moves the cursor by one place without reading anything. The ends differ: gmNext on the last
// record leaves the cursor there, while gmPrior on the first sets it to -1, from where gmNext
// reaches position 0 again.
data::TGetResult TSoloDataset::StepCursor(data::TGetMode mode) {
  switch (mode) {
    case data::gmCurrent:
      if (cursor_pos_ < 0 || cursor_pos_ >= VisibleCount()) return data::grError;
      break;
    case data::gmNext:
      if (cursor_pos_ >= VisibleCount() - 1) return data::grEOF;
      ++cursor_pos_;
      break;
    case data::gmPrior:
      if (cursor_pos_ < 1) {
        cursor_pos_ = -1;
        return data::grBOF;
      }
      --cursor_pos_;
      break;
  }
  return data::grOK;
}

void TSoloDataset::RefreshCurrentRecord() {
  uint8_t* rec = ActiveBuffer();
  if (rec == nullptr || !table_opened_) return;
  refreshing_ = true;
  try {
    // The record is read into a buffer of its own, so a failed read leaves the active one
    // untouched. It is copied over in browse or inactive state alone, as in the other states it
    // would overwrite values not yet posted.
    std::vector<uint8_t> fresh(static_cast<size_t>(GetRecordSize()), 0);
    if (GetRecord(fresh.data(), data::gmCurrent, false) == data::grOK &&
        (State() == data::dsBrowse || State() == data::dsInactive))
      std::memcpy(rec, fresh.data(), fresh.size());
  } catch (...) {
  }
  refreshing_ = false;
}

void TSoloDataset::InternalRefresh() {
  if (!table_opened_ || !Active()) return;
  DataEvent(data::deDataSetChange);
  RebuildVisibleRecords();
}

// --- finding records in the list ---

// A position in 0..n whose record equals key along the current index, or
// the number of entries that sort before it.
int32_t TSoloDataset::SearchView(const uint8_t* key, int32_t n, const TKeyOptions& options) {
  // The current index number must be valid here; FindViewPosition checks it before calling.
  TManagerLock l(*dm_);
  return dm_->SearchOrder(visible_records_, n, dm_->Index(current_index_no_), key, options,
                          TKeyImageUse::kBuild);
}

int32_t TSoloDataset::FindViewPosition(int32_t phys_rec_no) {
  CheckVisibleList();
  if (dm_ == nullptr || phys_rec_no < 0 || phys_rec_no >= dm_->Header().RecordCount) return -1;
  // Without a usable index the landing place stays at the end of the list. With one, the key
  // search brings it near the record, but several records may share a key, so FindNear still has
  // to look for the physical number itself.
  int32_t landing = VisibleCount();
  if (VisibleCount() > 0 && current_index_no_ >= 0 && dm_->IndexCount() > 0) {
    TSlRecordsArray& cache = dm_->Records();
    // The key is the cached record itself, so its page is held while the search reads other
    // records through the same cache.
    TRecordPageLock page(cache, phys_rec_no);
    landing = SearchView(cache.GetRecordPtr(phys_rec_no), VisibleCount(), {});
  }
  return TSoloDataManager::FindNear(visible_records_, VisibleCount(), landing, phys_rec_no);
}

void TSoloDataset::SetTablePositionByPhysRecNo(int32_t phys_rec_no) {
  // The record has to be in the view, not just in the table. When it is not, the exception leaves
  // the cursor unchanged.
  const int32_t p = FindViewPosition(phys_rec_no);
  if (p < 0)
    throw base::Exception("TSoloDataSet.SetTablePositionByPhysRecNo - record not found, physRecNo = " +
                          std::to_string(phys_rec_no) + ", result = " + std::to_string(p) +
                          ", recCount = " + std::to_string(VisibleCount()));
  cursor_pos_ = p;
}

// Through the record-id index (index 0): its array is made whole first, so
// a stale index never hides a record or reads past its entries. Record ids
// are unique: when the cursor still stands on the record (the usual case
// while stepping, and when the record is set again), no search is needed.
int32_t TSoloDataset::LocateRecordById(int32_t record_id, bool /*force_index_search*/) {
  CheckVisibleList();
  if (dm_ == nullptr || dm_->IndexCount() == 0 || VisibleCount() == 0) return -1;
  if (cursor_pos_ >= 0 && cursor_pos_ < VisibleCount() &&
      RecordIdOf(dm_->Records().GetRecordPtr(visible_records_[cursor_pos_])) == record_id)
    return cursor_pos_;
  // An otherwise zero record serves as the key, because the search compares just the first field
  // of index 0, the record id.
  std::vector<uint8_t> key(static_cast<size_t>(RecordSize()), 0);
  SetRecordId(key.data(), record_id);
  const int32_t p = FindKeyPosition(key.data(), 0, 1, true, true);
  if (p < 0) return -1;
  const int32_t phys = dm_->IndexArray(0)[p];
  // Field number -1 stands for the record id. When the current index begins with it and the view
  // holds every record, a position in index 0 is normally the view position too, and the last test
  // confirms it. Otherwise the physical number has to be looked up in the view.
  const IndexHeaderType& cur = dm_->Index(current_index_no_ < 0 ? 0 : current_index_no_);
  if (cur.FieldCount >= 1 && cur.FieldNumbers[0] == -1 && VisibleCount() == dm_->Header().RecordCount &&
      visible_records_[p] == phys)
    return p;
  return FindViewPosition(phys);
}

// --- record numbers ---

int TSoloDataset::RecNo() {
  TDatasetLock l(*this);
  if (!table_opened_) throw base::Exception("Error in TSoloDataSet.GetRecNo - no table was opened.");
  CheckActive();
  CheckVisibleList();
  if (VisibleCount() == 0) return 0;
  // Record numbers are view positions counted from 1, and asking for one also moves the cursor to
  // the active record. A new record reports the table's count plus one, not the view's: with ten
  // records of which three are visible, it is 11.
  uint8_t* rec = GetActiveRecBuf();
  if (rec == nullptr) return 1;
  const int32_t p = LocateRecordById(RecordIdOf(rec), false);
  if (p >= 0) {
    cursor_pos_ = p;
    return p + 1;
  }
  return State() == data::dsInsert ? dm_->Header().RecordCount + 1 : 0;
}

void TSoloDataset::SetRecNo(int value) {
  TDatasetLock l(*this);
  if (!table_opened_) throw base::Exception("Error in TSoloDataSet.SetRecNo - no table was opened.");
  CheckVisibleList();
  // A number outside 1 to VisibleCount() is ignored without an error. Active() must be tested
  // before RecNo(), which throws on an inactive dataset.
  if (VisibleCount() <= 0 || value < 1 || value > VisibleCount() || !Active() || RecNo() == value)
    return;
  CheckBrowseMode();
  cursor_pos_ = value - 1;
  Resync(true);
}

// --- bookmarks ---

void TSoloDataset::GetBookmarkData(uint8_t* buffer, uint8_t* data) {
  if (data == nullptr) throw base::Exception("Error in TSoloDataSet.GetBookmarkData - 0 pointer Data");
  if (buffer == nullptr)
    throw base::Exception("Error in TSoloDataSet.GetBookmarkData - 0 pointer Buffer");
  // A bookmark takes eight bytes: the record id in the first four, zeros in the rest. It holds no
  // position, so it stays usable when records are renumbered or the index changes.
  std::memset(data, 0, 8);
  std::memcpy(data, buffer + RecordSize(), 4);
}

void TSoloDataset::SetBookmarkData(uint8_t* buffer, const uint8_t* data) {
  if (data == nullptr) return;
  if (buffer == nullptr)
    throw base::Exception("Error in TSoloDataSet.SetBookmarkData - 0 pointer to Buffer.");
  std::memcpy(buffer + RecordSize(), data, 4);
}

data::TBookmarkFlag TSoloDataset::GetBookmarkFlag(uint8_t* buffer) {
  if (buffer == nullptr)
    throw base::Exception("Error in TSoloDataSet.GetBookmarkFlag - 0 pointer Buffer");
  return static_cast<data::TBookmarkFlag>(buffer[RecordSize() + 4]);
}

void TSoloDataset::SetBookmarkFlag(uint8_t* buffer, data::TBookmarkFlag flag) {
  if (buffer == nullptr)
    throw base::Exception("Error in TSoloDataSet.SetBookmarkFlag - 0 pointer Buffer");
  buffer[RecordSize() + 4] = flag;
}

void TSoloDataset::InternalGotoBookmark(const uint8_t* bookmark) {
  TDatasetLock l(*this);
  CheckVisibleList();
  if (bookmark == nullptr)
    throw base::Exception("Error in TSoloDataSet.InternalGoToBookmark - 0 pointer Bookmark");
  if (VisibleCount() == 0) return;
  int32_t id;
  std::memcpy(&id, bookmark, 4);
  const int32_t p = LocateRecordById(id, false);
  const int32_t before = cursor_pos_;
  // A record that is gone or not in the view leaves the cursor at -1 and raises no error.
  cursor_pos_ = p < 0 ? -1 : std::min(p, VisibleCount() - 1);
  // Open BLOB streams belong to the record being left. During an insert they are kept, since they
  // may hold values that InsertRecordWithBlobs has still to write.
  if (cursor_pos_ != before && State() != data::dsInsert) FreeBlobStreams();
}

void TSoloDataset::InternalSetToRecord(uint8_t* buffer) {
  if (buffer == nullptr || dm_ == nullptr) return;
  // The id comes from the record data, not from the bookmark bytes behind it.
  int32_t id = RecordIdOf(buffer);
  uint8_t bookmark[8] = {};
  std::memcpy(bookmark, &id, 4);
  InternalGotoBookmark(bookmark);
}

bool TSoloDataset::BookmarkValid(const data::TBookmark& bookmark) {
  TDatasetLock l(*this);
  if (bookmark.size() < 4 || !table_opened_) return false;
  CheckVisibleList();
  int32_t id;
  std::memcpy(&id, bookmark.data(), 4);
  // A bookmark to an existing record that the filter or the master link leaves out is not valid
  // either.
  const int32_t p = LocateRecordById(id, false);
  return p >= 0 && p < VisibleCount();
}

int TSoloDataset::CompareBookmarks(const data::TBookmark& b1, const data::TBookmark& b2) {
  // An empty bookmark sorts after any other.
  if (b1.empty() && b2.empty()) return 0;
  if (b1.empty()) return 1;
  if (b2.empty()) return -1;
  if (dm_ == nullptr) return 0;
  TDatasetLock l(*this);
  int32_t id1, id2;
  std::memcpy(&id1, b1.data(), 4);
  std::memcpy(&id2, b2.data(), 4);
  if (id1 == id2) return 0;
  // The order is that of the view, not of the ids: id 7 at position 0 comes before id 3 at
  // position 4. A record not in the view has position -1 and so sorts before those that are.
  const int32_t p1 = LocateRecordById(id1, true), p2 = LocateRecordById(id2, true);
  if (p1 == p2) return 0;
  return p1 < p2 ? -1 : 1;
}

// --- the current index ---

void TSoloDataset::OpenIndex(const std::string& index_name, int32_t index_no) {
  TDatasetLock l(*this);
  if (!table_opened_) throw base::Exception("Error in TSoloDataSet.OpenIndex - table is not opened.");
  if (dm_->IndexCount() == 0)
    throw base::Exception("Error in TSoloDataSet.OpenIndex - empty index header list.");
  // The number decides unless it is -1, and then the name does. Either is checked before
  // current_index_no_ is set, so a failed call keeps the old index.
  if (index_no != -1) {
    if (index_no < 0 || index_no >= dm_->IndexCount())
      throw base::Exception("Error in TSoloDataSet.OpenIndex - index number " +
                            base::Quoted(std::to_string(index_no)) + " not found!");
    current_index_no_ = index_no;
  } else {
    int32_t found = -1;
    for (int32_t i = 0; i < dm_->IndexCount() && found < 0; ++i)
      if (base::SameText(dm_->Index(i).IndexName, index_name)) found = i;
    if (found < 0)
      throw base::Exception("Error in TSoloDataSet.OpenIndex - index " + base::Quoted(index_name) +
                            " not found!");
    current_index_no_ = found;
  }
  // The master link is told first because the rebuild asks it for its selection. With view updates
  // disabled only the index number changes, and the new order appears when they are enabled again.
  if (Active() && !ViewUpdatesDisabled()) {
    master_detail_.IndexChanged();
    RebuildVisibleRecords();
    RefreshCurrentRecord();
    Resync();
  }
}

void TSoloDataset::SelectDefaultIndex() {
  TDatasetLock l(*this);
  current_index_no_ = 0;
  // The list is rebuilt for an inactive dataset too, while the buffers are renewed for an active
  // one alone.
  RebuildVisibleRecords();
  if (Active() && !ViewUpdatesDisabled()) {
    RefreshCurrentRecord();
    Resync();
  }
}

int32_t TSoloDataset::CurrentIndexFieldCount() const {
  if (dm_ == nullptr || current_index_no_ < 0 || current_index_no_ >= dm_->IndexCount()) return 0;
  return dm_->Index(current_index_no_).FieldCount;
}

void TSoloDataset::EnsureIndexBuilt(int32_t index_no) {
  if (dm_ != nullptr) dm_->EnsureIndexBuilt(index_no);
}

void TSoloDataset::RebuildAllIndexes() {
  TDatasetLock l(*this);
  if (dm_ == nullptr) return;
  dm_->RebuildAllIndexes();
  // The view order is copied from the index arrays, so it is taken again once they are rebuilt.
  RebuildVisibleRecords();
}

void TSoloDataset::BuildMissingIndexes() {
  TDatasetLock l(*this);
  if (dm_ != nullptr) dm_->BuildMissingIndexes();
}

std::string TSoloDataset::CreateTemporaryIndex(const std::string& fields,
                                               const std::string& desc_fields,
                                               const std::string& case_ins_fields) {
  TDatasetLock l(*this);
  if (!table_opened_)
    throw base::Exception("Error in TSoloDataset.CreateTemporaryIndex - table is not opened.");
  std::string name;
  // The manager supplies the name, which the caller can pass to OpenIndex; the current index stays
  // as it was.
  dm_->AddTemporaryIndex(fields, desc_fields, case_ins_fields, name);
  FillIndexDefs();
  return name;
}

void TSoloDataset::GetIndexNames(std::vector<std::string>& list) {
  TDatasetLock l(*this);
  // With no table open, the names come from the definitions already held.
  if (table_opened_) FillIndexDefs();
  list.clear();
  for (const data::TIndexDef& def : IndexDefs()) list.push_back(def.Name);
}

}  // namespace engine
