// Flushing every open table of a database component.
#include <vector>

#include "engine/database/database.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"

namespace engine {

void TSoloDatabase::Flush() {
  if (Handle() == nullptr) return;
  // Each table under its own lock, taken after the registry lock was let go.
  for (TSoloDataManager* m : Engine().DataManagers.OpenedOf(Handle())) m->FlushBuffers();
}

}  // namespace engine
