// Compaction, a new password and the self-contained program file of a
// single-file database; the repair is in database_repair.cpp.
#include <string>

#include "engine/database/database_manager.h"
#include "engine/database/maintenance_support.h"
#include "engine/engine_state.h"
#include "platform/base/exception.h"
#include "storage/container/sfx_program.h"
#include "storage/container/solo_file_system.h"
#include "storage/files/solo_plain_file_system.h"

namespace engine {

void TSoloDatabase::DoProgress(TSlProgressProcess process, double percent_done) {
  if (OnProgress) OnProgress(this, percent_done, process, progress_cancel_);
}

// The container is copied into a fresh one without deleted entries and
// free pages, which then takes the file's place.
bool TSoloDatabase::CompactDatabase(std::string& log) {
  log.clear();
  progress_cancel_ = false;
  const std::string head = "TSoloDatabase.CompactDatabase - ";
  if (database_file_name_.empty())
    throw base::Exception(head + "DatabaseFileName property is blank.");
  if (Connected()) throw base::Exception(head + " Database is connected.");
  DoProgress(TSlProgressProcess::ppCompact, 0);
  TMaintenanceAttach attach(*this);
  if (!attach->IsSingleFile()) return true;
  if (!attach->DataSets().empty()) throw base::Exception(head + "Some datasets are connected.");
  storage::TSoloFileSystem& fs =
      MaintenanceContainer(*this, head, "Invalid password.", "PFSHandle = nil.");
  bool result;
  {
    TContainerProgress hook(fs, *this, TSlProgressProcess::ppCompact, 1);
    result = fs.RepairFile(log, false);
  }
  DoProgress(TSlProgressProcess::ppCompact, 100);
  // A cancel that comes after the copy took the file's place changes nothing.
  if (progress_cancel_ && !result)
    log += "\r\nCompactDatabase cancelled. Original database file restored.";
  return result;
}

// The container is registered under the new password afterwards, and a
// registered encrypted container is handed out only for the password it is
// open with: Password takes the new value before the connection comes back.
bool TSoloDatabase::ChangeEncryption(const std::string& new_password) {
  if (new_password == password_) return true;
  const std::string head = "TSoloDatabase.ChangeEncryption - ";
  if (database_file_name_.empty())
    throw base::Exception(head + "DatabaseFileName property is blank.");
  const bool was_connected = Connected();
  Close();
  progress_cancel_ = false;
  bool result = false;
  try {
    storage::TSoloFileSystem& fs = MaintenanceContainer(
        *this, head, "Invalid password.", "Invalid password or corrupted database file.");
    TContainerProgress hook(fs, *this, TSlProgressProcess::ppChangeEncryption, 1);
    DoProgress(TSlProgressProcess::ppChangeEncryption, 0);
    result = fs.ChangePassword(new_password);
    DoProgress(TSlProgressProcess::ppChangeEncryption, 100);
    if (result) password_ = new_password;
  } catch (...) {
    try {
      SetConnected(was_connected);
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  SetConnected(was_connected);
  return result;
}

// What the open tables have queued and the container's own buffers reach
// the file first, so that the copy holds the database as it stands.
void TSoloDatabase::MakeSFX(const std::string& sfx_stub_file_name,
                            const std::string& output_file_name) {
  if (Connected() && !database_file_name_.empty() && !in_memory_) {
    Flush();
    auto* solo = dynamic_cast<storage::TSoloPlainFileSystem*>(Engine().PFSManager().FindPFSHandle(
        database_file_name_, storage::fsmContainer, false));
    if (solo != nullptr && !solo->ReadOnly()) solo->Container().Flush();
  }
  storage::MakeSFX(database_file_name_, sfx_stub_file_name, output_file_name);
}

}  // namespace engine
