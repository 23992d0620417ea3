// The registry of table managers: the one owner of every TSoloDataManager.
// A manager is acquired by table name and store (found, or made and
// registered) and released by whoever acquired it or, when its last dataset
// disconnects, by the manager itself; a release frees a manager that has no
// dataset connected and keeps one that has.
//
// The registry's lock is held only while a manager is looked up, made or
// freed (a free closes the table under it).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_manager/data_manager_owner.h"
#include "platform/base/lock.h"

namespace engine {

class TSoloDatabaseManager;

class TDataManagerRegistry final : public TDataManagerOwner {
 public:
  TDataManagerRegistry();
  ~TDataManagerRegistry() override;
  TDataManagerRegistry(const TDataManagerRegistry&) = delete;
  TDataManagerRegistry& operator=(const TDataManagerRegistry&) = delete;

  // Raises "slGetDataManager - nil pointer to DatabaseManager." and, for a
  // name that is no table name, "slGetDataManager - Invalid table name
  // "<name>"".
  TSoloDataManager* Acquire(const std::string& table_name, TSoloDatabaseManager* database_manager);
  void Release(TSoloDataManager* manager) override;
  // Frees every manager, connected or not (the engine shuts down).
  void FreeAll();
  // The managers of a store whose table is open.
  std::vector<TSoloDataManager*> OpenedOf(const TSoloDatabaseManager* database_manager);
  bool empty() const;
  size_t size() const;

 private:
  mutable base::TCriticalSection lock_;
  std::vector<std::unique_ptr<TSoloDataManager>> managers_;
};

}  // namespace engine
