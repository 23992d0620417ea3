/*
 * Keeps one shared manager per table and store, handing out plain pointers while the vector owns
 * the objects. Acquire searches before it creates, so repeated calls get the same manager until
 * Release finds it without datasets, or FreeAll empties the list. Pointers from Acquire and
 * OpenedOf are not counted, so they are dangling once the manager is freed.
 */
#include "engine/table_manager/data_manager_registry.h"

#include <algorithm>

#include "engine/database/database_manager.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

}  // namespace

TDataManagerRegistry::TDataManagerRegistry() = default;

TDataManagerRegistry::~TDataManagerRegistry() { FreeAll(); }

TSoloDataManager* TDataManagerRegistry::Acquire(const std::string& table_name,
                                                TSoloDatabaseManager* database_manager) {
  if (database_manager == nullptr)
    throw base::Exception("slGetDataManager - nil pointer to DatabaseManager.");
  if (!TSoloDataManager::IsValidTableName(table_name))
    throw base::Exception("slGetDataManager - Invalid table name " + base::Quoted(table_name));
  base::TLockGuard g(lock_);
  for (auto it = managers_.rbegin(); it != managers_.rend(); ++it) {
    TSoloDataManager* m = it->get();
    // Stores are matched by name and mode, not by pointer, so two database managers that agree on
    // both share one table manager. OpenedOf, in contrast, compares the pointer.
    if (base::SameText(m->TableName(), table_name) &&
        m->DatabaseManager()->Name() == database_manager->Name() &&
        m->DatabaseManager()->StoreMode() == database_manager->StoreMode())
      return m;
  }
  managers_.push_back(std::make_unique<TSoloDataManager>(table_name, database_manager, *this));
  return managers_.back().get();
}

void TDataManagerRegistry::Release(TSoloDataManager* manager) {
  base::TLockGuard g(lock_);
  if (manager->DatasetCount() > 0) return;
  auto it = std::find_if(managers_.begin(), managers_.end(),
                         [manager](const auto& p) { return p.get() == manager; });
  if (it == managers_.end()) return;
  // Ownership moves out first, so the entry has left the list before the manager's destructor
  // runs. Being declared after the guard, it is destroyed while the lock is still held.
  std::unique_ptr<TSoloDataManager> freed = std::move(*it);
  managers_.erase(it);
}

void TDataManagerRegistry::FreeAll() {
  base::TLockGuard g(lock_);
  while (!managers_.empty()) {
    // Each manager leaves the list before it is destroyed at the end of the pass.
    std::unique_ptr<TSoloDataManager> freed = std::move(managers_.back());
    managers_.pop_back();
  }
}

std::vector<TSoloDataManager*> TDataManagerRegistry::OpenedOf(
    const TSoloDatabaseManager* database_manager) {
  base::TLockGuard g(lock_);
  std::vector<TSoloDataManager*> opened;
  for (const auto& m : managers_)
    if (m->DatabaseManager() == database_manager && m->Opened()) opened.push_back(m.get());
  return opened;
}

bool TDataManagerRegistry::empty() const {
  base::TLockGuard g(lock_);
  return managers_.empty();
}

size_t TDataManagerRegistry::size() const {
  base::TLockGuard g(lock_);
  return managers_.size();
}

}  // namespace engine
