// The database component: one database, a container file (DatabaseFileName
// set), a memory store (DatabaseName "MEMORY" in any case) or a directory of
// table files (otherwise; a DatabaseName holding ':' or '\' or '/' names the
// directory, any other name means the current directory). The kind is fixed
// when it connects.
//
// States: disconnected (Handle() nullptr) and connected. Connect by
// SetConnected(true)/Open; disconnect by SetConnected(false)/Close, by a new
// DatabaseFileName, by its session stopping and by destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/database/component_owner.h"
#include "engine/database/database_link.h"
#include "storage/files/plain_file_system.h"

namespace engine {

class TSoloDatabaseManager;
class TSoloDatasetBase;
class TSoloSession;

// The kind of process an OnProgress report belongs to (stored values).
enum class TSlProgressProcess : uint8_t { ppCompact = 5, ppRepair = 6, ppChangeEncryption = 8 };
using TProgressEvent = std::function<void(void* sender, double percent_done,
                                          TSlProgressProcess process, bool& cancel)>;

class TSoloDatabase : public TDatabaseLink, public TOwnedComponent {
 public:
  // Joins the session (the default session when nullptr).
  explicit TSoloDatabase(TSoloSession* session = nullptr);
  ~TSoloDatabase() override;
  TSoloDatabase(const TSoloDatabase&) = delete;
  TSoloDatabase& operator=(const TSoloDatabase&) = delete;

  const std::string& Name() const { return name_; }  // component name
  void SetName(const std::string& n) { name_ = n; }
  const std::string& DatabaseName() const override { return database_name_; }
  // Raises code 1080 while connected and 1082 for a name another component
  // of the session has.
  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseFileName() const override { return database_file_name_; }
  // A different name disconnects first.
  void SetDatabaseFileName(const std::string& name);
  const std::string& Directory() const override { return directory_; }
  const std::string& Password() const override { return password_; }
  void SetPassword(const std::string& p) { password_ = p; }
  bool ReadOnly() const override { return read_only_; }
  void SetReadOnly(bool v) override { read_only_ = v; }  // takes effect at the next connect
  bool InMemory() const override { return in_memory_; }
  void SetInMemory(bool v);  // raises code 1080 while connected
  bool KeepConnection() const { return keep_connection_; }
  void SetKeepConnection(bool v);
  bool HandleShared() const { return handle_shared_; }
  void SetHandleShared(bool v) { handle_shared_ = v; }
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool v) { temporary_ = v; }
  storage::TDatabaseFileMode DatabaseFileMode() const override { return file_mode_; }
  void SetDatabaseFileMode(storage::TDatabaseFileMode m) { file_mode_ = m; }
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& name);
  TSoloSession* Session() const { return session_; }
  // On an owner: the session name as an automatic session name sets it.
  bool NamesSession() const override { return true; }
  const std::string& OwnedSessionName() const override { return session_name_; }
  void SetOwnedSessionName(const std::string& name) override { SetSessionName(name); }
  void* SessionHandle() const override;
  int RefCount() const { return ref_count_; }
  void SetRefCount(int n) { ref_count_ = n; }
  bool Destroying() const { return destroying_; }
  TProgressEvent OnProgress;

  TSoloDatabaseManager* Handle() const { return handle_; }
  bool Connected() const override { return handle_ != nullptr; }
  void SetConnected(bool value);
  void Open();
  void Close();
  // Writes what the open tables of the database have queued (records, BLOB
  // blocks, headers and maps) to their files. Queued writes otherwise wait
  // for the next write, a BLOB read or the table's close.
  void Flush();

  // Connected with a file: the open container's flag; disconnected: whether
  // DatabaseFileName names an existing encrypted container (raises when the
  // file holds no readable container).
  bool Encrypted() const;
  bool DatabaseExists() const;
  // A new empty single-file database; leaves the component disconnected.
  void CreateDatabase();

  // Maintenance of a single-file database (database_maintenance.cpp).
  // Compaction and repair need the component disconnected and leave it so;
  // a new password leaves it connected as it was found.
  bool CompactDatabase(std::string& log);
  bool RepairDatabase(std::string& log, bool delete_bad_tables);
  bool ChangeEncryption(const std::string& new_password);
  // Stub program followed by the container; may run while connected.
  void MakeSFX(const std::string& sfx_stub_file_name, const std::string& output_file_name);
  // Calls OnProgress with the cancel flag, which the handler may set.
  void DoProgress(TSlProgressProcess process, double percent_done);
  bool ProgressCancel() const { return progress_cancel_; }
  void SetProgressCancel(bool v) { progress_cancel_ = v; }

  void CheckInactive() const;
  void CheckDatabaseName() const;

  // The session is going away: the component closes and will join the
  // default session when it is used again.
  void SessionRemoved();

  void AddDataSet(TSoloDatasetBase* ds) { datasets_.push_back(ds); }
  void RemoveDataSet(TSoloDatasetBase* ds);
  const std::vector<TSoloDatasetBase*>& DataSets() const { return datasets_; }
  int DataSetCount() const { return static_cast<int>(datasets_.size()); }

 private:
  void ValidateName(const std::string& name);
  void InitSession(bool required);
  void ConnectToManager();
  void OpenSingleFile();

  std::string name_;
  std::string database_name_;
  std::string database_file_name_;
  std::string directory_;
  std::string password_;
  std::string session_name_;
  bool read_only_ = false;
  bool in_memory_ = false;
  bool keep_connection_ = true;
  bool handle_shared_ = false;
  bool temporary_ = false;
  bool acquired_handle_ = false;
  bool destroying_ = false;
  bool progress_cancel_ = false;
  int ref_count_ = 0;
  storage::TDatabaseFileMode file_mode_ = storage::TDatabaseFileMode::dfmNormal;
  TSoloSession* session_ = nullptr;
  TSoloDatabaseManager* handle_ = nullptr;
  std::vector<TSoloDatasetBase*> datasets_;
};

}  // namespace engine
