/*
 * Keeps a list's sessions, switches them on and off, and finds, opens and closes databases for the
 * datasets that use them. A dataset's request runs through OpenDatabase, which takes the session
 * lock, starts the session if needed, picks or makes a database and counts the use; CloseDatabase
 * takes that count down again. A non-null handle_ is what makes a session active. The list has two
 * locks: one for its membership, and the session lock for starting, stopping and automatic name
 * numbers.
 */
#include "engine/database/session.h"

#include <algorithm>

#include "engine/database/database.h"
#include "engine/engine_messages.h"
#include "engine/tbl_exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {
int g_engine_handle;  // the default session's handle: only its identity counts
}

TSoloSession::TSoloSession(const std::string& session_name, TSoloSessionList* list, TComponentOwner* owner)
    : session_name_(session_name), list_(list != nullptr ? list : &EngineSessions()) {
  // Runs before AddSession: when a constructor throws, the destructor does not run, so a session
  // already listed would leave a dangling pointer in the list.
  ValidateAutoSession(owner, false);
  list_->AddSession(this);
  SetOwner(owner);
}

TSoloSession::~TSoloSession() {
  // An exception must not leave a destructor, so a failing stop is swallowed and the session still
  // leaves its databases and the list.
  try {
    SetActive(false);
  } catch (...) {
  }
  // Goes over a copy, so the loop stays valid if a database takes itself off databases_ meanwhile.
  for (TSoloDatabase* db : std::vector<TSoloDatabase*>(databases_)) db->SessionRemoved();
  if (session_number_ >= 0) {
    base::TLockGuard g(list_->SessionLock());
    list_->FreeSessionNumber(session_number_);
  }
  list_->RemoveSession(this);
}

void TSoloSession::SetName(const std::string& name) {
  name_ = name;
  if (auto_session_name_) MakeSessionName();
}

// --- automatic session names ---

void TSoloSession::SetAutoSessionName(bool value) {
  // Without this return, switching on twice would take a second number and lose track of the
  // first, which would then stay taken.
  if (value == auto_session_name_) return;
  // Switching off gives back the number only; the session name last made stays in use.
  if (!value) {
    base::TLockGuard g(list_->SessionLock());
    if (session_number_ >= 0) list_->FreeSessionNumber(session_number_);
    session_number_ = -1;
    auto_session_name_ = false;
    return;
  }
  // Both checks come before any change, so a refusal has nothing to undo.
  CheckInactive();
  ValidateAutoSession(Owner(), true);
  base::TLockGuard g(list_->SessionLock());
  const std::string saved_name = session_name_;
  session_number_ = list_->TakeSessionNumber();
  auto_session_name_ = true;
  // The made name can clash with one given to another session by hand. The number goes back for
  // reuse, and the old name returns in case the failure came after SetSessionName had stored the
  // new one.
  try {
    MakeSessionName();
  } catch (...) {
    list_->FreeSessionNumber(session_number_);
    session_number_ = -1;
    auto_session_name_ = false;
    session_name_ = saved_name;
    throw;
  }
}

// The flag lets this one call past the ban SetSessionName puts on automatic names, so it must be
// cleared on both ways out. Numbers count from 0 but names from 1: component "Orders" with number
// 0 becomes "Orders_1".
void TSoloSession::MakeSessionName() {
  updating_auto_session_name_ = true;
  try {
    SetSessionName(name_ + "_" + std::to_string(session_number_ + 1));
  } catch (...) {
    updating_auto_session_name_ = false;
    throw;
  }
  updating_auto_session_name_ = false;
  SetSessionNames();
}

void TSoloSession::SetSessionNames() {
  if (Owner() == nullptr) return;
  for (TOwnedComponent* c : std::vector<TOwnedComponent*>(Owner()->Components()))
    if (c->NamesSession() && !base::SameText(c->OwnedSessionName(), session_name_))
      c->SetOwnedSessionName(session_name_);
}

void TSoloSession::ValidateAutoSession(const TComponentOwner* owner, bool all_sessions) const {
  if (owner == nullptr) return;
  for (TOwnedComponent* c : owner->Components()) {
    const auto* other = dynamic_cast<const TSoloSession*>(c);
    // On the call from SetAutoSessionName the owner's components can include this session, which
    // must not count as its own rival.
    if (other == nullptr || other == this) continue;
    if (all_sessions) throw ETblException(errAutoSessionNameSeveral, name_);
    if (other->auto_session_name_)
      throw ETblException::CreateFmt(errAutoSessionNameOther, {other->Name()}, name_);
  }
}

void TSoloSession::Notification(TOwnedComponent& inserted) {
  if (auto_session_name_ && inserted.NamesSession()) inserted.SetOwnedSessionName(session_name_);
}

void TSoloSession::CheckInactive() const {
  if (Active()) throw ETblException(errSessionActive, name_);
}

