// The engine-wide state: the session list with the default session, the
// registries of database managers and table managers with their locks, and
// the registry of plain file systems.
//
// Lock order when nested: the session lock, a table manager's lock, the
// database-manager lock, the plain file system registry's lock. The
// table-manager registry lock is held only while a table manager is looked
// up, created or freed.
//
// The engine starts on first use. ShutdownEngine frees the sessions (closing
// their databases), then the remaining table managers, then the database
// managers and the plain file systems; components an application made must
// be destroyed before it.
#pragma once

#include <memory>
#include <vector>

#include "engine/database/database_manager.h"
#include "engine/database/session.h"
#include "engine/table_manager/data_manager_registry.h"
#include "platform/base/lock.h"
#include "storage/files/pfs_manager.h"

namespace engine {

class TSoloDataManager;

struct TEngineState final : TDatabaseManagerHost {
  TSoloSessionList Sessions;
  TSoloSession* DefaultSession = nullptr;
  std::vector<std::unique_ptr<TSoloDatabaseManager>> DatabaseManagers;
  TDataManagerRegistry DataManagers;

  ~TEngineState() override { Shutdown(); }
  // Frees sessions, table managers and database managers; idempotent.
  void Shutdown();

  storage::TPFSManager& PFSManager() override { return pfs_manager_; }
  base::TCriticalSection& DatabaseManagerLock() override { return database_manager_lock_; }
  void Release(TSoloDatabaseManager* manager) override;

 private:
  base::TCriticalSection database_manager_lock_;
  storage::TPFSManager pfs_manager_;
  bool shut_down_ = false;
};

TEngineState& Engine();
bool EngineRunning();
void ShutdownEngine();

// The table manager of a table in a store, from the engine's registry (see
// TDataManagerRegistry::Acquire for its errors).
TSoloDataManager* slGetDataManager(const std::string& table_name,
                                   TSoloDatabaseManager* database_manager);
// The database manager of a component's store, made when none is registered.
TSoloDatabaseManager* GetDatabaseManager(TDatabaseLink* db);
// Gives back a manager acquired with no dataset of the caller's connected:
// it is freed when no dataset is connected.
void slReleaseDataManager(TSoloDataManager* manager);

}  // namespace engine
