/*
 * Finds, opens and frees the plain file systems that databases share; handles_ owns them and
 * callers get plain pointers. GetPFSHandle searches the registered stores first, and only a miss
 * goes through OpenNew, which picks the kind by mode, and then Register. Containers come from a
 * factory, the manager's own or the process-wide one, and CreateSoloFile releases a registered
 * container of the same name before making a new one. These operations lock and also call each
 * other, so the lock must allow re-entry by the same thread.
 */
#include "storage/files/pfs_manager.h"

#include <sys/stat.h>

#include "platform/base/file.h"
#include "platform/base/fs.h"
#include "platform/base/installed_hook.h"
#include "platform/base/strings.h"
#include "storage/container/solo_file_system.h"
#include "storage/files/disk_plain_file_system.h"
#include "storage/files/memory_plain_file_system.h"

namespace storage {

namespace {

base::TInstalledHook<TContainerFactory>& DefaultFactory() {
  // A local static is built on first use, so registration works even from another file's static
  // initialiser.
  static base::TInstalledHook<TContainerFactory> factory;
  return factory;
}

base::TInstalledHook<TContainerEncryptedProbe>& EncryptedProbe() {
  static base::TInstalledHook<TContainerEncryptedProbe> probe;
  return probe;
}

// A container that another handle keeps from writing, that carries no write
// permission bit, or whose volume is read-only opens read-only.
bool ContainerWritable(const std::string& file_name) {
  struct stat st;
  // The permission bits are tested before the trial open because a privileged user could open a
  // 0444 file for writing. A file that cannot be examined counts as not writable.
  if (stat(file_name.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
  base::File probe;
  return probe.Open(file_name, base::FileAccess::ReadWrite, base::ShareMode::DenyWrite,
                    base::CreateMode::OpenExisting);
}

// Pairs Lock with Unlock on every way out of a scope, including an exception.
class LockScope {
 public:
  explicit LockScope(TPFSManager& m) : m_(m) { m_.Lock(); }
  ~LockScope() { m_.Unlock(); }

 private:
  TPFSManager& m_;
};

}  // namespace

bool SameStore(const std::string& a, const std::string& b, TFileStoreMode mode) {
  if (mode == fsmMemory) {
    // "MEMORY" in any case is one store; a memory copy of a directory's
    // tables is named by that directory, whose case counts.
    const bool path = a.find_first_of("/\\:") != std::string::npos ||
                      b.find_first_of("/\\:") != std::string::npos;
    // "MEMORY" and "memory" match, but "/data/A" and "/data/a" do not, since one separator in
    // either name is enough to make case count.
    return path ? a == b : base::SameText(a, b);
  }
  // An empty name stands for the current directory, as it does in the directory store.
  return base::SameFile(a.empty() ? "." : a, b.empty() ? "." : b);
}

void SetDefaultContainerFactory(TContainerFactory factory) {
  DefaultFactory().Set(std::move(factory));
}

void SetContainerEncryptedProbe(TContainerEncryptedProbe probe) {
  EncryptedProbe().Set(std::move(probe));
}

bool ContainerFileEncrypted(const std::string& file_name) {
  const TContainerEncryptedProbe probe = EncryptedProbe().Get();
  return probe ? probe(file_name) : IsSoloFileEncrypted(file_name);
}

// Frees the newest store first; std::vector by itself does not promise an order of destruction.
TPFSManager::~TPFSManager() {
  while (!handles_.empty()) handles_.pop_back();
}

void TPFSManager::Lock() {
  lock_.Enter();
  // The count changes only while the lock is held, so it goes up after Enter and down before
  // Leave. It reaches 2 when GetPFSHandle calls FindPFSHandle.
  ++lock_count_;
}

void TPFSManager::Unlock() {
  --lock_count_;
  lock_.Leave();
}

void TPFSManager::SetContainerFactory(TContainerFactory factory) {
  LockScope l(*this);
  container_factory_ = std::move(factory);
}

TAbstractPlainFileSystem* TPFSManager::FindPFSHandle(const std::string& file_name,
                                                     TFileStoreMode mode, bool /*in_memory*/) {
  LockScope l(*this);
  // Searching from the back makes the newest registration win.
  for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
    if ((*it)->StoreMode() == mode && SameStore((*it)->Name(), file_name, mode)) return it->get();
  return nullptr;
}

TContainerFactory TPFSManager::Factory() const {
  // The choice is made at each use, so a default registered after this manager was built still
  // takes effect.
  if (container_factory_) return container_factory_;
  return DefaultFactory().Get();
}

TAbstractPlainFileSystem* TPFSManager::Register(std::unique_ptr<TAbstractPlainFileSystem> pfs) {
  // Keeps null out of handles_, whose entries FindPFSHandle dereferences without a test. The
  // returned pointer survives growth of the vector, which moves the owners and not the stores.
  if (!pfs) return nullptr;
  handles_.push_back(std::move(pfs));
  return handles_.back().get();
}

std::unique_ptr<TAbstractPlainFileSystem> TPFSManager::OpenNew(
    const std::string& file_name, const std::string& password, TFileStoreMode mode,
    bool& read_only, bool in_memory, TDatabaseFileMode file_mode) {
  if (mode == fsmDirectory) return std::make_unique<TDiskPlainFileSystem>(file_name, mode);
  if (mode == fsmMemory) return std::make_unique<TMemoryPlainFileSystem>(file_name, mode);
  // A missing container is not created here; only CreateSoloFile sends a request with create set.
  if (mode != fsmContainer || !base::FileExists(file_name)) return nullptr;
  TContainerFactory factory = Factory();
  if (!factory) return nullptr;
  // Set before the request is built, so the factory and the caller both see the downgrade.
  if (!read_only && !ContainerWritable(file_name)) read_only = true;
  return factory({file_name, password, file_mode, read_only, in_memory, false});
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& file_name,
                                                    const std::string& password,
                                                    TFileStoreMode mode, bool& read_only,
                                                    bool in_memory,
                                                    TDatabaseFileMode file_mode) {
  LockScope l(*this);
  try {
    if (TAbstractPlainFileSystem* found = FindPFSHandle(file_name, mode, in_memory)) {
      // Directory and memory stores ignore the password and leave the caller's read_only
      // untouched.
      if (mode != fsmContainer) return found;
      if (found->Encrypted() && !found->PasswordMatches(password)) return nullptr;
      read_only = found->ReadOnly();
      return found;
    }
    return Register(OpenNew(file_name, password, mode, read_only, in_memory, file_mode));
  } catch (...) {  // the registry's answer for a store that does not open is nullptr
    return nullptr;
  }
}

bool TPFSManager::ReleasePFSHandle(const std::string& file_name, bool in_memory) {
  LockScope l(*this);
  TAbstractPlainFileSystem* pfs = FindPFSHandle(file_name, fsmContainer, in_memory);
  // Nothing registered counts as success, which CreateSoloFile relies on for a new name.
  if (pfs == nullptr) return true;
  if (!pfs->OpenFiles().empty()) return false;
  for (auto it = handles_.begin(); it != handles_.end(); ++it) {
    if (it->get() == pfs) {
      // Erasing destroys the store and invalidates the iterator, so the loop must end here.
      handles_.erase(it);
      break;
    }
  }
  return true;
}

bool TPFSManager::CreateSoloFile(const std::string& file_name, const std::string& password,
                                 bool in_memory, TDatabaseFileMode file_mode) {
  LockScope l(*this);
  try {
    if (!ReleasePFSHandle(file_name, in_memory)) return false;
    TContainerFactory factory = Factory();
    if (!factory) return false;
    // Register turns a null result into false and otherwise holds the new container, which for a
    // disk file lasts only until the release below.
    if (!Register(factory({file_name, password, file_mode, false, in_memory, true}))) return false;
    // An in-memory container exists only as long as its plain file system.
    if (!in_memory) ReleasePFSHandle(file_name, in_memory);
    return true;
  } catch (...) {  // the registry's answer for a container that cannot be made is false
    return false;
  }
}

}  // namespace storage
