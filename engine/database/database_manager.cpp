/*
 * Maps one store, settled in the constructor, to the plain file systems that hold its table files.
 * Components enter through ConnectDatabase and tables through AddDataset; the first entry of each
 * list sets the modes that later ones must fit or take over. File operations obtain their file
 * system from the host's registry by name, password and mode, and hold no pointer to it between
 * calls. Both lists share the host's lock, and whichever removal empties the second of them hands
 * the manager back to the host, so callers must connect a component before relying on the manager
 * to stay alive.
 */
#include "engine/database/database_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/database/database_link.h"
#include "engine/dataset/dataset_link.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

using storage::fsmContainer;
using storage::fsmDirectory;
using storage::fsmMemory;

// Removes the first match only and does nothing when x is absent. The vectors hold plain pointers,
// so the object itself is not deleted.
template <typename T>
void EraseValue(std::vector<T*>& v, T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

// A file of a plain file system, closed at the end of the scope.
class TFileHold {
 public:
  TFileHold(storage::TAbstractPlainFileSystem& pfs, storage::TAbstractFile* file)
      : pfs_(pfs), file_(file) {}
  ~TFileHold() { pfs_.CloseFile(file_); }
  // A second holder would close the same file twice.
  TFileHold(const TFileHold&) = delete;
  TFileHold& operator=(const TFileHold&) = delete;
  storage::TAbstractFile* operator->() const { return file_; }
  storage::TAbstractFile& operator*() const { return *file_; }

 private:
  storage::TAbstractPlainFileSystem& pfs_;
  storage::TAbstractFile* file_;
};

}  // namespace

// A container file name wins over the name MEMORY, and that over the directory. Nothing is opened
// and the component is not yet listed: both happen in ConnectDatabase.
TSoloDatabaseManager::TSoloDatabaseManager(TDatabaseLink* db, TDatabaseManagerHost& host)
    : host_(host) {
  if (!db->DatabaseFileName().empty()) {
    name_ = db->DatabaseFileName();
    is_single_file_ = true;
    store_mode_ = fsmContainer;
    file_mode_ = db->DatabaseFileMode();
  } else if (base::SameText(db->DatabaseName(), "MEMORY")) {
    name_ = db->DatabaseName();
    store_mode_ = fsmMemory;
    file_mode_ = db->DatabaseFileMode();
  } else {
    name_ = db->Directory();
    store_mode_ = fsmDirectory;
  }
  read_only_ = db->ReadOnly();
  in_memory_ = db->InMemory();
  session_handle_ = db->SessionHandle();
}

TSoloDatabaseManager::~TSoloDatabaseManager() {
  if (!CloseContainer())
    std::fprintf(stderr, "TSoloDatabaseManager - container \"%s\" kept open: files are open\n",
                 name_.c_str());
}

// Mode 0 means the manager's own store. An in-memory container is already in memory, so a request
// for fsmMemory is answered with the container itself; with a container on disk the same request
// stays fsmMemory and leads to a separate memory store.
storage::TFileStoreMode TSoloDatabaseManager::AdjustedMode(storage::TFileStoreMode mode) const {
  if (mode == fsmMemory && in_memory_ && store_mode_ == fsmContainer) mode = 0;
  return mode == 0 ? store_mode_ : mode;
}

std::string TSoloDatabaseManager::GetPassword() const {
  // The fallback to the first listed component matters while the first one is connecting: it is in
  // the list but need not report Connected yet.
  for (TDatabaseLink* db : databases_)
    if (db->Connected()) return db->Password();
  return databases_.empty() ? std::string() : databases_.front()->Password();
}

storage::TAbstractPlainFileSystem* TSoloDatabaseManager::GetPFS(storage::TFileStoreMode mode) {
  return GetPFS(mode, GetPassword());
}

storage::TAbstractPlainFileSystem* TSoloDatabaseManager::GetPFS(storage::TFileStoreMode mode,
                                                                const std::string& password) {
  return host_.PFSManager().GetPFSHandle(name_, password, AdjustedMode(mode), read_only_,
                                          in_memory_, storage::TDatabaseFileMode::dfmNormal);
}

void TSoloDatabaseManager::OpenContainer() {
  if (is_single_file_ && !in_memory_) GetPFS(fsmContainer);
}

// Stores other than a container on disk have nothing to release and count as closed.
bool TSoloDatabaseManager::CloseContainer() {
  if (!is_single_file_ || in_memory_) return true;
  return host_.PFSManager().ReleasePFSHandle(name_, in_memory_);
}

