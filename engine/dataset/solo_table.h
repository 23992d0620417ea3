// The table component: one table of a database through the dataset
// interface, with the settings a form gives it. Setting IndexName to the
// current index's name in any letter case changes nothing; an empty name
// selects record order.
#pragma once

#include <string>

#include "engine/dataset/solo_dataset.h"
#include "storage/compression.h"

namespace engine {

class TSoloTable : public TSoloDataset {
 public:
  TSoloTable() = default;
  ~TSoloTable() override = default;

  void SetTableName(const std::string& name);
  // Close the dataset; a non-empty value clears the other name.
  void SetDatabaseName(const std::string& name);
  void SetDatabaseFileName(const std::string& name);
  void SetSessionName(const std::string& name);

  const std::string& IndexName() const { return index_name_; }
  void SetIndexName(const std::string& name);
  const std::string& IndexFieldNames() const { return index_field_names_; }
  void SetIndexFieldNames(const std::string& names);

  storage::TCompressionLevel BLOBCompression() const;
  void SetBLOBCompression(storage::TCompressionLevel level);  // ignored while open
  int32_t BLOBBlockSize() const;
  void SetBLOBBlockSize(int32_t size);  // ignored while open
  bool Encrypted() const;
  void SetEncrypted(bool value) { encrypted_ = value; }
  void SetReadOnly(bool value);  // closes an open table first
  void SetExclusive(bool value);  // raises while the table is open
  // On an open table the table is reopened in the new mode. Leaving memory
  // writes the table to the database's store first and deletes the memory
  // copy once the table is closed; a failed save changes nothing.
  void SetInMemory(bool value);
  bool AutoIndexes() const;
  void SetAutoIndexes(bool value) { auto_indexes_ = value; }
  bool CacheEnabled() const { return !CacheDisabled(); }
  void SetCacheEnabled(bool value) { SetCacheDisabled(!value); }
  bool StoreDefs() const { return store_defs_; }
  void SetStoreDefs(bool value) { store_defs_ = value; }
  // "5.40 " on every machine; writing it changes nothing.
  static std::string CurrentVersion();

  // The master this table follows as its detail (master_detail.h).
  data::TDataSource* MasterSource() const { return MasterDetail().MasterSource(); }
  void SetMasterSource(data::TDataSource* source) { MasterDetail().SetMasterSource(source); }
  const std::string& MasterFields() const { return MasterDetail().MasterFields(); }
  void SetMasterFields(const std::string& names) { MasterDetail().SetMasterFields(names); }
  data::TDataSource* GetDataSource() const override { return MasterSource(); }

  void CreateTable() { InternalCreateTable(); }
  void DeleteTable() { InternalDeleteTable(); }
  bool RepairTable(std::string& log) { return InternalRepairTable(log); }

 protected:
  // The master's values go into the key fields before OnNewRecord runs.
  void DoOnNewRecord() override {
    MasterDetail().CopyMasterValues();
    TSoloDataset::DoOnNewRecord();
  }

 private:
  bool store_defs_ = false;
};

}  // namespace engine
