// One database manager per store (a container file, a directory or a named
// memory store), shared by every database component naming that store. It
// opens the store's table files through the plain file system registry and
// lives from the first connection to its store until its last component has
// disconnected and its last dataset has left; a container on disk stays open
// exactly as long.
//
// Every operation that touches its lists runs under the engine's
// database-manager lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/lock.h"
#include "storage/files/abstract_file.h"
#include "storage/files/pfs_manager.h"
#include "storage/files/plain_file_system.h"

namespace engine {

class TDatabaseLink;
class TSoloDatabaseManager;
class TSoloDatasetBase;

// What a database manager needs of its owner: the plain file system
// registry, the lock over every database manager's lists, and a release
// once no component and no dataset uses it (the owner frees it then).
class TDatabaseManagerHost {
 public:
  virtual ~TDatabaseManagerHost() = default;
  virtual storage::TPFSManager& PFSManager() = 0;
  virtual base::TCriticalSection& DatabaseManagerLock() = 0;
  virtual void Release(TSoloDatabaseManager* manager) = 0;
};

class TSoloDatabaseManager {
 public:
  // The store is taken from the component.
  TSoloDatabaseManager(TDatabaseLink* db, TDatabaseManagerHost& host);
  ~TSoloDatabaseManager();
  TSoloDatabaseManager(const TSoloDatabaseManager&) = delete;
  TSoloDatabaseManager& operator=(const TSoloDatabaseManager&) = delete;

  const std::string& Name() const { return name_; }
  storage::TFileStoreMode StoreMode() const { return store_mode_; }
  bool IsSingleFile() const { return is_single_file_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v) { read_only_ = v; }
  bool InMemory() const { return in_memory_; }
  const std::vector<TDatabaseLink*>& Databases() const { return databases_; }
  const std::vector<TSoloDatasetBase*>& DataSets() const { return datasets_; }

  // The plain file system of a mode (0: the manager's own), opened with the
  // first connected component's password.
  storage::TAbstractPlainFileSystem* GetPFS(storage::TFileStoreMode mode);
  // The same, with a password of the caller's (a component connecting later
  // must open an encrypted container with its own password).
  storage::TAbstractPlainFileSystem* GetPFS(storage::TFileStoreMode mode,
                                            const std::string& password);
  std::string GetPassword() const;
  void OpenContainer();
  // False when the registry refused (files of it still open).
  bool CloseContainer();

  // Raises "TSoloDatabaseManager.ConnectDatabase - database is already open
  // with other in-memory mode value." for a component of the other mode.
  void ConnectDatabase(TDatabaseLink* db);
  // May free the manager: callers must not touch it afterwards.
  void DisconnectDatabase(TDatabaseLink* db);
  void AddDataset(TSoloDatasetBase* ds);
  // May free the manager.
  void RemoveDataset(TSoloDatasetBase* ds);
  void GetTableNames(std::vector<std::string>& list);

  // A table file in the store of a mode. A memory copy of a file of the
  // manager's own store is loaded on its first open without create.
  storage::TAbstractFile* OpenFile(const std::string& file_name, storage::TFileStoreMode mode,
                                   bool create, bool exclusive, bool read_only);
  void CloseFile(storage::TAbstractFile* f);
  bool FileExists(const std::string& file_name, storage::TFileStoreMode mode);
  bool DeleteFile(const std::string& file_name, storage::TFileStoreMode mode);
  bool RenameFile(const std::string& old_name, const std::string& new_name,
                  storage::TFileStoreMode mode);
  // Copies the memory copy of a table file back to the manager's own store;
  // raises on failure.
  void SaveFile(const std::string& file_name);
  void CreateDatabase();
  bool DatabaseExists();

 private:
  storage::TFileStoreMode AdjustedMode(storage::TFileStoreMode mode) const;
  void FreeIfUnused();

  TDatabaseManagerHost& host_;
  std::vector<TDatabaseLink*> databases_;
  std::vector<TSoloDatasetBase*> datasets_;
  bool read_only_ = false;
  bool in_memory_ = false;
  storage::TDatabaseFileMode file_mode_ = storage::TDatabaseFileMode::dfmNormal;
  void* session_handle_ = nullptr;
  bool is_single_file_ = false;
  std::string name_;
  storage::TFileStoreMode store_mode_ = storage::fsmDirectory;
};

// The store key of a component (directory, "MEMORY" or container file) and
// its mode, as managers are registered under.
void StoreKey(const TDatabaseLink& db, std::string& key, storage::TFileStoreMode& mode);

}  // namespace engine