void TSoloDatabaseManager::ConnectDatabase(TDatabaseLink* db) {
  base::TLockGuard g(host_.DatabaseManagerLock());
  if (databases_.empty()) {
    read_only_ = db->ReadOnly();
    in_memory_ = db->InMemory();
    file_mode_ = db->DatabaseFileMode();
    // Listed before the open, because OpenContainer takes its password from this list.
    databases_.push_back(db);
    OpenContainer();
    if (read_only_) db->SetReadOnly(true);
    return;
  }
  // Connecting twice is harmless: the component stays listed once, so one disconnect removes it.
  if (std::find(databases_.begin(), databases_.end(), db) != databases_.end()) return;
  // The mode belongs to the shared manager and goes into each registry request, so components of
  // both modes cannot share it.
  if (db->InMemory() != in_memory_)
    throw base::Exception(
        "TSoloDatabaseManager.ConnectDatabase - database is already open with other in-memory "
        "mode value.");
  if (read_only_) db->SetReadOnly(true);
  databases_.push_back(db);
}

void TSoloDatabaseManager::DisconnectDatabase(TDatabaseLink* db) {
  base::TLockGuard g(host_.DatabaseManagerLock());
  if (std::find(databases_.begin(), databases_.end(), db) == databases_.end()) return;
  // The index moves on only when the dataset is still in place. With A and B listed, closing A
  // shifts B to index 0, and B is looked at next without being skipped.
  for (size_t i = 0; i < datasets_.size();) {
    TSoloDatasetBase* ds = datasets_[i];
    if (ds->DatabaseLink() == db && ds->Active()) {
      ds->Close();  // takes it out of the list
      if (i < datasets_.size() && datasets_[i] == ds) ++i;
    } else {
      ++i;
    }
  }
  // Comes after the loop: while the component is listed, FreeIfUnused cannot free the manager when
  // a closing dataset leaves it.
  EraseValue(databases_, db);
  FreeIfUnused();
}

void TSoloDatabaseManager::AddDataset(TSoloDatasetBase* ds) {
  base::TLockGuard g(host_.DatabaseManagerLock());
  // Read-only passes both ways: a read-only manager makes the dataset read-only, and a read-only
  // first dataset makes the manager so for those that follow.
  if (read_only_) ds->SetReadOnly(true);
  if (datasets_.empty()) {
    if (ds->ReadOnly()) read_only_ = true;
    // Outside a container, the first dataset decides whether mode 0 means memory or the directory
    // from here on.
    if (!is_single_file_) {
      in_memory_ = ds->InMemory();
      store_mode_ = in_memory_ ? fsmMemory : fsmDirectory;
    }
  }
  datasets_.push_back(ds);
}

void TSoloDatabaseManager::RemoveDataset(TSoloDatasetBase* ds) {
  base::TLockGuard g(host_.DatabaseManagerLock());
  if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) return;
  // Taken out before it is deactivated, so that if SetActive leads back here, the nested call
  // finds nothing and returns. The manager then cannot be freed under this one.
  EraseValue(datasets_, ds);
  ds->SetActive(false);
  FreeIfUnused();
}

// Callers make this their last step. Their lock belongs to the host, not to the manager, and can
// still be released afterwards.
void TSoloDatabaseManager::FreeIfUnused() {
  if (!databases_.empty() || !datasets_.empty()) return;
  host_.Release(this);  // frees this: nothing of it is touched afterwards
}

void TSoloDatabaseManager::GetTableNames(std::vector<std::string>& list) {
  // Cleared first, so a store that does not open gives an empty list.
  list.clear();
  if (auto* pfs = GetPFS(store_mode_)) pfs->GetFileList(".dat", list);
}

storage::TAbstractFile* TSoloDatabaseManager::OpenFile(const std::string& file_name,
                                                       storage::TFileStoreMode mode, bool create,
                                                       bool exclusive, bool read_only) {
  storage::TAbstractPlainFileSystem* pfs = GetPFS(mode);
  if (pfs == nullptr)
    throw base::Exception("TSoloDatabaseManager.OpenFile - store " + base::Quoted(name_) +
                          " cannot be opened");
  // True only when memory is asked for and the own store is something else, for example fsmMemory
  // on a directory store. An in-memory container gives false, since AdjustedMode turns the request
  // into the container.
  const bool loads_copy = AdjustedMode(mode) == fsmMemory && store_mode_ != fsmMemory;
  // A copy already open is shared as it stands; loading it again would overwrite changes not yet
  // saved.
  if (!loads_copy || create || pfs->FindOpenFile(file_name) != nullptr)
    return pfs->OpenFile(file_name, create, exclusive, read_only);
  storage::TAbstractFile* copy = pfs->OpenFile(file_name, true, exclusive, read_only);
  storage::TAbstractPlainFileSystem* own = GetPFS(0);
  if (own == nullptr) throw base::Exception("TSoloDatabaseManager.OpenFile - store lost");
  // The source is opened without create and read-only: loading must not alter the stored file.
  storage::TAbstractFile* source = own->OpenFile(file_name, false, false, true);
  try {
    copy->CopyFrom(*source, source->GetSize());
  } catch (...) {
    own->CloseFile(source);
    pfs->DeleteFile(file_name);
    throw;
  }
  // The caller starts at the first byte, wherever the copying left the position.
  copy->SetPosition(0);
  own->CloseFile(source);
  return copy;
}

