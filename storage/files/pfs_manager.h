// The registry of open plain file systems: one per store, shared by every
// database naming that store.
//
// Store identity: directory and container stores are the same store exactly
// when their names resolve to the same file (device, inode), or, for a name
// that does not exist yet, to the same normalised absolute path. Letter case
// is never folded ("A.alb" and "a.alb" are two albums). Memory stores are
// named, not files: their names compare ignoring ASCII case, except a name
// that is a path (the memory copy of a directory's tables).
//
// Directory and memory stores stay registered for the registry's life; a
// container is released when its database goes, but never while files of it
// are open. Containers are made by a factory that the container store
// registers (SetContainerFactory); while none is registered, container
// stores cannot be opened or created.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/lock.h"
#include "storage/files/plain_file_system.h"

namespace storage {

struct TContainerRequest {
  std::string file_name;
  std::string password;
  TDatabaseFileMode file_mode = TDatabaseFileMode::dfmNormal;
  bool read_only = false;
  bool in_memory = false;
  bool create = false;  // write a new empty container (encrypted with a password)
};

// Opens or creates a container store; raises (or answers nullptr) when it
// cannot, for instance for a wrong password or a damaged container.
using TContainerFactory =
    std::function<std::unique_ptr<TAbstractPlainFileSystem>(const TContainerRequest&)>;

class TPFSManager {
 public:
  TPFSManager() = default;
  ~TPFSManager();  // frees every registered store
  TPFSManager(const TPFSManager&) = delete;
  TPFSManager& operator=(const TPFSManager&) = delete;

  void Lock();
  void Unlock();
  int LockCount() const { return lock_count_; }

  // The newest registered store of that mode and identity, or nullptr.
  TAbstractPlainFileSystem* FindPFSHandle(const std::string& file_name, TFileStoreMode mode,
                                          bool in_memory);
  // The registered store, opening and registering it when needed; nullptr
  // when it cannot be opened. A registered encrypted container is handed out only
  // for the password it was opened with. For a container, read_only comes
  // back set when the container could only be opened read-only. Never raises.
  TAbstractPlainFileSystem* GetPFSHandle(const std::string& file_name,
                                         const std::string& password, TFileStoreMode mode,
                                         bool& read_only, bool in_memory,
                                         TDatabaseFileMode file_mode);
  // Frees the registered container of that name. Refused (false) while any
  // of its files is open, since table managers still point at them; true
  // when nothing of that name is registered afterwards.
  bool ReleasePFSHandle(const std::string& file_name, bool in_memory);
  // A new empty container; false when it cannot be made. Never raises.
  bool CreateSoloFile(const std::string& file_name, const std::string& password, bool in_memory,
                      TDatabaseFileMode file_mode);

  void SetContainerFactory(TContainerFactory factory);
  const std::vector<std::unique_ptr<TAbstractPlainFileSystem>>& Handles() const {
    return handles_;
  }

 private:
  TContainerFactory Factory() const;
  TAbstractPlainFileSystem* Register(std::unique_ptr<TAbstractPlainFileSystem> pfs);
  std::unique_ptr<TAbstractPlainFileSystem> OpenNew(const std::string& file_name,
                                                    const std::string& password,
                                                    TFileStoreMode mode, bool& read_only,
                                                    bool in_memory,
                                                    TDatabaseFileMode file_mode);

  std::vector<std::unique_ptr<TAbstractPlainFileSystem>> handles_;
  base::TCriticalSection lock_;
  int lock_count_ = 0;
  TContainerFactory container_factory_;
};

// Whether two store names of one mode denote the same store (see above).
bool SameStore(const std::string& a, const std::string& b, TFileStoreMode mode);

// The process-wide factory that new registries start with; the container
// store sets it once.
void SetDefaultContainerFactory(TContainerFactory factory);

// Whether a container file's header carries the encrypted flag, read from
// the file (a probe registered beside the factory may answer instead, and
// raise for a file that holds no readable container).
using TContainerEncryptedProbe = std::function<bool(const std::string& file_name)>;
void SetContainerEncryptedProbe(TContainerEncryptedProbe probe);
bool ContainerFileEncrypted(const std::string& file_name);

}  // namespace storage
