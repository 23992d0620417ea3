/*
 * Prepares a component for a container rewrite and undoes the preparation at scope end, also when
 * the rewrite raises. The attachment comes first, so the manager exists and its datasets can be
 * checked; then the container is fetched, and the progress hook is set for the rewrite alone.
 */
#include "engine/database/maintenance_support.h"

#include "engine/database/database_manager.h"
#include "engine/engine_state.h"
#include "platform/base/exception.h"
#include "storage/container/solo_file_system.h"
#include "storage/files/solo_plain_file_system.h"

namespace engine {

// ReadOnly is saved before ConnectDatabase, which may switch it on. The lock spans lookup and
// connection, so the manager cannot be freed between them; ConnectDatabase takes it again, so it
// must be re-entrant.
TMaintenanceAttach::TMaintenanceAttach(TSoloDatabase& db) : db_(db), read_only_(db.ReadOnly()) {
  base::TLockGuard g(Engine().DatabaseManagerLock());
  manager_ = GetDatabaseManager(&db);
  manager_->ConnectDatabase(&db);
}

TMaintenanceAttach::~TMaintenanceAttach() {
  try {
    if (db_.Connected()) {
      db_.Close();  // the manager it connected to is this one
    } else {
      base::TLockGuard g(Engine().DatabaseManagerLock());
      manager_->DisconnectDatabase(&db_);  // may free the manager
    }
  } catch (...) {
    // The component is let go as far as it can be; a destructor never raises.
  }
  // Comes last, after the component has left the manager that may have changed the setting.
  db_.SetReadOnly(read_only_);
}

storage::TSoloFileSystem& MaintenanceContainer(const TSoloDatabase& db, const std::string& head,
                                               const std::string& invalid_password,
                                               const std::string& not_opened) {
  bool read_only = false;
  storage::TAbstractPlainFileSystem* pfs = Engine().PFSManager().GetPFSHandle(
      db.DatabaseFileName(), db.Password(), storage::fsmContainer, read_only, db.InMemory(),
      storage::TDatabaseFileMode::dfmNormal);
  auto* solo = dynamic_cast<storage::TSoloPlainFileSystem*>(pfs);
  // Covers a null result as well as a file system of another kind. Encryption is examined only
  // now, to choose the message.
  if (solo == nullptr) {
    const bool encrypted = storage::IsSoloFileEncrypted(db.DatabaseFileName());
    throw base::Exception(head + (encrypted ? invalid_password : not_opened));
  }
  if (!solo->OpenFiles().empty()) throw base::Exception(head + "Some datasets are connected.");
  return solo->Container();
}

TContainerProgress::TContainerProgress(storage::TSoloFileSystem& fs, TSoloDatabase& db,
                                       TSlProgressProcess process, double scale)
    : fs_(fs) {
  // The flag is read after DoProgress, so a cancel set by the component's handler reaches the
  // container in the same report. With scale 0.5, 80 percent is reported as 40.
  fs_.OnProgress = [&db, process, scale](storage::TSoloFileSystem&, double percent, bool& cancel) {
    db.DoProgress(process, percent * scale);
    cancel = db.ProgressCancel();
  };
}

// The hook refers to the component and must not outlive the scope.
TContainerProgress::~TContainerProgress() { fs_.OnProgress = nullptr; }

}  // namespace engine
