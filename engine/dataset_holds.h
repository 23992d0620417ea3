// Scoped holds of the dataset table operations.
#pragma once

#include <string>

#include "engine/data_manager.h"
#include "engine/solo_dataset.h"

namespace engine {

// One of a dataset's database attachment flags; a flag the dataset already
// held stays held afterwards.
class TFlagHold {
 public:
  TFlagHold(TSoloDataset& ds, int flag) : ds_(ds), flag_(flag), held_(ds.DatabaseFlag(flag)) {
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

 private:
  TSoloDataset& ds_;
  int flag_;
  bool held_;
};

// A table manager from the registry, released when no dataset uses it.
class TManagerHold {
 public:
  TManagerHold(const std::string& table, TSoloDatabaseManager* dbm)
      : m_(slGetDataManager(table, dbm)) {}
  ~TManagerHold() {
    if (m_->DatasetCount() == 0) delete m_;
  }
  TManagerHold(const TManagerHold&) = delete;
  TManagerHold& operator=(const TManagerHold&) = delete;
  TSoloDataManager* operator->() const { return m_; }
  TSoloDataManager& operator*() const { return *m_; }

 private:
  TSoloDataManager* m_;
};

}  // namespace engine
