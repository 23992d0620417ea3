/*
 * Keeps one question for the whole program in a function-local static; AskTablePassword calls its
 * own copy, and an empty one gives false without a call.
 */
#include "engine/table_manager/table_password.h"

#include <utility>

#include "platform/base/installed_hook.h"

namespace engine {

namespace {

base::TInstalledHook<TAskTablePassword>& Installed() {
  static base::TInstalledHook<TAskTablePassword> ask;
  return ask;
}

}  // namespace

void SetAskTablePassword(TAskTablePassword ask) {
  Installed().Set(std::move(ask));
}

bool AskTablePassword(TSoloDataManager& manager, const std::string& title) {
  const TAskTablePassword ask = Installed().Get();
  return ask && ask(manager, title);
}

}  // namespace engine
