// The table manager's BLOB entry points: each takes the manager's lock and
// hands over to its BLOB store.
#include "engine/table_manager/data_manager.h"

namespace engine {

void TSoloDataManager::LoadBLOBHeaders() {
  TManagerLock l(*this);
  blob_.LoadHeaders();
}

void TSoloDataManager::SaveBLOBHeaders(bool force) {
  TManagerLock l(*this);
  blob_.SaveHeaders(force);
}

void TSoloDataManager::slAddBLOBRecord() {
  TManagerLock l(*this);
  blob_.AddRecord();
}

void TSoloDataManager::slDeleteBLOBRecord(int32_t rec_no) {
  TManagerLock l(*this);
  blob_.DeleteRecord(rec_no);
}

void TSoloDataManager::DeleteBLOBValue(int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  blob_.DeleteValue(field_no, rec_no);
}

void TSoloDataManager::ReadBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  blob_.ReadValue(stream, field_no, rec_no);
}

std::string TSoloDataManager::ReadBLOBBytes(int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  // The returned string is built before the lock guard is destroyed, so the whole read happens
  // under the lock. ReadBLOBPacked works the same way.
  return blob_.ReadBytes(field_no, rec_no);
}

TPackedBlob TSoloDataManager::ReadBLOBPacked(int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  return blob_.ReadPacked(field_no, rec_no);
}

void TSoloDataManager::WriteBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no) {
  TManagerLock l(*this);
  // The flush check runs only when the store returns true. CheckAutoFlush takes the manager's lock
  // again while it is held here, so the lock must be re-entrant. It may also call SaveBLOBHeaders,
  // which is why it has to wait until WriteValue has returned.
  if (blob_.WriteValue(stream, field_no, rec_no)) CheckAutoFlush();
}

}  // namespace engine