// An empty name skips the duplicate test, so several sessions may be unnamed, but Start refuses to
// run one. Skipping this session in the loop lets a name change only its letter case.
void TSoloSession::SetSessionName(const std::string& name) {
  if (auto_session_name_ && !updating_auto_session_name_) throw ETblException(errAutoSessionNameEnabled, name_);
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
  // LockSession calls in here with the session lock already held, so that lock must be one its own
  // thread can enter again.
  base::TLockGuard g(list_->SessionLock());
  if (value)
    Start();
  else
    Stop();
}

void TSoloSession::Start() {
  // Runs before the name test and while the session is still inactive, so the handler can still
  // supply a missing name.
  if (OnStartup) OnStartup(this);
  if (session_name_.empty()) throw ETblException(errSessionNameMissing, name_);
  if (!default_) {
    // The default session is started before any other. handle_ is set afterwards, so if that start
    // fails this session stays inactive.
    list_->FindSession("")->SetActive(true);
    own_handle_ = std::make_unique<int>(0);
    handle_ = own_handle_.get();
  } else {
    handle_ = &g_engine_handle;
  }
}

void TSoloSession::Stop() {
  // Closing or freeing one database may take others off the list, hence the second test of i. With
  // three entries, if freeing the one at 2 removes two, the size is 1: index 1 is skipped and
  // index 0 still handled.
  for (size_t i = databases_.size(); i-- > 0;) {
    if (i >= databases_.size()) continue;
    TSoloDatabase* db = databases_[i];
    if (db->Temporary())
      FreeTemporary(db);
    else
      db->Close();
  }
  // Cleared last, so the databases close while the session still counts as active.
  own_handle_.reset();
  handle_ = nullptr;
}

void TSoloSession::FreeTemporary(TSoloDatabase* db) {
  auto it = std::find_if(temporaries_.begin(), temporaries_.end(),
                         [db](const auto& p) { return p.get() == db; });
  if (it == temporaries_.end()) return;
  // Taken out of temporaries_ before it is destroyed, so a nested call for the same database finds
  // nothing and returns instead of freeing it twice.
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
    // Unnamed components are passed over, but an unnamed temporary may match; the test of the file
    // name below then tells such temporaries apart. For a non-empty name the file name plays no
    // part.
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

TSoloDatabase* TSoloSession::DoFindDatabase(const std::string& database_name,
                                            const std::string& database_file_name,
                                            const TComponentOwner* owner) const {
  if (owner != nullptr) {
    for (TOwnedComponent* c : owner->Components()) {
      auto* db = dynamic_cast<TSoloDatabase*>(c);
      if (db != nullptr && db->HandleShared() && base::SameText(db->DatabaseName(), database_name)) return db;
    }
  }
  return FindDatabase(database_name, database_file_name);
}

TSoloDatabase* TSoloSession::OpenDatabase(const std::string& database_name,
                                          const std::string& database_file_name,
                                          const TComponentOwner* owner) {
  // Also starts the session, so the search and the opening below run with it active.
  LockSession();
  try {
    TSoloDatabase* db = DoFindDatabase(database_name, database_file_name, owner);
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
    // Counted only once Open has succeeded: a caller that gets an exception owes no CloseDatabase.
    db->SetRefCount(db->RefCount() + 1);
    UnlockSession();
    return db;
  } catch (...) {
    UnlockSession();
    throw;
  }
}

// With two datasets on one temporary database the count goes 2, 1, 0, and only the last call can
// free it, provided KeepConnection is off. The pointer may be dead on return, so the caller must
// drop it.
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
    // Raised before SetActive, so a nested LockSession during start-up only counts. If the start
    // fails, both the count and the lock are undone.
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

// Pairs with LockSession: two nested holds count 1, 2, then 1, 0, and the lock is left only at 0.
void TSoloSession::UnlockSession() {
  if (--lock_count_ == 0) list_->SessionLock().Leave();
}

void* TSoloSession::GetHandle() {
  SetActive(true);
  return handle_;
}

void TSoloSessionList::AddSession(TSoloSession* s) {
  base::TLockGuard g(list_lock_);
  // Whichever session joins an empty list is the default. FindSession returns the front for an
  // empty name, so sessions_ must keep its order of joining.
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

int32_t TSoloSessionList::TakeSessionNumber() {
  // With numbers 0 and 2 taken the scan stops at 1; with none free the table grows by one.
  size_t n = 0;
  while (n < session_numbers_.size() && session_numbers_[n]) ++n;
  if (n == session_numbers_.size()) session_numbers_.push_back(false);
  session_numbers_[n] = true;
  return static_cast<int32_t>(n);
}

void TSoloSessionList::FreeSessionNumber(int32_t number) {
  if (number >= 0 && static_cast<size_t>(number) < session_numbers_.size())
    session_numbers_[static_cast<size_t>(number)] = false;
}

void TSoloSessionList::CloseAll() {
  while (!owned_.empty()) {
    // Moved out and popped first, so owned_ is already consistent while the session's destructor
    // calls back into this list.
    std::unique_ptr<TSoloSession> s = std::move(owned_.back());
    owned_.pop_back();
    s.reset();
  }
}

}  // namespace engine
