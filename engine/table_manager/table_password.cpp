#include "engine/table_manager/table_password.h"

#include <utility>

#include "platform/base/lock.h"

namespace engine {

namespace {

base::TCriticalSection& AskLock() {
  static base::TCriticalSection lock;
  return lock;
}

TAskTablePassword& Installed() {
  static TAskTablePassword ask;
  return ask;
}

}  // namespace

void SetAskTablePassword(TAskTablePassword ask) {
  base::TLockGuard g(AskLock());
  Installed() = std::move(ask);
}

bool AskTablePassword(TSoloDataManager& manager, const std::string& title) {
  TAskTablePassword ask;
  {
    base::TLockGuard g(AskLock());
    ask = Installed();
  }
  return ask && ask(manager, title);
}

}  // namespace engine
