#include "engine/engine_state.h"

#include <mutex>

#include "engine/data_manager.h"
#include "engine/database_manager.h"
#include "storage/files/solo_plain_file_system.h"

namespace engine {

namespace {

std::recursive_mutex& StateMutex() {
  static std::recursive_mutex m;
  return m;
}

std::unique_ptr<TEngineState>& State() {
  static std::unique_ptr<TEngineState> state;
  return state;
}

}  // namespace

void TEngineState::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  Sessions.CloseAll();
  while (!DataManagers.empty()) delete DataManagers.back();  // each unregisters itself
  while (!DatabaseManagers.empty()) DatabaseManagers.pop_back();
}

TEngineState& Engine() {
  std::lock_guard<std::recursive_mutex> g(StateMutex());
  auto& state = State();
  if (!state) {
    storage::RegisterSoloContainerStore();
    state = std::make_unique<TEngineState>();
    auto session = std::make_unique<TSoloSession>("Default", &state->Sessions);
    state->DefaultSession = session.get();
    state->Sessions.Adopt(std::move(session));
  }
  return *state;
}

bool EngineRunning() {
  std::lock_guard<std::recursive_mutex> g(StateMutex());
  return State() != nullptr;
}

void ShutdownEngine() {
  std::lock_guard<std::recursive_mutex> g(StateMutex());
  if (State()) State()->Shutdown();
  State().reset();
}

}  // namespace engine
