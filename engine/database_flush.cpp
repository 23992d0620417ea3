// Flushing every open table of a database component.
#include <vector>

#include "engine/data_manager.h"
#include "engine/database.h"
#include "engine/engine_state.h"

namespace engine {

void TSoloDatabase::Flush() {
  if (Handle() == nullptr) return;
  std::vector<TSoloDataManager*> tables;
  {
    TEngineState& engine = Engine();
    base::TLockGuard g(engine.DataManagerLock);
    for (TSoloDataManager* m : engine.DataManagers)
      if (m->DatabaseManager() == Handle() && m->Opened()) tables.push_back(m);
  }
  // Each table under its own lock, taken before any registry lock.
  for (TSoloDataManager* m : tables) m->FlushBuffers();
}

}  // namespace engine
