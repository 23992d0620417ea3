// The record page cache of one table: decrypted copies of its records, read
// from ".dat" in pages of consecutive physical record numbers. Page n holds
// records n * RecordsPerPage .. n * RecordsPerPage + RecordsPerPage - 1.
//
// Reads look into the write log first; in an encrypted table every record
// read from the file is decrypted and checked against its CRC string. The
// cache never writes: record writes queue in the write log and the cache
// mirrors them (AppendRecord, DeleteRecord, writes through GetRecordPtr).
//
// Modes: 50 slots of large pages (CacheSize / 3 + 1 records), or 25 slots
// of single records when the cache is disabled, the table is too large for
// 50 pages or for a third of the free memory, or once large pages started
// to be given up (one way until the table is opened again). The slot of
// the page holding the last record is never given up; a page with a lock
// count above 0 neither.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/table_files/int_arrays.h"
#include "engine/table_manager/table_state.h"

namespace engine {

// What the cache reads through: the table's state (record count, layout,
// data file, write log) and, for an encrypted table, the decryption of a
// record read from the file.
struct TRecordSource {
  const TTableState& Table;
  std::function<void(uint8_t*)> Decrypt;
  int32_t CacheSize = 1000;
};

class TRecordsPage {
 public:
  TRecordsPage(int32_t max_record_count, const TRecordSource& source);

  void SetMaxRecordCount(int32_t count);
  void Touch();
  bool ContainsRecord(int32_t rec_no) const {
    return rec_no >= FirstRecNo && rec_no < FirstRecNo + RecordCount;
  }
  uint8_t* GetRecordPtr(int32_t rec_no);
  uint8_t* AppendRecord(const uint8_t* buffer);
  void CopyRecords(int32_t start_rec_no, uint8_t* dest, int32_t count);
  void DeleteLastRecord();
  void LoadPage(int32_t page_no);
  void ReadRecords(int32_t first_rec_no, int32_t count);
  void ResetPage(int32_t page_no);

  int32_t MaxRecordCount = 0;
  int32_t RecordSize = 0;
  int32_t FirstRecNo = 0;
  int32_t RecordCount = 0;
  int32_t PageNo = -1;
  int32_t AccessCount = 0;
  // Coarse ticks, set on every access: the slot choice only asks whether a
  // page sat untouched for over 100 ms and which was touched first.
  uint32_t LastAccessTime = 0;
  int32_t LockCount = 0;

 private:
  uint8_t* At(int32_t rec_no) {
    return buffer_.data() + static_cast<size_t>(rec_no - FirstRecNo) * RecordSize;
  }

  const TRecordSource& source_;
  std::vector<uint8_t> buffer_;
};

class TSlRecordsArray {
 public:
  TSlRecordsArray(TRecordSource source, bool cache_disabled);

  // Valid until the next call that may load a page, unless the page is
  // locked.
  uint8_t* GetRecordPtr(int32_t rec_no);
  void LockRecordPage(int32_t rec_no);
  void UnlockRecordPage(int32_t rec_no);
  // Records first .. first + count - 1 in order, each handed to visit,
  // read in runs through a page of their own: the slots stay as they are.
  void ReadRun(int32_t first, int32_t count, const std::function<void(int32_t, const uint8_t*)>& visit);
  // The new record, while the table's record count still excludes it.
  uint8_t* AppendRecord(const uint8_t* buffer);
  // After the table's last record moved into rec_no and the record count
  // went down by one.
  void DeleteRecord(int32_t rec_no);

  int32_t PageCount() const { return page_count_; }
  int32_t RecordsPerPage() const { return records_per_page_; }
  bool LargePages() const { return large_pages_; }
  bool PageEvicted() const { return page_evicted_; }
  int32_t AppendPageIndex() const { return append_page_index_; }
  const TRecordsPage* Page(int32_t slot) const { return pages_[static_cast<size_t>(slot)].get(); }
  const TSlSortedIntArray& PageMap() const { return page_map_; }

 private:
  void InitPages();
  void CheckPageMode();
  int32_t FindPage(int32_t page_no) const;
  int32_t GetPageToUse(int32_t page_no);
  void LoadLastPage();
  int32_t PageNoOfRecord(int32_t rec_no) const { return rec_no / records_per_page_; }
  TRecordsPage& Slot(int32_t i) { return *pages_[static_cast<size_t>(i)]; }
  int32_t LoadedSlot(int32_t rec_no, const char* method);

  TRecordSource source_;
  std::vector<std::unique_ptr<TRecordsPage>> pages_;
  TSlSortedIntArray page_map_;
  int32_t page_count_ = 0;
  int32_t records_per_page_ = 1;
  int32_t append_page_index_ = -1;
  bool large_pages_ = true;
  bool page_evicted_ = false;
  bool cache_disabled_;
};

}  // namespace engine
