/*
 * Carries the settings of a table component onto the dataset it derives from. Names go through
 * SetNames, where a null pointer stands for a name that is left as it is. Index choices are
 * remembered while the table is closed and applied at once when it is open. The getters for BLOB
 * settings, encryption and automatic indexes answer from the table manager while one is attached,
 * otherwise from the stored setting.
 */
#include "engine/dataset/solo_table.h"

#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

// Setting the name it already has returns before the closed check, so that is allowed on an open
// table too.
void TSoloTable::SetTableName(const std::string& name) {
  if (name == TableName()) return;
  CheckInactive();
  SetNames(&name, nullptr, nullptr, nullptr);
}

void TSoloTable::SetDatabaseName(const std::string& name) {
  Close();
  const std::string empty;
  SetNames(nullptr, &name, name.empty() ? nullptr : &empty, nullptr);
}

void TSoloTable::SetDatabaseFileName(const std::string& name) {
  Close();
  const std::string empty;
  SetNames(nullptr, name.empty() ? nullptr : &empty, &name, nullptr);
}

void TSoloTable::SetSessionName(const std::string& name) {
  CheckInactive();
  SetNames(nullptr, nullptr, nullptr, &name);
}

void TSoloTable::SetIndexName(const std::string& name) {
  TDatasetLock l(*this);
  index_name_ = name;
  index_field_names_.clear();
  if (!TableOpened()) return;
  // The field names are already cleared here, even when the index itself stays.
  if (CurrentIndexNo() >= 0 && CurrentIndexNo() < DMHandle()->IndexCount() &&
      base::SameText(DMHandle()->Index(CurrentIndexNo()).IndexName, name))
    return;
  if (name.empty()) {
    SelectDefaultIndex();
    return;
  }
  // The hold spans both index switches; the catch gives it back, since the holds are counted and a
  // missed one would keep updates off.
  DisableViewUpdates();
  try {
    SelectDefaultIndex();
    OpenIndex(name, -1);
  } catch (...) {
    EnableViewUpdates();
    throw;
  }
  EnableViewUpdates();
  // Under a caller's own hold the count is still above 0, and the resync is skipped.
  if (!ViewUpdatesDisabled() && Active()) {
    Resync();
  }
}

void TSoloTable::SetIndexFieldNames(const std::string& names) {
  TDatasetLock l(*this);
  index_field_names_ = names;
  index_name_.clear();
  if (!TableOpened()) return;
  SelectDefaultIndex();
  if (names.empty()) return;
  const int32_t n = FindIndexForFields(names, "*", true);
  if (n < 0) throw base::Exception("Index for fields \"" + names + "\" does not exist.");
  OpenIndex("", n);
}

storage::TCompressionLevel TSoloTable::BLOBCompression() const {
  if (DMHandle() != nullptr) return static_cast<storage::TCompressionLevel>(DMHandle()->CurBLOBCompression());
  return static_cast<storage::TCompressionLevel>(blob_compression_);
}

void TSoloTable::SetBLOBCompression(storage::TCompressionLevel level) {
  if (!TableOpened()) blob_compression_ = level;
}

int32_t TSoloTable::BLOBBlockSize() const {
  if (DMHandle() != nullptr) return DMHandle()->BlobFileHeader().BlockSize;
  return blob_block_size_;
}

void TSoloTable::SetBLOBBlockSize(int32_t size) {
  if (!TableOpened()) blob_block_size_ = size;
}

bool TSoloTable::Encrypted() const {
  if (DMHandle() != nullptr) return DMHandle()->Header().Encrypted != 0;
  return encrypted_;
}

void TSoloTable::SetReadOnly(bool value) {
  if (TableOpened()) Close();
  TSoloDatasetBase::SetReadOnly(value);
}

void TSoloTable::SetExclusive(bool value) {
  if (TableOpened())
    throw base::Exception("Error in TSoloTable.SetExclusive - table is opened.");
  TSoloDatasetBase::SetExclusive(value);
}

void TSoloTable::SetInMemory(bool value) {
  TDatasetLock l(*this);
  if (!TableOpened()) {
    TSoloDatasetBase::SetInMemory(value);
    return;
  }
  const bool leaves_memory = InMemory() && !value;
  if (leaves_memory) InternalSaveTable();
  Close();
  // Runs before the mode flag changes, so the delete still meets the memory table.
  if (leaves_memory) InternalDeleteTable();
  TSoloDatasetBase::SetInMemory(value);
  Open();
}

bool TSoloTable::AutoIndexes() const {
  if (DMHandle() == nullptr) return auto_indexes_;
  int automatic = 0;
  for (int32_t i = 0; i < DMHandle()->IndexCount(); ++i)
    if (DMHandle()->Index(i).Automatic()) ++automatic;
  // One automatic index alone answers false, two answer true.
  return automatic > 1;
}

std::string TSoloTable::CurrentVersion() { return "5.40 "; }

}  // namespace engine
