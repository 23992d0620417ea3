// Sessions: groups of database components, and the engine-wide session lock
// that serialises every engine operation.
//
// States: a session is inactive (no handle) or active. It becomes active by
// SetActive(true), by LockSession or GetHandle finding it inactive, or when a
// database of it opens; it becomes inactive by SetActive(false), which frees
// its temporary databases and closes the others, and by its destruction.
// The default session, named "Default", is the first session ever added and
// lives from engine start-up to shutdown.
//
// Automatic session names: a session with AutoSessionName is named after
// its component name and a number, "Name_n", n the lowest number no other
// automatic name holds, plus one; it hands that name to the databases and
// datasets of its owner, also to those placed on the owner later. Only one
// session of an owner may have it: enabling it beside another session of
// the owner raises 1078, placing a session beside one that has it 1079, and
// assigning SessionName while it is on 1074.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/component_owner.h"
#include "platform/base/lock.h"

namespace engine {

class TSoloDatabase;
class TSoloSessionList;

// The engine's session list (the engine state), started on first use.
TSoloSessionList& EngineSessions();

class TSoloSession : public TOwnedComponent {
 public:
  // Joins the engine's session list; the first session becomes the default.
  // list: the engine's session list when nullptr. Raises 1079 when another
  // session of the owner has AutoSessionName.
  explicit TSoloSession(const std::string& session_name = "", TSoloSessionList* list = nullptr,
                        TComponentOwner* owner = nullptr);
  ~TSoloSession() override;
  TSoloSession(const TSoloSession&) = delete;
  TSoloSession& operator=(const TSoloSession&) = delete;

  const std::string& Name() const { return name_; }  // component name
  // With AutoSessionName the session name follows.
  void SetName(const std::string& name);
  const std::string& SessionName() const { return session_name_; }
  // Raises code 1074 while AutoSessionName is on, 1073 while active, 1075
  // for another session's name.
  void SetSessionName(const std::string& name);
  bool AutoSessionName() const { return auto_session_name_; }
  // Switching on raises 1073 while active and 1078 beside another session
  // of the owner; a failure leaves the session as it was.
  void SetAutoSessionName(bool value);
  // The number of the automatic name, -1 when none.
  int32_t SessionNumber() const { return session_number_; }
  // Every database and dataset of the owner whose session name differs
  // (letter case ignored) is given this session's name.
  void SetSessionNames();
  void Notification(TOwnedComponent& inserted) override;
  bool Active() const { return handle_ != nullptr; }
  // Raises code 1076 when starting without a name.
  void SetActive(bool value);
  bool IsDefault() const { return default_; }
  bool KeepConnections() const { return keep_connections_; }
  void SetKeepConnections(bool v) { keep_connections_ = v; }
  int LockCount() const { return lock_count_; }
  std::function<void(TSoloSession*)> OnStartup;

  void CheckInactive() const;
  void AddDatabase(TSoloDatabase* db);
  void RemoveDatabase(TSoloDatabase* db);
  const std::vector<TSoloDatabase*>& Databases() const { return databases_; }
  TSoloDatabase* FindDatabase(const std::string& database_name,
                              const std::string& database_file_name) const;
  // With an owner, first the owner's database component of that name
  // (letter case ignored) that shares its handle; else FindDatabase.
  TSoloDatabase* DoFindDatabase(const std::string& database_name, const std::string& database_file_name,
                                const TComponentOwner* owner) const;
  // The handle of the first connected component of that name that shares
  // its handle, or nullptr.
  void* FindDatabaseHandle(const std::string& database_name) const;
  // The component a dataset names, or a temporary one owned by the session;
  // opened, its RefCount raised.
  TSoloDatabase* OpenDatabase(const std::string& database_name, const std::string& database_file_name,
                              const TComponentOwner* owner = nullptr);
  // A dataset lets its database go.
  void CloseDatabase(TSoloDatabase* db);

  // Nested holds of the engine-wide session lock.
  void LockSession();
  void UnlockSession();
  void* GetHandle();

 private:
  friend class TSoloSessionList;
  void Start();
  void Stop();
  void FreeTemporary(TSoloDatabase* db);
  void MakeSessionName();
  // Raises 1078 (all_sessions) for any other session of the owner, else
  // 1079 for one with AutoSessionName.
  void ValidateAutoSession(const TComponentOwner* owner, bool all_sessions) const;

  std::string name_;
  std::string session_name_;
  TSoloSessionList* list_;
  void* handle_ = nullptr;
  std::unique_ptr<int> own_handle_;
  bool default_ = false;
  bool keep_connections_ = true;
  int lock_count_ = 0;
  bool auto_session_name_ = false;
  bool updating_auto_session_name_ = false;
  int32_t session_number_ = -1;
  std::vector<TSoloDatabase*> databases_;
  std::vector<std::unique_ptr<TSoloDatabase>> temporaries_;
};

class TSoloSessionList {
 public:
  TSoloSessionList() = default;
  ~TSoloSessionList() { CloseAll(); }

  void AddSession(TSoloSession* s);
  void RemoveSession(TSoloSession* s);
  // Empty: the default session; else the first of that name (ASCII case
  // ignored) or nullptr.
  TSoloSession* FindSession(const std::string& name);
  // Like FindSession, raising code 1072 for an unknown name.
  TSoloSession* GetSession(const std::string& name);
  // Frees every session the list owns, last first.
  void CloseAll();
  // The list owns sessions made for the engine (the default session).
  void Adopt(std::unique_ptr<TSoloSession> s) { owned_.push_back(std::move(s)); }
  base::TCriticalSection& SessionLock() { return session_lock_; }
  const std::vector<TSoloSession*>& Sessions() const { return sessions_; }
  // The numbers of automatic session names, under the session lock: the
  // lowest free one is taken.
  int32_t TakeSessionNumber();
  void FreeSessionNumber(int32_t number);

 private:
  base::TCriticalSection list_lock_;
  base::TCriticalSection session_lock_;
  std::vector<TSoloSession*> sessions_;
  std::vector<std::unique_ptr<TSoloSession>> owned_;
  std::vector<bool> session_numbers_;
};

}  // namespace engine
