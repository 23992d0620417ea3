/*
 * Caches table records in pages, reading each record from the pending write log when it is there
 * and else from the file. TSlRecordsArray maps page numbers to a fixed number of slots and reuses
 * old ones; the slot with the table's last page is held apart as the append page and is loaded
 * before other access. It starts with large pages if the table fits and falls back to one record
 * per page. Record pointers point into the slots, so they last only until a slot is reused, unless
 * the page is locked. The header's record count steers loading, so its update order matters to
 * callers.
 */
#include "engine/table_manager/records_page.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/memory.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"

namespace engine {

namespace {

[[noreturn]] void PageError(const char* method, const std::string& detail) {
  throw base::Exception(std::string("TRecordsPage.") + method + " - " + detail);
}

[[noreturn]] void ArrayError(const char* method, const std::string& detail) {
  throw base::Exception(std::string("TSlRecordsArray.") + method + " - " + detail);
}

}  // namespace

TRecordsPage::TRecordsPage(int32_t max_record_count, const TRecordSource& source)
    : RecordSize(source.Table.Layout.RecordSize),
      LastAccessTime(base::GetCoarseTickCount()),
      source_(source) {
  SetMaxRecordCount(max_record_count);
}

void TRecordsPage::SetMaxRecordCount(int32_t count) {
  try {
    // RecordSize must be set before this runs. MaxRecordCount changes only once the memory is
    // there, and a smaller size cuts off the records at the end.
    buffer_.resize(static_cast<size_t>(count) * static_cast<size_t>(RecordSize));
    buffer_.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    PageError("SetMaxRecordCount", "Unable to realloc memory.");
  }
  MaxRecordCount = count;
  if (RecordCount > count) RecordCount = count;
}

// Both values steer slot reuse: the time picks the page to give up, the count tells whether the
// page was ever used.
void TRecordsPage::Touch() {
  ++AccessCount;
  LastAccessTime = base::GetCoarseTickCount();
}

uint8_t* TRecordsPage::GetRecordPtr(int32_t rec_no) {
  if (!ContainsRecord(rec_no)) PageError("GetRecordPtr", "Cannot find record");
  Touch();
  return At(rec_no);
}

uint8_t* TRecordsPage::AppendRecord(const uint8_t* buffer) {
  if (RecordCount >= MaxRecordCount) PageError("AppendRecord", "Page overflow.");
  ++RecordCount;
  // With FirstRecNo 334 and 2 records held, the new one is number 336. A null buffer leaves its
  // bytes as they were, for the caller to fill.
  uint8_t* p = At(FirstRecNo + RecordCount - 1);
  if (buffer != nullptr) std::memcpy(p, buffer, static_cast<size_t>(RecordSize));
  Touch();
  return p;
}

void TRecordsPage::CopyRecords(int32_t start_rec_no, uint8_t* dest, int32_t count) {
  if (!ContainsRecord(start_rec_no)) PageError("CopyRecords", "StartRecNo is not in this page.");
  if (count < 0 || start_rec_no + count > FirstRecNo + RecordCount)
    PageError("CopyRecords", "Copy more records than available.");
  // Source and target may lie in the same page buffer, as when a delete fills a hole in the last
  // page.
  std::memmove(dest, At(start_rec_no), static_cast<size_t>(count) * RecordSize);
}

void TRecordsPage::DeleteLastRecord() {
  if (RecordCount <= 0) PageError("DeleteLastRecord", "Page is already empty.");
  --RecordCount;
  Touch();
}

void TRecordsPage::LoadPage(int32_t page_no) {
  PageNo = page_no;
  AccessCount = 0;
  const int32_t first = page_no * MaxRecordCount;
  const int32_t left = source_.Table.Header.RecordCount - first;
  // The last page is read short: with 10 records and 4 per page, page 2 reads 2 records, and page
  // 3 would read none.
  ReadRecords(first, left < MaxRecordCount ? (left < 0 ? 0 : left) : MaxRecordCount);
}

void TRecordsPage::ReadRecords(int32_t first_rec_no, int32_t count) {
  if (count > MaxRecordCount) PageError("ReadRecords", "Cannot read so many records.");
  FirstRecNo = first_rec_no;
  RecordCount = 0;
  const TTableState& table = source_.Table;
  storage::TAbstractFile* file = table.DataFile;
  const TSlBufferLogArray* log = table.WriteLog.get();
  const TRecordLayout& layout = table.Layout;
  const int32_t end = first_rec_no + count;
  for (int32_t r = first_rec_no; r < end;) {
    // A queued write is newer than the file, so it wins. Its bytes are in the file's form and need
    // the same decryption.
    const uint8_t* pending = log != nullptr ? log->FindPending(r) : nullptr;
    if (pending != nullptr) {
      std::memcpy(At(r), pending, static_cast<size_t>(RecordSize));
      if (table.Header.Encrypted != 0) source_.Decrypt(At(r));
      RecordCount = r - first_rec_no + 1;
      ++r;
      continue;
    }
    // The records up to the next pending one are read in one call: a read
    // per record costs a system call per record.
    int32_t run_end = r + 1;
    while (run_end < end && (log == nullptr || log->FindPending(run_end) == nullptr)) ++run_end;
    const int64_t bytes = int64_t{run_end - r} * RecordSize;
    file->Seek(layout.RecordOffset(r), base::TSeekOrigin::soBeginning);
    const int64_t got = std::max<int64_t>(0, file->Read(At(r), bytes));
    // Only whole records count: 250 of 300 bytes at 100 per record keeps two, and the error names
    // the third.
    const int32_t whole = static_cast<int32_t>(std::min(got, bytes) / RecordSize);
    for (int32_t k = r; k < r + whole; ++k) {
      if (table.Header.Encrypted != 0) source_.Decrypt(At(k));
      // Counted only once whole: a failed read leaves no half record behind.
      RecordCount = k - first_rec_no + 1;
    }
    if (got < bytes)
      PageError("ReadRecords", "record " + std::to_string(r + whole) + " read error");
    r = run_end;
  }
}

// Empties the slot but keeps its buffer. Page number -1 marks it free for GetPageToUse.
void TRecordsPage::ResetPage(int32_t page_no) {
  PageNo = page_no;
  AccessCount = 0;
  LastAccessTime = base::GetCoarseTickCount();
  FirstRecNo = page_no * MaxRecordCount;
  RecordCount = 0;
}

TSlRecordsArray::TSlRecordsArray(TRecordSource source, bool cache_disabled)
    : source_(std::move(source)), cache_disabled_(cache_disabled) {
  InitPages();
}

void TSlRecordsArray::InitPages() {
  const int32_t records = source_.Table.Header.RecordCount;
  const uint64_t room =
      base::AvailablePhysicalMemory() / 3 / static_cast<uint64_t>(source_.Table.Layout.RecordSize);
  // Large pages need the whole table to fit in a third of the available memory.
  if (static_cast<uint64_t>(records) > room || cache_disabled_) large_pages_ = false;
  if (large_pages_) {
    const int32_t size = source_.CacheSize;
    // A cache size of 300 gives 101 records per page, so 50 pages hold 5050 records; a larger
    // table uses single-record pages.
    records_per_page_ = size == -1 ? 1000 : (size < 0 ? 0 : size) / 3 + 1;
    page_count_ = 50;
    if (static_cast<int64_t>(page_count_) * records_per_page_ < records) large_pages_ = false;
  }
  if (!large_pages_) {
    page_map_ = TSlSortedIntArray();
    records_per_page_ = 1;
    page_count_ = 25;
  }
  pages_.clear();
  pages_.resize(static_cast<size_t>(page_count_));
  append_page_index_ = -1;
  page_evicted_ = false;
}

void TSlRecordsArray::CheckPageMode() {
  if (!large_pages_ || !page_evicted_) return;
  // The switch destroys the pages, so a locked one puts it off to a later call.
  for (const auto& p : pages_)
    if (p && p->LockCount > 0) return;
  large_pages_ = false;
  InitPages();
}

int32_t TSlRecordsArray::FindPage(int32_t page_no) const {
  if (page_map_.Count() == 1) return page_map_.Key(0) == page_no ? page_map_.Value(0) : -1;
  return page_map_.ValueOf(page_no);
}

// Returns a slot already mapped to page_no but empty; the caller must load it or append to it.
// Free slots are taken first, then an unlocked page chosen by age. The append page and locked
// pages are passed over.
int32_t TSlRecordsArray::GetPageToUse(int32_t page_no) {
  const uint32_t now = base::GetCoarseTickCount();
  int32_t choice = -1;
  for (int32_t i = 0; i < page_count_; ++i) {
    if (i == append_page_index_) continue;
    std::unique_ptr<TRecordsPage>& p = pages_[static_cast<size_t>(i)];
    if (!p) {
      p = std::make_unique<TRecordsPage>(records_per_page_, source_);
      choice = i;
      break;
    }
    if (p->LockCount != 0) continue;
    if (p->PageNo == -1) {
      choice = i;
      break;
    }
    if (choice < 0) {
      choice = i;
    } else {
      const TRecordsPage& c = Slot(choice);
      // The first unlocked page is the fallback; a later one replaces it only if older and unused
      // for over 100 ms. Signed differences survive the tick counter's wrap: from 0xFFFFFFF0 to
      // 0x100 is 272 ms.
      if (static_cast<int32_t>(now - p->LastAccessTime) > 100 &&
          static_cast<int32_t>(p->LastAccessTime - c.LastAccessTime) < 0)
        choice = i;
    }
  }
  if (choice < 0) ArrayError("GetPageToUse", "There are no free pages.");
  TRecordsPage& page = Slot(choice);
  // The old page's entry goes whenever the slot held a page, touched or
  // not: a stale entry would point at the reused slot.
  if (page.PageNo >= 0) {
    if (page_map_.IndexOf(page.PageNo) >= 0) page_map_.Delete(page.PageNo);
    // Losing a page that was in use shows that the large pages no longer hold the table;
    // CheckPageMode acts on it later.
    if (page.AccessCount > 0) page_evicted_ = true;
  }
  page_map_.Add(page_no, choice);
  page.ResetPage(page_no);
  return choice;
}

void TSlRecordsArray::LoadLastPage() {
  const int32_t records = source_.Table.Header.RecordCount;
  if (static_cast<int64_t>(records) > static_cast<int64_t>(page_count_) * records_per_page_) {
    page_evicted_ = true;
    CheckPageMode();
  }
  // With 1000 per page, 2500 records end in page 2. An empty table gets page 0 with nothing to
  // load, ready for the first append.
  const int32_t last = records > 0 ? (records - 1) / records_per_page_ : 0;
  const int32_t slot = GetPageToUse(last);
  append_page_index_ = slot;
  if (records > 0) {
    try {
      Slot(slot).LoadPage(last);
    } catch (...) {
      append_page_index_ = -1;  // the next access loads it again
      throw;
    }
  }
}

uint8_t* TSlRecordsArray::GetRecordPtr(int32_t rec_no) {
  // Fixes the append slot first, so that GetPageToUse below cannot hand it out.
  if (append_page_index_ == -1) LoadLastPage();
  if (rec_no < 0) PageError("GetRecordPtr", "Cannot find record");
  const int32_t page_no = PageNoOfRecord(rec_no);
  int32_t slot = FindPage(page_no);
  if (slot < 0) {
    slot = GetPageToUse(page_no);
    Slot(slot).LoadPage(page_no);
  }
  return Slot(slot).GetRecordPtr(rec_no);
}

int32_t TSlRecordsArray::LoadedSlot(int32_t rec_no, const char* method) {
  const int32_t slot = rec_no < 0 ? -1 : FindPage(PageNoOfRecord(rec_no));
  if (slot < 0) ArrayError(method, "Page is already unloaded.");
  return slot;
}

void TSlRecordsArray::LockRecordPage(int32_t rec_no) {
  // Brings the page in, since LoadedSlot only looks it up and throws when it is absent.
  GetRecordPtr(rec_no);
  ++Slot(LoadedSlot(rec_no, "LockRecordPage")).LockCount;
}

void TSlRecordsArray::UnlockRecordPage(int32_t rec_no) {
  TRecordsPage& p = Slot(LoadedSlot(rec_no, "UnlockRecordPage"));
  if (p.LockCount > 0) --p.LockCount;
}

void TSlRecordsArray::ReadRun(int32_t first, int32_t count,
                              const std::function<void(int32_t, const uint8_t*)>& visit) {
  // Runs of about 256 KiB: long enough for few reads, short enough for
  // records of any size.
  const int32_t per_run = std::max<int32_t>(1, (256 * 1024) / std::max<int32_t>(1, source_.Table.Layout.RecordSize));
  if (count <= 0) return;
  // A page outside the slots, so a pass over the whole table evicts nothing. The pointer given to
  // visit holds only during that call, as the next run overwrites the buffer.
  TRecordsPage run(std::min(count, per_run), source_);
  for (int32_t r = first; r < first + count; r += run.MaxRecordCount) {
    run.ReadRecords(r, std::min(first + count - r, run.MaxRecordCount));
    for (int32_t k = 0; k < run.RecordCount; ++k) visit(r + k, run.GetRecordPtr(r + k));
  }
}

uint8_t* TSlRecordsArray::AppendRecord(const uint8_t* buffer) {
  CheckPageMode();
  // The mode check above may have dropped all pages, and the append page with them.
  if (append_page_index_ == -1) LoadLastPage();
  TRecordsPage* last = &Slot(append_page_index_);
  if (last->RecordCount >= last->MaxRecordCount) {
    // The full page is still the append page while a slot is sought, so it is not chosen;
    // afterwards it can be reused like the others.
    append_page_index_ = GetPageToUse(last->PageNo + 1);
    last = &Slot(append_page_index_);
  }
  return last->AppendRecord(buffer);
}

void TSlRecordsArray::DeleteRecord(int32_t rec_no) {
  if (append_page_index_ == -1) LoadLastPage();
  // The caller has already lowered the count: after a delete from 5 records it is 4, the number of
  // the record to move.
  const int32_t old_last = source_.Table.Header.RecordCount;
  TRecordsPage& last = Slot(append_page_index_);
  if (rec_no != old_last) {
    const int32_t slot = FindPage(PageNoOfRecord(rec_no));
    // A page that is not loaded needs no copy: its next load reads the moved record from the log
    // or the file.
    if (slot >= 0 && Slot(slot).ContainsRecord(rec_no))
      last.CopyRecords(old_last, Slot(slot).GetRecordPtr(rec_no), 1);
  }
  last.DeleteLastRecord();
  // With 1000 per page, deleting from 2001 records empties page 2, and page 1 becomes the append
  // page. Page 0 stays even when empty, to take the next append.
  if (last.RecordCount == 0 && last.PageNo > 0) {
    const int32_t previous = last.PageNo - 1;
    // The map entry goes first, because ResetPage wipes the page number that is its key.
    page_map_.Delete(last.PageNo);
    last.ResetPage(-1);
    const int32_t slot = FindPage(previous);
    if (slot >= 0) {
      append_page_index_ = slot;
    } else {
      // Cleared so that the slot just freed can be chosen again.
      append_page_index_ = -1;
      const int32_t s = GetPageToUse(previous);
      append_page_index_ = s;
      Slot(s).LoadPage(previous);
    }
  }
}

}  // namespace engine
