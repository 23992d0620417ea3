// Plain record reads and writes of the table manager: through the write
// log, encrypted in an encrypted table.
#include <cstring>
#include <vector>

#include "engine/data_manager.h"
#include "platform/base/exception.h"

namespace engine {

void TSoloDataManager::ReadRecord(int32_t rec_no, uint8_t* buffer) {
  TManagerLock l(*this);
  if (rec_no < 0 || rec_no >= header_.RecordCount)
    throw base::Exception("Error in TSoloDataManager.ReadRecord - record " +
                          std::to_string(rec_no) + " out of range");
  const uint8_t* pending = write_log_ ? write_log_->FindPending(rec_no) : nullptr;
  if (pending != nullptr) {
    std::memcpy(buffer, pending, static_cast<size_t>(layout_.RecordSize));
  } else {
    data_file_->SetPosition(layout_.RecordOffset(rec_no));
    data_file_->ReadBuffer(buffer, layout_.RecordSize);
  }
  if (header_.Encrypted != 0) ChangeBufferEncryption(buffer, false);
}

void TSoloDataManager::QueueRecordWrite(int32_t rec_no, const uint8_t* plain) {
  TManagerLock l(*this);
  if (header_.Encrypted == 0) {
    write_log_->Add(kLogRecordWrite, plain, layout_.RecordSize, rec_no, nullptr, 0);
    return;
  }
  std::vector<uint8_t> copy(plain, plain + layout_.RecordSize);
  ChangeBufferEncryption(copy.data(), true);
  write_log_->Add(kLogRecordWrite, copy.data(), layout_.RecordSize, rec_no, nullptr, 0);
}

int32_t TSoloDataManager::AppendRecord(const uint8_t* plain) {
  TManagerLock l(*this);
  if (read_only_) base::RaiseError("TSoloDataManager", "AppendRecord", "table is read only.");
  int32_t id;
  std::memcpy(&id, plain + layout_.DataSize, 4);
  if (id >= header_.LastRecordId) header_.LastRecordId = id;
  ++header_.ChangeCounter;
  const int32_t rec_no = header_.RecordCount;
  std::vector<uint8_t> other(static_cast<size_t>(layout_.RecordSize));
  for (int32_t i = 0; i < IndexCount(); ++i) {
    if (!IndexValid(i)) continue;
    TSlIntArray& a = IndexArray(i);
    int32_t lo = 0, hi = a.Count();  // first entry sorting after the new record
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      ReadRecord(a[mid], other.data());
      if (CompareKeys(*this, Index(i), plain, other.data()) < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    a.Insert(lo, rec_no);
  }
  ++header_.RecordCount;
  QueueRecordWrite(rec_no, plain);
  CheckAutoFlush();
  return rec_no;
}

}  // namespace engine
