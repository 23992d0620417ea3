// Creating, deleting, renaming and saving the dataset's table, and the
// listing of a database's tables. Each needs the dataset closed and no
// other dataset on the table; the database is attached only for the
// operation (TDatabaseFlag).
#include <algorithm>

#include "engine/database/database_manager.h"
#include "engine/dataset/dataset_holds.h"
#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

// An existing table of the same name is replaced. The busy check and the delete come before the
// manager receives the new table's settings, and CreateTable runs last because it works from those
// settings and definitions.
void TSoloDataset::InternalCreateTable() {
  TDatasetLock l(*this);
  if (Active())
    throw base::Exception(
        "TSoloDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
  // Settled before the flag hold below, because that hold is what attaches the database. A dataset
  // that already has a database name or file keeps it.
  if (InMemory() && database_name_.empty() && database_file_name_.empty()) database_name_ = "MEMORY";
  TFlagHold flag(*this, TDatabaseFlag::dfTableOperation);
  if (!database_file_name_.empty() && !database_manager_->DatabaseExists())
    database_manager_->CreateDatabase();
  {
    // This hold ends with the block, so it is gone before InternalDeleteTable takes a hold of its
    // own on the same table.
    TManagerHold m(table_name_, database_manager_);
    if (m->DatasetCount() > 0)
      throw base::Exception("TSoloDataSet.InternalCreateTable - Table is busy, table " + table_name_);
  }
  // InternalDeleteTable takes the dataset lock again while this method still holds it, so the lock
  // must allow re-entry by its own thread.
  if (Exists()) InternalDeleteTable();
  if (blob_block_size_ < 1)
    throw base::Exception("TSoloDataSet.InternalCreateTable - BlobBlockSize must be > 0");
  TManagerHold m(table_name_, database_manager_);
  m->SetCurBLOBCompression(blob_compression_);
  m->SetCurBLOBBlockSize(blob_block_size_);
  m->SetCurEncrypted(encrypted_);
  m->SetPassword(Password());
  // Completes the definitions from the dataset's field objects. A definition already present under
  // the field's name wins, fields of kinds other than fkData are left out, and a second create
  // adds nothing because IndexOf now finds the names.
  for (int f = 0; f < FieldCount(); ++f) {
    data::TField& field = Fields(f);
    if (field.FieldKind() == data::fkData && FieldDefs().IndexOf(field.FieldName()) < 0)
      FieldDefs().Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
  }
  std::vector<TFieldDef> fields;
  for (const data::TFieldDef& d : FieldDefs())
    fields.push_back({d.Name, d.DataType, d.Size, d.Required});
  std::vector<TIndexDef> indexes;
  for (const data::TIndexDef& d : IndexDefs())
    indexes.push_back({d.Name, d.Fields, d.Options, d.DescFields, d.CaseInsFields});
  m->CreateTable(fields, indexes, auto_indexes_, CacheSize());
}

void TSoloDataset::InternalDeleteTable() {
  TDatasetLock l(*this);
  if (Active()) throw base::Exception("Error in TSoloDataset.InternalDeleteTable - table is opened.");
  TFlagHold flag(*this, TDatabaseFlag::dfTableDelete);
  TManagerHold m(table_name_, database_manager_);
  if (m->DatasetCount() > 0)
    throw base::Exception("TSoloDataSet.InternalDeleteTable - Table is busy, table " + table_name_);
  // An in-memory dataset deletes the memory copy, never the files it was
  // loaded from (and, leaving memory, just saved to).
  m->SetFileStoreMode(InMemory() ? storage::fsmMemory : 0);
  m->DeleteTable();
}

void TSoloDataset::InternalRenameTable(const std::string& new_name) {
  TDatasetLock l(*this);
  if (Active()) throw base::Exception("Error in TSoloDataset.InternalRenameTable - table is opened.");
  {
    TFlagHold flag(*this, TDatabaseFlag::dfTableOperation);
    TManagerHold m(table_name_, database_manager_);
    if (m->DatasetCount() > 0)
      throw base::Exception("TSoloDataSet.InternalRenameTable - Table is busy, table " + table_name_);
    m->RenameTable(new_name);
  }
  // Reached only when RenameTable has returned. If it throws, the dataset keeps the old name, and
  // the manager hold taken under that name has already ended here.
  table_name_ = new_name;
}

// Unlike create, delete and rename, this needs the dataset open: it works through dm_, the manager
// already in use, and so takes neither a database flag nor a manager hold.
void TSoloDataset::InternalSaveTable() {
  TDatasetLock l(*this);
  if (!Active()) throw base::Exception("TSoloDataset.InternalSaveTable - table is not opened.");
  if (!InMemory())
    throw base::Exception("TSoloDataset.InternalSaveTable - table is not in in-memory mode.");
  dm_->SaveTable();
}

// An open dataset answers without asking the database. Otherwise the table counts as existing when
// its ".dat" file does, and a base::Exception on the way becomes false, so false can also mean
// that the check failed.
bool TSoloDataset::Exists() {
  if (Active()) return true;
  try {
    TFlagHold flag(*this, TDatabaseFlag::dfTableOperation);
    return database_manager_->FileExists(table_name_ + ".dat", 0);
  } catch (const base::Exception&) {
    return false;
  }
}

void TSoloDataset::GetTableNames(std::vector<std::string>& list) {
  TDatasetLock l(*this);
  TFlagHold flag(*this, TDatabaseFlag::dfTableOperation);
  database_manager_->GetTableNames(list);
}

}  // namespace engine
