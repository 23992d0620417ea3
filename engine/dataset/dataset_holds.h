// Scoped holds of the dataset table operations.
#pragma once

#include <string>

#include "engine/database/database_manager.h"
#include "engine/dataset/solo_dataset.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"

namespace engine {

// One of a dataset's database attachment flags; a flag the dataset already
// held stays held afterwards.
class TFlagHold {
 public:
  TFlagHold(TSoloDataset& ds, TDatabaseFlag flag) : ds_(ds), flag_(flag), held_(ds.DatabaseFlag(flag)) {
    ds_.SetDatabaseFlag(flag_, true);
  }
  ~TFlagHold() {
    if (held_) return;
    try {
      ds_.SetDatabaseFlag(flag_, false);
    } catch (...) {
      // The database is let go as far as it can be; a destructor never raises.
    }
  }
  TFlagHold(const TFlagHold&) = delete;
  TFlagHold& operator=(const TFlagHold&) = delete;
  // The flag stays held past the scope.
  void Keep() { held_ = true; }

 private:
  TSoloDataset& ds_;
  TDatabaseFlag flag_;
  bool held_;
};

// A dataset in its database manager's list for a scope: added (or, when
// already listed, adopted) and taken out at the end unless kept.
class TDatasetListing {
 public:
  enum TStart { Add, Adopt };
  TDatasetListing(TSoloDatabaseManager* dbm, TSoloDatasetBase& ds, TStart start = Add)
      : dbm_(dbm), ds_(ds) {
    if (start == Add && dbm_ != nullptr) dbm_->AddDataset(&ds_);
  }
  // RemoveDataset only edits lists (freeing a manager left unused).
  ~TDatasetListing() {
    if (!kept_ && dbm_ != nullptr) dbm_->RemoveDataset(&ds_);
  }
  TDatasetListing(const TDatasetListing&) = delete;
  TDatasetListing& operator=(const TDatasetListing&) = delete;
  void Keep() { kept_ = true; }

 private:
  TSoloDatabaseManager* dbm_;
  TSoloDatasetBase& ds_;
  bool kept_ = false;
};

// A table manager acquired from the registry for a scope and released at
// its end (freed then unless a dataset is connected to it).
class TManagerHold {
 public:
  TManagerHold(const std::string& table, TSoloDatabaseManager* dbm)
      : m_(slGetDataManager(table, dbm)) {}
  ~TManagerHold() { slReleaseDataManager(m_); }
  TManagerHold(const TManagerHold&) = delete;
  TManagerHold& operator=(const TManagerHold&) = delete;
  TSoloDataManager* operator->() const { return m_; }
  TSoloDataManager& operator*() const { return *m_; }

 private:
  TSoloDataManager* m_;
};

}  // namespace engine
