#include "engine/database/session.h"

#include <algorithm>

#include "engine/database/database.h"
#include "engine/engine_messages.h"
#include "engine/engine_state.h"
#include "engine/tbl_exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {
int g_engine_handle;  // the default session's handle: only its identity counts
}

TSoloSession::TSoloSession(const std::string& session_name, TSoloSessionList* list)
    : session_name_(session_name), list_(list != nullptr ? list : &Engine().Sessions) {
  list_->AddSession(this);
}

TSoloSession::~TSoloSession() {
  try {
    SetActive(false);
  } catch (...) {
  }
  for (TSoloDatabase* db : std::vector<TSoloDatabase*>(databases_)) db->SessionRemoved();
  list_->RemoveSession(this);
}

void TSoloSession::CheckInactive() const {
  if (Active()) throw ETblException(errSessionActive, name_);
}

void TSoloSession::SetSessionName(const std::string& name) {
  CheckInactive();
  if (!name.empty()) {
    for (TSoloSession* s : list_->Sessions())
      if (s != this && base::SameText(s->SessionName(), name))
        throw ETblException::CreateFmt(errDuplicateSessionName, {name}, name_);
  }
  session_name_ = name;
}

void TSoloSession::SetActive(bool value) {
  if (value == Active()) return;
  base::TLockGuard g(list_->SessionLock());
  if (value)
    Start();
  else
    Stop();
}

void TSoloSession::Start() {
  if (OnStartup) OnStartup(this);
  if (session_name_.empty()) throw ETblException(errSessionNameMissing, name_);
  if (!default_) {
    list_->FindSession("")->SetActive(true);
    own_handle_ = std::make_unique<int>(0);
    handle_ = own_handle_.get();
  } else {
    handle_ = &g_engine_handle;
  }
}

void TSoloSession::Stop() {
  for (size_t i = databases_.size(); i-- > 0;) {
    if (i >= databases_.size()) continue;
    TSoloDatabase* db = databases_[i];
    if (db->Temporary())
      FreeTemporary(db);
    else
      db->Close();
  }
  own_handle_.reset();
  handle_ = nullptr;
}

void TSoloSession::FreeTemporary(TSoloDatabase* db) {
  auto it = std::find_if(temporaries_.begin(), temporaries_.end(),
                         [db](const auto& p) { return p.get() == db; });
  if (it == temporaries_.end()) return;
  std::unique_ptr<TSoloDatabase> owned = std::move(*it);
  temporaries_.erase(it);
  owned.reset();  // its destructor closes it and leaves this session
}

void TSoloSession::AddDatabase(TSoloDatabase* db) { databases_.push_back(db); }

void TSoloSession::RemoveDatabase(TSoloDatabase* db) {
  auto it = std::find(databases_.begin(), databases_.end(), db);
  if (it != databases_.end()) databases_.erase(it);
}

namespace {

// Database names compare ignoring case, except names of directories: two
// paths differing in case are two folders.
bool SameDatabaseName(const std::string& a, const std::string& b) {
  const bool path = a.find_first_of("/\\:") != std::string::npos ||
                    b.find_first_of("/\\:") != std::string::npos;
  return path ? a == b : base::SameText(a, b);
}

}  // namespace

TSoloDatabase* TSoloSession::FindDatabase(const std::string& database_name,
                                          const std::string& database_file_name) const {
  for (TSoloDatabase* db : databases_) {
    if (db->DatabaseName().empty() && !db->Temporary()) continue;
    if (!SameDatabaseName(db->DatabaseName(), database_name)) continue;
    if (database_name.empty() && db->DatabaseFileName() != database_file_name) continue;
    return db;
  }
  return nullptr;
}

void* TSoloSession::FindDatabaseHandle(const std::string& database_name) const {
  for (TSoloDatabase* db : databases_)
    if (db->Connected() && db->HandleShared() && base::SameText(db->DatabaseName(), database_name))
      return db->Handle();
  return nullptr;
}

TSoloDatabase* TSoloSession::OpenDatabase(const std::string& database_name,
                                          const std::string& database_file_name) {
  LockSession();
  try {
    TSoloDatabase* db = FindDatabase(database_name, database_file_name);
    if (db == nullptr) {
      auto temp = std::make_unique<TSoloDatabase>(this);
      temp->SetTemporary(true);
      temp->SetDatabaseName(database_name);
      temp->SetDatabaseFileName(database_file_name);
      temp->SetKeepConnection(keep_connections_);
      temp->SetInMemory(base::SameText(database_name, "MEMORY"));
      db = temp.get();
      temporaries_.push_back(std::move(temp));
    }
    db->Open();
    db->SetRefCount(db->RefCount() + 1);
    UnlockSession();
    return db;
  } catch (...) {
    UnlockSession();
    throw;
  }
}

void TSoloSession::CloseDatabase(TSoloDatabase* db) {
  if (db->RefCount() > 0) db->SetRefCount(db->RefCount() - 1);
  if (db->RefCount() != 0 || db->KeepConnection() || db->Destroying()) return;
  if (db->Temporary())
    FreeTemporary(db);
  else
    db->Close();
}

void TSoloSession::LockSession() {
  if (lock_count_ == 0) {
    base::TCriticalSection& lock = list_->SessionLock();
    lock.Enter();
    ++lock_count_;
    try {
      SetActive(true);
    } catch (...) {
      --lock_count_;
      lock.Leave();
      throw;
    }
  } else {
    ++lock_count_;
  }
}

void TSoloSession::UnlockSession() {
  if (--lock_count_ == 0) list_->SessionLock().Leave();
}

void* TSoloSession::GetHandle() {
  SetActive(true);
  return handle_;
}

void TSoloSessionList::AddSession(TSoloSession* s) {
  base::TLockGuard g(list_lock_);
  if (sessions_.empty()) s->default_ = true;
  sessions_.push_back(s);
}

void TSoloSessionList::RemoveSession(TSoloSession* s) {
  base::TLockGuard g(list_lock_);
  auto it = std::find(sessions_.begin(), sessions_.end(), s);
  if (it != sessions_.end()) sessions_.erase(it);
}

TSoloSession* TSoloSessionList::FindSession(const std::string& name) {
  base::TLockGuard g(list_lock_);
  if (name.empty()) return sessions_.empty() ? nullptr : sessions_.front();
  for (TSoloSession* s : sessions_)
    if (base::SameText(s->SessionName(), name)) return s;
  return nullptr;
}

TSoloSession* TSoloSessionList::GetSession(const std::string& name) {
  TSoloSession* s = FindSession(name);
  if (s == nullptr) throw ETblException::CreateFmt(errInvalidSessionName, {name});
  return s;
}

void TSoloSessionList::CloseAll() {
  while (!owned_.empty()) {
    std::unique_ptr<TSoloSession> s = std::move(owned_.back());
    owned_.pop_back();
    s.reset();
  }
}

}  // namespace engine
