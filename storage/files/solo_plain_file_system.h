// The container store (store mode 2): a database's table files as files of
// one container, reached through TSoloFile objects.
//
// Page geometry of a new container by file mode:
//
//   file mode    page size  pages per extent
//   dfmCompact   600        2
//   dfmNormal    4096       8
//   dfmLarge     8192       16
//
// An existing container keeps the geometry of its header. Each container's
// directory grows by whole extents once it holds more pages than its own
// pages per extent; the setting only steers allocation.
//
// A registered container is handed to a later caller only for the password
// it was opened with (PasswordMatches); after ChangePassword that is the new
// password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/files/pfs_manager.h"
#include "storage/files/plain_file_system.h"

namespace storage {

class TSoloFileSystem;

struct TContainerGeometry {
  int32_t page_size;
  int32_t extent_page_count;
};
TContainerGeometry GeometryOf(TDatabaseFileMode mode);

class TSoloPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  // Creates a new container (create), or opens one read-only (sharing with
  // everybody) or for reading and writing (others may read). A wrong
  // password, a damaged header or a missing file raises the container's
  // messages.
  TSoloPlainFileSystem(const std::string& file_name, const std::string& password,
                       TFileStoreMode store_mode, TDatabaseFileMode file_mode, bool read_only,
                       bool in_memory, bool create);
  ~TSoloPlainFileSystem() override;

  TSoloFileSystem& Container() const { return *container_; }
  bool InMemory() const { return in_memory_; }
  bool ReadOnly() const override;
  bool Encrypted() const override;
  bool PasswordMatches(const std::string& password) const override;
  // Container names compare as its directory compares them.
  bool NamesEqual(const std::string& a, const std::string& b) const override;

  // Raises "TSoloPlainFileSystem.OpenFile - File "<name>" is already open."
  TAbstractFile* OpenFile(const std::string& file_name, bool create, bool exclusive,
                          bool read_only) override;
  void CloseFile(TAbstractFile* f) override;
  // Refused (false) for a file that is open.
  bool DeleteFile(const std::string& file_name) override;
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
  bool FileExists(const std::string& file_name) override;
  void GetFileList(const std::string& extension, std::vector<std::string>& list) override;

 private:
  bool in_memory_;
  std::unique_ptr<TSoloFileSystem> container_;
};

// The registry's container factory that makes TSoloPlainFileSystem stores.
TContainerFactory SoloContainerFactory();
// Makes it the default of every registry (TPFSManager's container factory);
// the engine calls it once at start-up. Idempotent.
void RegisterSoloContainerStore();

}  // namespace storage
