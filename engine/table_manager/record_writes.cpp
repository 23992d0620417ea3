// The table manager's record writes with index upkeep: add, update, delete
// (the last record moves into the hole) and the lookup of a record in an
// index. Placing decisions compare the record being placed (the probe) with
// records from the page cache in tolerant mode.
#include <cstring>
#include <vector>

#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/record_page_lock.h"
#include "platform/base/exception.h"

namespace engine {

namespace {

[[noreturn]] void InvalidRecord(const char* method, const char* what, int32_t rec_no) {
  throw base::Exception(std::string("TSoloDataManager.") + method + " - invalid record Number, " +
                        what + " = " + std::to_string(rec_no));
}

}  // namespace

TSlRecordsArray& TSoloDataManager::Records() {
  if (!opened_ || table_.DataFile == nullptr)
    throw base::Exception("TSoloDataManager.Records - table is not open.");
  // Made on first use, so the page mode is chosen from the record count at that moment.
  if (!records_) records_ = std::make_unique<TSlRecordsArray>(RecordSource(), cache_disabled_);
  return *records_;
}

TRecordSource TSoloDataManager::RecordSource() {
  return {table_, [this](uint8_t* record) { ChangeBufferEncryption(record, false); }, cache_size_};
}

int32_t TSoloDataManager::FindInsertPosition(int32_t index_no, const uint8_t* probe, int32_t n) {
  return SearchOrder(IndexArray(index_no), n, Index(index_no), probe);
}

// Finds the place by searching with the record's own key, then looks among the equal keys around
// the landing point for rec_no itself. The array must still be in the order of the stored records,
// so callers use it before they change the record.
int32_t TSoloDataManager::FindRecordPositionIn(int32_t index_no, int32_t rec_no, int32_t count) {
  const TSlIntArray& a = IndexArray(index_no);
  if (count < 0 || count > a.Count()) count = a.Count();
  if (rec_no < 0 || rec_no >= table_.Header.RecordCount) return -1;
  TSlRecordsArray& cache = Records();
  int32_t p;
  {
    // The search reads other records and may reuse cache pages; the lock keeps the probe pointer
    // valid until it ends.
    TRecordPageLock page(cache, rec_no);
    p = FindInsertPosition(index_no, cache.GetRecordPtr(rec_no), count);
  }
  return FindNear(a, count, p, rec_no);
}

int32_t TSoloDataManager::FindRecordPosition(int32_t index_no, int32_t rec_no, int32_t count) {
  TManagerLock l(*this);
  EnsureIndexBuilt(index_no);
  return FindRecordPositionIn(index_no, rec_no, count < 0 ? table_.Header.RecordCount : count);
}

void TSoloDataManager::WriteStart(const uint8_t* buffer) {
  // Runs before the write touches a record, so the missing indexes are sorted from a consistent
  // table and can then be kept in step by the write itself.
  if (table_.Header.RecordCount > indexes_.UpkeepRecordLimit()) BuildMissingIndexes();
  if (buffer != nullptr) {
    int32_t id;
    // The record id lies right after the field data. A delete passes no buffer and leaves
    // LastRecordId alone.
    std::memcpy(&id, buffer + table_.Layout.DataSize, 4);
    if (id >= table_.Header.LastRecordId) table_.Header.LastRecordId = id;
  }
  ++table_.Header.ChangeCounter;
}

void TSoloDataManager::WriteEnd() { CheckAutoFlush(); }

int32_t TSoloDataManager::slAddRecord(const uint8_t* buffer, int32_t cur_index) {
  TManagerLock l(*this);
  int32_t result = 0;
  {
    TIndexWriteScope scope(indexes_);
    WriteStart(buffer);
    const int32_t new_rec = table_.Header.RecordCount;
    // Appended before the count goes up: the cache may have to load its last page first, and it
    // takes the number of records to read from the header.
    Records().AppendRecord(buffer);
    ++table_.Header.RecordCount;
    const bool allowed = IndexUpkeepAllowed();
    for (int32_t i = 0; i < IndexCount(); ++i) {
      // The current index is kept in step even when upkeep is refused. An index already not valid
      // is not touched, as its array may not match the records.
      if ((i != cur_index && !allowed) || !IndexValid(i)) {
        indexes_.SetValid(i, false);
        continue;
      }
      const int32_t p = FindInsertPosition(i, buffer, new_rec);
      // Searched over the new_rec older entries only. With order [2,0,1] and position 1, record 3
      // gives [2,3,0,1].
      IndexArray(i).Insert(p, new_rec);
      if (i == cur_index) result = p;
    }
    indexes_.RecordAppended(buffer);
    QueueRecordWrite(new_rec, buffer);
  }
  // Outside the scope above, so an exception from here does not mark the indexes not valid.
  WriteEnd();
  return result;
}

int32_t TSoloDataManager::slUpdateRecord(const uint8_t* buffer, int32_t cur_index,
                                         int32_t rec_no) {
  TManagerLock l(*this);
  int32_t result = 0;
  {
    TIndexWriteScope scope(indexes_);
    WriteStart(buffer);
    if (rec_no < 0 || rec_no >= table_.Header.RecordCount)
      InvalidRecord("slUpdateRecord", "recPos", rec_no);
    TSlRecordsArray& cache = Records();
    // Both old and the searches below need the stored bytes in place. Locks are counted, so the
    // nested lock in FindRecordPositionIn does not release this one.
    TRecordPageLock page(cache, rec_no);
    uint8_t* old = cache.GetRecordPtr(rec_no);
    const bool allowed = IndexUpkeepAllowed();
    for (int32_t i = 0; i < IndexCount(); ++i) {
      if ((i != cur_index && !allowed) || !IndexValid(i)) {
        indexes_.SetValid(i, false);
        continue;
      }
      const bool same = CompareKeys(Index(i), buffer, old) == 0;
      // An unchanged key keeps its place; only the current index still needs a search, to return
      // the position.
      if (same && i != cur_index) continue;
      const int32_t old_pos = FindRecordPositionIn(i, rec_no, table_.Header.RecordCount);
      if (old_pos < 0) InvalidRecord("slUpdateRecord", "recPos", rec_no);
      if (same) {
        result = old_pos;
        continue;
      }
      const int32_t new_pos = FindInsertPosition(i, buffer, table_.Header.RecordCount);
      // The old entry is still in the array during the search. In [4,7,2] with record 7 at 1, a
      // new position of 1 or 2 both mean between 4 and 2, so nothing moves.
      if (new_pos != old_pos && new_pos != old_pos + 1) IndexArray(i).Move(old_pos, new_pos);
      if (i == cur_index) result = new_pos;
    }
    // Overwritten only after the loop, since finding the old position compares by the old key. The
    // key images follow for the same reason.
    std::memcpy(old, buffer, static_cast<size_t>(table_.Layout.RecordSize));
    indexes_.RecordSet(rec_no, buffer);
    QueueRecordWrite(rec_no, buffer);
  }
  WriteEnd();
  return result;
}

int32_t TSoloDataManager::slDeleteRecord(int32_t cur_index, int32_t rec_no) {
  TManagerLock l(*this);
  int32_t result = 0;
  {
    TIndexWriteScope scope(indexes_);
    WriteStart(nullptr);
    const int32_t last = table_.Header.RecordCount;
    if (rec_no < 0 || rec_no >= last) InvalidRecord("slDeleteRecord", "recPos", rec_no);
    const bool moves = last - 1 > rec_no;
    const bool allowed = IndexUpkeepAllowed();
    for (int32_t i = 0; i < IndexCount(); ++i) {
      if ((i != cur_index && !allowed) || !IndexValid(i)) {
        indexes_.SetValid(i, false);
        continue;
      }
      TSlIntArray& a = IndexArray(i);
      // Both positions are looked up before the array changes, while it still lists all records
      // under their old numbers.
      const int32_t del_pos = FindRecordPositionIn(i, rec_no, last);
      if (del_pos < 0) InvalidRecord("slDeleteRecord", "recPos", rec_no);
      int32_t last_pos = 0;
      if (moves) {
        last_pos = FindRecordPositionIn(i, last - 1, last);
        if (last_pos < 0) InvalidRecord("slDeleteRecord", "last", last - 1);
        // The last record takes the freed number. Deleting record 1 of 5 in [3,1,4,0,2]: entry 2
        // becomes 1, then entry 1 is removed, leaving [3,1,0,2].
        a[last_pos] = rec_no;
      }
      a.Delete(del_pos);
      if (i == cur_index) result = last_pos;
    }
    // The last record is fetched while the count still holds it: a cache
    // that has not loaded its last page yet would otherwise miss it.
    const uint8_t* p = Records().GetRecordPtr(last - 1);
    const std::vector<uint8_t> moved(p, p + table_.Layout.RecordSize);
    // Lowered before the cache delete below, which reads the header count as the number of the old
    // last record.
    --table_.Header.RecordCount;
    indexes_.RecordRemoved(rec_no);
    // The hole's place in the file must receive the moved record; deleting the last record moves
    // nothing.
    if (moves) QueueRecordWrite(rec_no, moved.data());
    Records().DeleteRecord(rec_no);
  }
  WriteEnd();
  return result;
}

int32_t TSoloDataManager::DeleteRecordWithBLOBs(int32_t cur_index, int32_t rec_no) {
  TManagerLock l(*this);
  // Runs first, so an invalid rec_no throws before the BLOB record is touched. It takes the
  // manager lock again, which must therefore nest.
  const int32_t result = slDeleteRecord(cur_index, rec_no);
  if (table_.HasBLOBFields) slDeleteBLOBRecord(rec_no);
  return result;
}

}  // namespace engine
