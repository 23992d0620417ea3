// Plain record reads (through the page cache) and queued record writes
// (encrypted in an encrypted table).
#include <cstring>
#include <vector>

#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"

namespace engine {

void TSoloDataManager::ReadRecord(int32_t rec_no, uint8_t* buffer) {
  TManagerLock l(*this);
  if (rec_no < 0 || rec_no >= table_.Header.RecordCount)
    throw base::Exception("Error in TSoloDataManager.ReadRecord - record " +
                          std::to_string(rec_no) + " out of range");
  // The caller's buffer must hold RecordSize bytes. The copy is made under the lock, so the caller
  // keeps no pointer into the page cache.
  std::memcpy(buffer, Records().GetRecordPtr(rec_no), static_cast<size_t>(table_.Layout.RecordSize));
}

void TSoloDataManager::QueueRecordWrite(int32_t rec_no, const uint8_t* plain) {
  TManagerLock l(*this);
  if (table_.Header.Encrypted == 0) {
    table_.WriteLog->Add(kLogRecordWrite, plain, table_.Layout.RecordSize, rec_no, nullptr, 0);
    return;
  }
  // Encryption works in place, so it is done on a copy and the caller's record stays plain.
  std::vector<uint8_t> copy(plain, plain + table_.Layout.RecordSize);
  ChangeBufferEncryption(copy.data(), true);
  table_.WriteLog->Add(kLogRecordWrite, copy.data(), table_.Layout.RecordSize, rec_no, nullptr, 0);
}

int32_t TSoloDataManager::AppendRecord(const uint8_t* plain) {
  TManagerLock l(*this);
  if (table_.ReadOnly) base::RaiseError("TSoloDataManager", "AppendRecord", "table is read only.");
  slAddRecord(plain, -1);
  // Relies on slAddRecord having raised RecordCount: going from 5 to 6 records returns 5. The lock
  // is held throughout, so no other append can come between.
  return table_.Header.RecordCount - 1;
}

}  // namespace engine
