/*
 * Turns a component's name, file name and directory into a connection to a database manager. Open
 * settles the session first, then either borrows the handle of a connected component that shares
 * the same name or obtains a manager through ConnectToManager. Close disconnects the datasets and
 * gives the manager back unless the handle was borrowed. Being connected means nothing more than a
 * non-null handle_, which the guards and setters test. Managers are looked up, joined and left
 * under the engine's manager lock.
 */
#include "engine/database/database.h"

#include <algorithm>

#include "engine/database/database_manager.h"
#include "engine/database/session.h"
#include "engine/dataset/dataset_link.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/tbl_exception.h"
#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

bool IsPathName(const std::string& name) {
  return name.find_first_of(":\\/") != std::string::npos;
}

const char kInvalidPassword[] = "TSoloDatabase.Open - Invalid password or corrupted database file.";

}  // namespace

TSoloDatabase::TSoloDatabase(TSoloSession* session)
    : session_(session != nullptr ? session : Engine().DefaultSession) {
  session_name_ = session_->SessionName();
  session_->AddDatabase(this);
}

void* TSoloDatabase::SessionHandle() const {
  return session_ != nullptr ? session_->GetHandle() : nullptr;
}

TSoloDatabase::~TSoloDatabase() {
  destroying_ = true;
  // An exception leaving a destructor would end the program, so a failing Close is swallowed and
  // the component still leaves its session.
  try {
    Close();
  } catch (...) {
  }
  if (session_ != nullptr) session_->RemoveDatabase(this);
}

void TSoloDatabase::CheckInactive() const {
  if (Connected()) throw ETblException(errDatabaseOpen, name_);
}

void TSoloDatabase::CheckDatabaseName() const {
  if (database_name_.empty() && !temporary_) throw ETblException(errDatabaseNameMissing, name_);
}

void TSoloDatabase::SetDatabaseName(const std::string& name) {
  if (name == database_name_) return;
  CheckInactive();
  // Checked before the assignment, so a refused name leaves the old one in place.
  ValidateName(name);
  database_name_ = name;
}

void TSoloDatabase::SetDatabaseFileName(const std::string& name) {
  if (name == database_file_name_) return;
  SetConnected(false);
  database_file_name_ = name;
  // Open looks at directory_ before the file name, so a leftover directory would win over the new
  // file.
  if (!name.empty()) directory_.clear();
}

void TSoloDatabase::SetInMemory(bool v) {
  if (v == in_memory_) return;
  CheckInactive();
  in_memory_ = v;
}

void TSoloDatabase::SetKeepConnection(bool v) {
  if (v == keep_connection_) return;
  keep_connection_ = v;
  if (!v && ref_count_ == 0) Close();
}

void TSoloDatabase::SetSessionName(const std::string& name) {
  CheckInactive();
  if (name == session_name_) return;
  session_name_ = name;
  // The lookup is not required to succeed here. If no session has this name yet, the component
  // stays with its current one, and Open looks again.
  if (!destroying_) InitSession(false);
}

void TSoloDatabase::ValidateName(const std::string& name) {
  if (name.empty() || session_ == nullptr) return;
  TSoloDatabase* other = session_->FindDatabase(name, database_file_name_);
  // A name may be held twice in a session only when both components share handles.
  if (other == nullptr || other == this || (other->handle_shared_ && handle_shared_)) return;
  if (other->temporary_ && other->ref_count_ == 0) {
    session_->CloseDatabase(other);  // a temporary without users is freed
    return;
  }
  throw ETblException::CreateFmt(errDuplicateDatabaseName, {name}, name_);
}

void TSoloDatabase::SessionRemoved() {
  try {
    Close();
  } catch (...) {
  }
  session_ = nullptr;
  session_name_.clear();
}

void TSoloDatabase::InitSession(bool required) {
  if (session_ == nullptr) {
    session_ = Engine().DefaultSession;
    session_->AddDatabase(this);
  }
  TSoloSessionList& list = Engine().Sessions;
  TSoloSession* found = required ? list.GetSession(session_name_) : list.FindSession(session_name_);
  if (found != nullptr && found != session_) {
    // The component changes lists before its name is checked, because ValidateName searches
    // session_. On a clash it stays in the new session with its database name cleared, and the
    // exception goes on to the caller.
    session_->RemoveDatabase(this);
    session_ = found;
    session_->AddDatabase(this);
    try {
      ValidateName(database_name_);
    } catch (...) {
      database_name_.clear();
      throw;
    }
  }
  if (required) session_->SetActive(true);
}

void TSoloDatabase::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value)
    Open();
  else
    Close();
}

