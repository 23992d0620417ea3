// Pieces the database maintenance operations share: the component attached
// to its database manager without being connected, the container opened
// for a rewrite, and the container's progress reports passed on as the
// component's.
#pragma once

#include <string>

#include "engine/database/database.h"

namespace storage {
class TSoloFileSystem;
}

namespace engine {

class TSoloDatabaseManager;

// Attaches the component to the manager of its store for a scope. The
// component's ReadOnly setting is kept; when something connected the
// component meanwhile (a table listing its names), it is closed again.
class TMaintenanceAttach {
 public:
  explicit TMaintenanceAttach(TSoloDatabase& db);
  ~TMaintenanceAttach();
  TMaintenanceAttach(const TMaintenanceAttach&) = delete;
  TMaintenanceAttach& operator=(const TMaintenanceAttach&) = delete;
  TSoloDatabaseManager* operator->() const { return manager_; }

 private:
  TSoloDatabase& db_;
  TSoloDatabaseManager* manager_;
  bool read_only_;
};

// The component's container from the registry, for reading and writing,
// with the component's password. Raises head + invalid_password when the
// file is an encrypted container that does not open, head + not_opened
// when it does not open otherwise, and head + "Some datasets are
// connected." while files of it are open (a rewrite would pull them away).
storage::TSoloFileSystem& MaintenanceContainer(const TSoloDatabase& db, const std::string& head,
                                               const std::string& invalid_password,
                                               const std::string& not_opened);

// Passes the container's progress reports to the component for a scope,
// scaled, with the component's cancel flag handed back to the container.
class TContainerProgress {
 public:
  TContainerProgress(storage::TSoloFileSystem& fs, TSoloDatabase& db, TSlProgressProcess process,
                     double scale);
  ~TContainerProgress();
  TContainerProgress(const TContainerProgress&) = delete;
  TContainerProgress& operator=(const TContainerProgress&) = delete;

 private:
  storage::TSoloFileSystem& fs_;
};

}  // namespace engine
