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

#include "engine/database_manager.h"
#include "engine/session.h"
#include "platform/base/lock.h"
#include "storage/files/pfs_manager.h"

namespace engine {

class TSoloDataManager;

struct TEngineState {
  TSoloSessionList Sessions;
  TSoloSession* DefaultSession = nullptr;
  base::TCriticalSection DatabaseManagerLock;
  base::TCriticalSection DataManagerLock;
  std::vector<std::unique_ptr<TSoloDatabaseManager>> DatabaseManagers;
  std::vector<TSoloDataManager*> DataManagers;
  storage::TPFSManager PFSManager;

  ~TEngineState() { Shutdown(); }
  // Frees sessions, table managers and database managers; idempotent.
  void Shutdown();

 private:
  bool shut_down_ = false;
};

TEngineState& Engine();
bool EngineRunning();
void ShutdownEngine();

}  // namespace engine
