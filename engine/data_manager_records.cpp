// Plain record reads (through the page cache) and queued record writes
// (encrypted in an encrypted table).
#include <cstring>
#include <vector>

#include "engine/data_manager.h"
#include "platform/base/exception.h"

namespace engine {

void TSoloDataManager::ReadRecord(int32_t rec_no, uint8_t* buffer) {
  TManagerLock l(*this);
  // Valid numbers run from 0 to RecordCount - 1. The caller's buffer must have room for
  // layout_.RecordSize bytes.
  if (rec_no < 0 || rec_no >= header_.RecordCount)
    throw base::Exception("Error in TSoloDataManager.ReadRecord - record " +
                          std::to_string(rec_no) + " out of range");
  std::memcpy(buffer, Records().GetRecordPtr(rec_no), static_cast<size_t>(layout_.RecordSize));
}

void TSoloDataManager::QueueRecordWrite(int32_t rec_no, const uint8_t* plain) {
  TManagerLock l(*this);
  if (header_.Encrypted == 0) {
    write_log_->Add(kLogRecordWrite, plain, layout_.RecordSize, rec_no, nullptr, 0);
    return;
  }
  // Encryption works in place, so it is done on a copy and the caller's record stays plain.
  std::vector<uint8_t> copy(plain, plain + layout_.RecordSize);
  ChangeBufferEncryption(copy.data(), true);
  write_log_->Add(kLogRecordWrite, copy.data(), layout_.RecordSize, rec_no, nullptr, 0);
}

int32_t TSoloDataManager::AppendRecord(const uint8_t* plain) {
  TManagerLock l(*this);
  if (read_only_) base::RaiseError("TSoloDataManager", "AppendRecord", "table is read only.");
  slAddRecord(plain, -1);
  // The new record is the last one: growing from 5 to 6 records returns 5. The lock is held across
  // both steps so that the count still belongs to this append.
  return header_.RecordCount - 1;
}

}  // namespace engine