void TSoloDatabase::ConnectToManager() {
  base::TLockGuard g(Engine().DatabaseManagerLock());
  TSoloDatabaseManager* m = GetDatabaseManager(this);
  m->ConnectDatabase(this);  // may raise: the manager frees itself when unused
  // Set only after ConnectDatabase has succeeded, so a failure leaves the component disconnected.
  handle_ = m;
  acquired_handle_ = false;
}

void TSoloDatabase::OpenSingleFile() {
  if (read_only_ && !in_memory_ && !base::FileExists(database_file_name_))
    throw base::Exception("TSoloDatabase.Open - Database file \"" + database_file_name_ +
                          "\" does not exist.");
  // CreateDatabase connects and closes again by itself and raises when already connected, so it
  // has to run before ConnectToManager. A missing memory store is created even when read_only_ is
  // set.
  if (!in_memory_ ? !base::FileExists(database_file_name_) : !DatabaseExists()) CreateDatabase();
  ConnectToManager();
  // Must follow the connect, as Encrypted then asks the open container. A password given for a
  // plain container is dropped.
  if (!Encrypted()) password_.clear();
  if (handle_->GetPFS(storage::fsmContainer, password_) == nullptr) {
    // The manager is already connected at this point, so it is released before raising; otherwise
    // Connected() would stay true after a failed Open.
    Close();
    throw base::Exception(kInvalidPassword);
  }
}

void TSoloDatabase::Open() {
  if (Connected()) return;
  CheckDatabaseName();
  InitSession(true);
  if (handle_shared_) {
    for (TSoloDatabase* db : session_->Databases()) {
      if (db != this && db->handle_shared_ && db->Connected() &&
          base::SameText(db->database_name_, database_name_)) {
        handle_ = db->handle_;
        // Marks the handle as borrowed, so that Close drops the pointer without disconnecting from
        // the manager.
        acquired_handle_ = true;
        return;
      }
    }
  }
  session_->LockSession();
  try {
    // A name such as "C:\data" becomes the directory only when no file name is set.
    if (IsPathName(database_name_) && database_file_name_.empty()) directory_ = database_name_;
    if (!directory_.empty()) {
      if (!base::DirectoryExists(directory_))
        throw base::Exception("TSoloDatabase.Open - Directory \"" + directory_ +
                              "\" doesn't exist.");
      ConnectToManager();
    } else if (!database_file_name_.empty()) {
      OpenSingleFile();
    } else {
      ConnectToManager();
    }
  } catch (...) {
    session_->UnlockSession();
    throw;
  }
  session_->UnlockSession();
}

void TSoloDatabase::Close() {
  if (!Connected()) return;
  // Disconnect may take datasets out of the list, hence the backward walk and the second test of
  // the index. If the last of 3 removes two entries, index 1 is skipped and index 0 is still
  // visited.
  for (size_t i = datasets_.size(); i-- > 0;)
    if (i < datasets_.size()) datasets_[i]->Disconnect();
  if (!acquired_handle_) {
    base::TLockGuard g(Engine().DatabaseManagerLock());
    handle_->DisconnectDatabase(this);
  }
  handle_ = nullptr;
  acquired_handle_ = false;
  ref_count_ = 0;
}

void TSoloDatabase::RemoveDataSet(TSoloDatasetBase* ds) {
  auto it = std::find(datasets_.begin(), datasets_.end(), ds);
  // A dataset that is not in the list is ignored, so removing it twice does no harm.
  if (it != datasets_.end()) datasets_.erase(it);
}

bool TSoloDatabase::Encrypted() const {
  if (database_file_name_.empty()) return false;
  if (Connected()) {
    // The open container is found by file name and memory flag; if none is found, the answer is
    // false.
    storage::TAbstractPlainFileSystem* pfs = Engine().PFSManager().FindPFSHandle(
        database_file_name_, storage::fsmContainer, in_memory_);
    return pfs != nullptr && pfs->Encrypted();
  }
  if (!base::FileExists(database_file_name_)) return false;
  return storage::ContainerFileEncrypted(database_file_name_);
}

bool TSoloDatabase::DatabaseExists() const {
  if (Connected()) return handle_->DatabaseExists();
  // Without a file name the database is a directory, and a blank directory_ stands for the current
  // one.
  if (database_file_name_.empty()) return base::DirectoryExists(directory_.empty() ? "." : directory_);
  if (in_memory_)
    return Engine().PFSManager().FindPFSHandle(database_file_name_, storage::fsmContainer, true) !=
           nullptr;
  return base::FileExists(database_file_name_);
}

void TSoloDatabase::CreateDatabase() {
  if (database_file_name_.empty()) throw base::Exception("DatabaseFileName property is blank.");
  if (Connected()) throw base::Exception("CreateDatabase error. Database is connected.");
  // Connects only for the time of the creation. Both the normal and the failing path go through
  // Close, so the component ends up disconnected either way.
  ConnectToManager();
  try {
    handle_->CreateDatabase();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

}  // namespace engine