// Closed through the file's owner, so the caller need not remember which store it was opened in.
// Null is accepted.
void TSoloDatabaseManager::CloseFile(storage::TAbstractFile* f) {
  if (f != nullptr && f->Owner() != nullptr) f->Owner()->CloseFile(f);
}

bool TSoloDatabaseManager::FileExists(const std::string& file_name,
                                      storage::TFileStoreMode mode) {
  auto* pfs = host_.PFSManager().GetPFSHandle(name_, GetPassword(), mode == 0 ? store_mode_ : mode,
                                               read_only_, in_memory_,
                                               storage::TDatabaseFileMode::dfmNormal);
  return pfs != nullptr && pfs->FileExists(file_name);
}

bool TSoloDatabaseManager::DeleteFile(const std::string& file_name,
                                      storage::TFileStoreMode mode) {
  auto* pfs = GetPFS(mode);
  return pfs != nullptr && pfs->DeleteFile(file_name);
}

bool TSoloDatabaseManager::RenameFile(const std::string& old_name, const std::string& new_name,
                                      storage::TFileStoreMode mode) {
  auto* pfs = GetPFS(mode);
  return pfs != nullptr && pfs->RenameFile(old_name, new_name);
}

void TSoloDatabaseManager::SaveFile(const std::string& file_name) {
  storage::TAbstractPlainFileSystem* mem = GetPFS(fsmMemory);
  storage::TAbstractPlainFileSystem* own = GetPFS(0);
  // Both are the same when the own store is itself in memory; opening the target with create would
  // then hit the very file being read.
  if (mem == nullptr || own == nullptr || mem == own)
    throw base::Exception("TSoloDatabaseManager.SaveFile - no store for " + base::Quoted(file_name));
  TFileHold copy(*mem, mem->OpenFile(file_name, false, false, true));
  TFileHold target(*own, own->OpenFile(file_name, true, false, false));
  target->CopyFrom(*copy, 0);
  target->Flush();
}

void TSoloDatabaseManager::CreateDatabase() {
  // Checked for every kind of store, although only a container has a file to create; directories
  // and memory stores return after it.
  if (!datasets_.empty())
    throw base::Exception("TSoloDatabaseManager.CreateDatabase - Some datasets are connected.");
  if (!is_single_file_) return;
  const std::string dir = base::ExtractFileDir(base::NormalizePath(name_));
  if (!base::DirectoryExists(dir))
    throw base::Exception("TSoloDatabaseManager.CreateDatabase - Cannot create database file " +
                          base::Quoted(name_) + " as the directory " + base::Quoted(dir) + " does not exist");
  if (!host_.PFSManager().CreateSoloFile(name_, GetPassword(), in_memory_, file_mode_))
    throw base::Exception("TSoloDatabaseManager.CreateDatabase - Cannot create database file " +
                          base::Quoted(name_));
}

bool TSoloDatabaseManager::DatabaseExists() {
  // An in-memory container has no file to look for, so it exists when the registry hands one out.
  // A named memory store counts as existing, and an empty directory name stands for the current
  // directory.
  if (is_single_file_) return in_memory_ ? GetPFS(fsmContainer) != nullptr : base::FileExists(name_);
  return store_mode_ == fsmMemory || base::DirectoryExists(name_.empty() ? "." : name_);
}

void StoreKey(const TDatabaseLink& db, std::string& key, storage::TFileStoreMode& mode) {
  if (!db.Directory().empty()) {
    key = db.Directory();
    mode = fsmDirectory;
  } else if (db.DatabaseFileName().empty() && base::SameText(db.DatabaseName(), "MEMORY")) {
    key = db.DatabaseName();
    mode = fsmMemory;
  } else {
    key = db.DatabaseFileName();
    // With no directory, no file and a name other than MEMORY, the key is empty and the mode is
    // fsmDirectory.
    mode = key.empty() ? fsmDirectory : fsmContainer;
  }
}

}  // namespace engine
