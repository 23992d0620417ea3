// The repair of a database: the container is rewritten (single-file
// databases), then each table is rebuilt from its records.
//
// Log, for each table that lost records (CRLF ends each line):
//   Table "<name>" repaired with errors. Error log:
//   <the table's own log, or the message that stopped its repair>
//   Table deleted.                               (only when asked to)
#include <exception>
#include <string>
#include <vector>

#include "engine/database/database_manager.h"
#include "engine/database/maintenance_support.h"
#include "engine/dataset/dataset_holds.h"
#include "engine/dataset/solo_table.h"
#include "engine/table_manager/data_manager.h"
#include "engine/table_manager/table_password.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "storage/container/solo_file_system.h"

namespace engine {

namespace {

const char kCRLF[] = "\r\n";

// Asks until the typed password opens the encrypted table; false when the
// question was cancelled.
bool AskUntilTableOpens(TSoloTable& table) {
  TFlagHold attach(table, TDatabaseFlag::dfTableOperation);
  TManagerHold m(table.TableName(), table.DatabaseManager());
  while (AskTablePassword(*m, base::Quoted(table.TableName()))) {
    table.SetPassword(m->Password());
    if (m->CheckPassword()) return true;
  }
  return false;
}

// A table whose repair raises counts as one repaired with errors, its log
// the message: the other tables are still repaired.
bool RepairOneTable(TSoloTable& table, std::string& table_log) {
  try {
    return table.RepairTable(table_log);
  } catch (const std::exception& e) {
    table_log = e.what();
    return false;
  }
}

// False when a table lost records; stops when the cancel flag is set.
bool RepairTables(TSoloDatabase& db, std::string& log, bool delete_bad_tables) {
  TSoloTable table;
  table.SetDatabaseName(db.DatabaseName());
  std::vector<std::string> names;
  table.GetTableNames(names);
  bool clean = true;
  for (size_t i = 0; i < names.size() && !db.ProgressCancel(); ++i) {
    table.SetTableName(names[i]);
    if (table.Exists()) {
      if (table.IsTableEncrypted() && !AskUntilTableOpens(table)) {
        db.SetProgressCancel(true);
        break;
      }
      std::string table_log;
      if (!RepairOneTable(table, table_log)) {
        clean = false;
        log += "Table " + base::Quoted(names[i]) + " repaired with errors. Error log:" + kCRLF +
               table_log + kCRLF;
        if (delete_bad_tables) {
          table.DeleteTable();
          log += std::string("Table deleted.") + kCRLF;
        }
      }
    }
    db.DoProgress(TSlProgressProcess::ppRepair, 50 + 50.0 * double(i + 1) / double(names.size()));
  }
  return clean;
}

}  // namespace

// True only when the container and every table came through without loss.
// A cancel during the container's rewrite leaves the original file; one
// later (at a table's password question) leaves the tables not yet
// repaired as they were, and the log says so.
bool TSoloDatabase::RepairDatabase(std::string& log, bool delete_bad_tables) {
  log.clear();
  progress_cancel_ = false;
  const std::string head = "TSoloDatabase.RepairDatabase - ";
  if (Connected()) throw base::Exception(head + " Database is connected.");
  DoProgress(TSlProgressProcess::ppRepair, 0);
  TMaintenanceAttach attach(*this);
  bool result = true;
  bool file_restored = false;
  if (!database_file_name_.empty()) {
    if (!attach->IsSingleFile()) return true;
    if (!attach->DataSets().empty()) throw base::Exception(head + "Some datasets are connected.");
    storage::TSoloFileSystem& fs =
        MaintenanceContainer(*this, head, "Invalid password.", " PFSHandle = nil.");
    {
      TContainerProgress hook(fs, *this, TSlProgressProcess::ppRepair, 0.5);
      result = fs.RepairFile(log, delete_bad_tables);
    }
    file_restored = progress_cancel_ && !result;
    DoProgress(TSlProgressProcess::ppRepair, 50);
  }
  if (!progress_cancel_ && !RepairTables(*this, log, delete_bad_tables)) result = false;
  DoProgress(TSlProgressProcess::ppRepair, 100);
  if (progress_cancel_) {
    result = false;
    log += file_restored ? "\r\nRepairDatabase cancelled. Original database file restored."
                         : "\r\nRepairDatabase cancelled. Tables not yet repaired are left as "
                           "they were.";
  }
  return result;
}

}  // namespace engine
