/*
 * Holds the one engine state, builds it with its default session on first use and takes it down on
 * request. The registry functions reach the state through Engine(), so calling them can start the
 * engine. One recursive mutex covers creation and shutdown, while the list of database managers is
 * searched and extended under the state's own lock.
 */
#include "engine/engine_state.h"

#include <algorithm>
#include <mutex>

#include "engine/database/database_manager.h"
#include "storage/files/solo_plain_file_system.h"

namespace engine {

namespace {

// Recursive, because ShutdownEngine holds it during the teardown, where the same thread may call
// Engine() again.
std::recursive_mutex& StateMutex() {
  static std::recursive_mutex m;
  return m;
}

std::unique_ptr<TEngineState>& State() {
  static std::unique_ptr<TEngineState> state;
  return state;
}

}  // namespace

// The flag is set before the work, so a nested call or the later one from the destructor returns
// at once.
void TEngineState::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  Sessions.CloseAll();
  DataManagers.FreeAll();
  while (!DatabaseManagers.empty()) DatabaseManagers.pop_back();
}

TEngineState& Engine() {
  std::lock_guard<std::recursive_mutex> g(StateMutex());
  auto& state = State();
  if (!state) {
    storage::RegisterSoloContainerStore();
    // The state is stored before the session is made, so a nested Engine() call finds it instead
    // of building a second one.
    state = std::make_unique<TEngineState>();
    auto session = std::make_unique<TSoloSession>("Default", &state->Sessions);
    state->DefaultSession = session.get();
    state->Sessions.Adopt(std::move(session));
  }
  return *state;
}

TSoloSessionList& EngineSessions() { return Engine().Sessions; }

bool EngineRunning() {
  std::lock_guard<std::recursive_mutex> g(StateMutex());
  return State() != nullptr;
}

// Shutdown runs while State() still points at the state; reset() clears the pointer before
// destroying the object.
void ShutdownEngine() {
  std::lock_guard<std::recursive_mutex> g(StateMutex());
  if (State()) State()->Shutdown();
  State().reset();
}

TSoloDataManager* slGetDataManager(const std::string& table_name,
                                   TSoloDatabaseManager* database_manager) {
  return Engine().DataManagers.Acquire(table_name, database_manager);
}

void slReleaseDataManager(TSoloDataManager* manager) { Engine().DataManagers.Release(manager); }

void TEngineState::Release(TSoloDatabaseManager* manager) {
  auto it = std::find_if(DatabaseManagers.begin(), DatabaseManagers.end(),
                         [manager](const auto& p) { return p.get() == manager; });
  if (it == DatabaseManagers.end()) return;
  // Moved out first, so the manager is destroyed only after its entry has left the list. An
  // unregistered manager is ignored.
  std::unique_ptr<TSoloDatabaseManager> freed = std::move(*it);
  DatabaseManagers.erase(it);
}

TSoloDatabaseManager* GetDatabaseManager(TDatabaseLink* db) {
  TEngineState& engine = Engine();
  base::TLockGuard g(engine.DatabaseManagerLock());
  std::string key;
  storage::TFileStoreMode mode = storage::fsmContainer;
  StoreKey(*db, key, mode);
  // Newest first; a match needs the same store kind and the same store. The lock spans search and
  // insertion, so two threads cannot both register one store.
  for (auto it = engine.DatabaseManagers.rbegin(); it != engine.DatabaseManagers.rend(); ++it) {
    TSoloDatabaseManager* m = it->get();
    const bool same_kind = (mode == storage::fsmContainer) == m->IsSingleFile();
    if (same_kind && storage::SameStore(m->Name(), key, mode)) return m;
  }
  engine.DatabaseManagers.push_back(std::make_unique<TSoloDatabaseManager>(db, engine));
  return engine.DatabaseManagers.back().get();
}

}  // namespace engine
