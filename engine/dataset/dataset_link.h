// What the database and table managers need of a dataset. The table
// component derives from it; the managers keep plain pointers and never own
// a dataset.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class TDatabaseLink;
class TSoloDatabase;

class TSoloDatasetBase {
 public:
  virtual ~TSoloDatasetBase() = default;

  // Makes the dataset inactive; it leaves its managers' lists.
  virtual void Close() { active_ = false; }
  // Detaches it from its database (the database is closing).
  virtual void Disconnect() { Close(); }
  // Index building progress of its table: percent 0..100, the start and the
  // finish of a build or rebuild.
  virtual void BuildIndexesProgress(double /*percent_done*/, bool /*start*/, bool /*finish*/) {}

  bool Active() const { return active_; }
  void SetActive(bool v) { active_ = v; }
  TSoloDatabase* Database() const { return database_; }
  // The same component as its database manager sees it.
  TDatabaseLink* DatabaseLink() const { return database_link_; }
  void SetDatabase(TSoloDatabase* db);
  const std::string& Name() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  bool InMemory() const { return in_memory_; }
  void SetInMemory(bool v) { in_memory_ = v; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v) { read_only_ = v; }
  // The first dataset of a table decides whether its files are opened
  // without sharing.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool v) { exclusive_ = v; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& p) { password_ = p; }
  int32_t CacheSize() const { return cache_size_; }
  void SetCacheSize(int32_t n) { cache_size_ = n; }
  bool CacheDisabled() const { return cache_disabled_; }
  void SetCacheDisabled(bool v) { cache_disabled_ = v; }

 private:
  bool active_ = false;
  TSoloDatabase* database_ = nullptr;
  TDatabaseLink* database_link_ = nullptr;
  std::string name_;
  bool in_memory_ = false;
  bool read_only_ = false;
  bool exclusive_ = false;
  std::string password_;
  int32_t cache_size_ = 1000;
  bool cache_disabled_ = false;
};

}  // namespace engine
