/*
 * Carries a table from its first connected dataset to its last: opening its files, agreeing on
 * store mode and access, and closing. ConnectDataset runs InternalOpenTable for the first dataset,
 * which goes through InitTableInfo and OpenFiles, then loads BLOB headers, password and indexes;
 * later datasets join the open table. DisconnectDataset ends in CloseTable and hands the manager
 * to its owner. opened_ says that files and write log exist, while table_ready_ comes last and
 * alone permits the flush at close. A file that opens read-only sets forced_read_only_, which then
 * binds each dataset that connects.
 */
#include "engine/table_manager/data_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/database/database_manager.h"
#include "engine/dataset/dataset_link.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

}  // namespace

// The index set gets the page cache through a callback, not a reference, because records_ is
// dropped at each close and made again on demand.
TSoloDataManager::TSoloDataManager(const std::string& table_name,
                                   TSoloDatabaseManager* database_manager,
                                   TDataManagerOwner& owner)
    : indexes_(
          table_, [this]() -> TSlRecordsArray& { return Records(); },
          [this](double percent, bool start, bool finish) {
            ReportBuildProgress(percent, start, finish);
          }),
      database_manager_(database_manager),
      owner_(owner) {
  table_.TableName = table_name;
}

TSoloDataManager::~TSoloDataManager() {
  if (opened_) CloseTable(false);
}

void TSoloDataManager::Lock() {
  lock_.Enter();
  ++lock_count_;
}

void TSoloDataManager::Unlock() {
  // The count changes only while the lock is held, so it goes down before Leave.
  --lock_count_;
  lock_.Leave();
}

// An empty name passes here; IsValidTableName rejects it separately. Refusing every dot also rules
// out "..".
bool TSoloDataManager::IsValidName(const std::string& name) {
  return name.find_first_of(".[]") == std::string::npos && base::Trim(name) == name;
}

bool TSoloDataManager::IsValidTableName(const std::string& name) {
  if (name.empty() || !IsValidName(name) || name.find_first_of("/\\:") != std::string::npos)
    return false;
  // Without the cast, a signed char of 128 or above would be negative, compare below 32 and be
  // refused as a control character.
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

uint8_t TSoloDataManager::DetectFileStoreMode() const {
  if (datasets_.empty())
    throw base::Exception(
        "TSoloDataManager.DetectFileStoreMode - there is no datasets, datasetList.count = 0");
  const size_t in_memory = std::count_if(datasets_.begin(), datasets_.end(),
                                         [](TSoloDatasetBase* d) { return d->InMemory(); });
  if (in_memory == datasets_.size()) return storage::fsmMemory;
  if (in_memory == 0) return 0;
  throw base::Exception(
      "TSoloDataManager.DetectFileStoreMode - Cannot open table in both InMemory and not "
      "InMemory modes.");
}

int TSoloDataManager::ConnectDataset(TSoloDatasetBase* ds) {
  TManagerLock l(*this);
  // Tested before the dataset is added, so a refusal leaves the list as it was. The first dataset
  // skips the test, since its own mode decides store_mode_ below.
  if (!datasets_.empty() && ds->InMemory() != (store_mode_ == storage::fsmMemory))
    throw base::Exception(
        "TSoloDataManager.ConnectDataset - Cannot open dataset in both InMemory and other "
        "modes.");
  datasets_.push_back(ds);
  if (datasets_.size() > 1) {
    // The table header's flag decides: a dataset not yet open reads as
    // unencrypted, which must not let a wrong password in.
    if (table_.Header.Encrypted != 0 && ds->Password() != table_.Password) {
      datasets_.pop_back();
      throw base::Exception("TSoloDataManager.ConnectDataset - Inavlid password for table " +
                            base::Quoted(table_.TableName));
    }
    if (table_.ReadOnly && !ds->ReadOnly() && !forced_read_only_) ReopenReadWrite(ds);
    // Must follow the reopen, which may itself have set forced_read_only_.
    if (forced_read_only_) ds->SetReadOnly(true);
    return kOpenOk;
  }
  // The first dataset's settings apply to the whole manager and must be in place before the open,
  // which uses exclusive_ for the files and the password for the check.
  cache_size_ = ds->CacheSize();
  SetPassword(ds->Password());
  cache_disabled_ = ds->CacheDisabled();
  exclusive_ = ds->Exclusive();
  int result = kOpenFailed;
  try {
    // Works because the dataset is already in the list; an empty list raises. From here each
    // failing path has to take it out again.
    store_mode_ = DetectFileStoreMode();
    table_.ReadOnly = ds->ReadOnly();
    result = InternalOpenTable();
  } catch (...) {
    datasets_.pop_back();
    throw;
  }
  if (result != kOpenOk) {
    datasets_.pop_back();
    return result;
  }
  if (forced_read_only_) {
    ds->SetReadOnly(true);
    table_.ReadOnly = true;
  }
  return kOpenOk;
}

// A read-only manager opened its files read-only: a writing dataset needs
// them reopened for writing. The log is empty, since nothing was written.
void TSoloDataManager::ReopenReadWrite(TSoloDatasetBase* ds) {
  // Cleared first because OpenOne asks for the access this flag states, and OpenFiles notes it to
  // tell a forced read-only file from a requested one.
  table_.ReadOnly = false;
  CloseFiles();
  try {
    OpenFiles(false);
  } catch (...) {
    forced_read_only_ = true;
  }
  // Set either by an exception above or by OpenOne finding a file it could only read. The files
  // may then be open in mixed access, so they are closed and opened again read-only.
  if (forced_read_only_) {
    table_.ReadOnly = true;
    CloseFiles();
    OpenFiles(false);
    ds->SetReadOnly(true);
  }
}

void TSoloDataManager::DisconnectDataset(TSoloDatasetBase* ds) {
  // Locked by hand instead of with TManagerLock: Release may free this manager, and a guard's
  // destructor would then unlock a lock that no longer exists.
  Lock();
  if (datasets_.size() == 1 && datasets_[0] == ds) {
    CloseTable(false);
    datasets_.clear();
    // The error and the owner are copied to locals because members may not be touched after
    // Release.
    const std::string error = last_close_error_;
    TDataManagerOwner& owner = owner_;
    Unlock();
    owner.Release(this);
    if (!error.empty()) throw base::Exception(error);
    return;
  }
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
  if (!datasets_.empty()) store_mode_ = DetectFileStoreMode();
  Unlock();
}

storage::TAbstractFile* TSoloDataManager::OpenOne(const std::string& ext, bool create,
                                                  bool was_read_only) {
  storage::TAbstractFile* f = nullptr;
  try {
    f = database_manager_->OpenFile(FileName(ext), store_mode_, create, exclusive_, table_.ReadOnly);
  } catch (const std::exception&) {
    throw base::Exception("TSoloDataManager.OpenFiles - can not open file " +
                          base::Quoted(FileName(ext)) + ", bCreated = " + (create ? "1" : "0") +
                          ", ReadOnly = " + (table_.ReadOnly ? "1" : "0"));
  }
  // One file that can only be read makes the whole table read-only, so that
  // nothing is written beside it.
  if (!was_read_only && f->ReadOnly()) forced_read_only_ = table_.ReadOnly = true;
  return f;
}

// A missing ".idx" is no failure: its indexes are rebuilt, into a new file
// or, read-only, in memory only.
storage::TAbstractFile* TSoloDataManager::OpenIndexFile(bool create, bool was_read_only) {
  if (create) return OpenOne(".idx", true, was_read_only);
  try {
    return OpenOne(".idx", false, was_read_only);
  } catch (const std::exception&) {
    // Tests the current flag, not was_read_only, since opening ".dat" may just have turned it on.
    if (table_.ReadOnly) return nullptr;
    return OpenOne(".idx", true, was_read_only);
  }
}

// Answers false only for a missing ".dat" outside the memory store; other failures raise.
bool TSoloDataManager::OpenFiles(bool create) {
  TManagerLock l(*this);
  if (!create && store_mode_ != storage::fsmMemory &&
      !database_manager_->FileExists(FileName(".dat"), store_mode_))
    return false;
  const bool was_read_only = table_.ReadOnly;
  table_.DataFile = OpenOne(".dat", create, was_read_only);
  table_.IndexFile = OpenIndexFile(create, was_read_only);
  // Runs only while no header is loaded, so a reopen by ReopenReadWrite keeps the one in memory.
  // It precedes the BLOB files because InitTableInfo cleared HasBLOBFields, which decides whether
  // they are opened.
  if (!create && table_.Header.FieldCount == 0 && table_.Fields.empty()) OpenTable();
  if (create || table_.HasBLOBFields) {
    table_.BlobMapFile = OpenOne(".bif", create, was_read_only);
    table_.BlobDataFile = OpenOne(".bdf", create, was_read_only);
  }
  // On a reopen the existing log still points to the closed files, so it is given the new ones.
  // During a first open there is no log yet.
  if (table_.WriteLog) table_.WriteLog->SetFiles(table_.DataFile, table_.BlobDataFile);
  return true;
}

// Null entries are skipped and closed ones set to null, so it can run after a partly failed open
// or twice in a row.
void TSoloDataManager::CloseFiles() {
  TManagerLock l(*this);
  for (storage::TAbstractFile** f : {&table_.DataFile, &table_.IndexFile, &table_.BlobMapFile, &table_.BlobDataFile}) {
    if (*f != nullptr) database_manager_->CloseFile(*f);
    *f = nullptr;
  }
}

void TSoloDataManager::InitTableInfo() {
  records_.reset();
  indexes_.Clear();
  table_.Fields.clear();
  table_.Header = TableHeaderType();
  table_.Header.BlobCompression = cur_blob_compression_;
  table_.Header.Encrypted = cur_encrypted_ ? 1 : 0;
  // A block size below 1 becomes 512, and the setting itself is corrected too.
  if (cur_blob_block_size_ < 1) cur_blob_block_size_ = 512;
  blob_.Reset(cur_blob_block_size_);
  table_.HasBLOBFields = false;
  table_.Layout = TRecordLayout();
}

// Failures before opened_ is set close the files and come back as result codes; later ones close
// the table and are raised to the caller.
int TSoloDataManager::InternalOpenTable() {
  TManagerLock l(*this);
  if (opened_) return kOpenOk;
  table_ready_ = false;
  InitTableInfo();
  try {
    if (!OpenFiles(false)) {
      CloseFiles();
      return kOpenNoTable;
    }
    if (table_.HasBLOBFields) {
      LoadBLOBHeaders();
      // Counts the whole blocks in ".bdf": 5120 bytes in blocks of 512 give 10. It needs the block
      // size just loaded from the map.
      blob_.Headers().NextBlock =
          static_cast<int32_t>(table_.BlobDataFile->GetSize() / blob_.FileHeader().BlockSize);
      cur_blob_block_size_ = blob_.FileHeader().BlockSize;
    }
  } catch (const std::exception&) {
    CloseFiles();
    return kOpenFailed;
  }
  if (table_.Header.Encrypted != 0 && !CheckPassword()) {
    CloseFiles();
    return kOpenWrongPassword;
  }
  opened_ = true;
  // Created after the BLOB headers are loaded, because it takes their block size; a table without
  // BLOB fields passes no file and size 0.
  table_.WriteLog = std::make_unique<TSlBufferLogArray>(
      table_.DataFile, table_.HasBLOBFields ? table_.BlobDataFile : nullptr,
      table_.HasBLOBFields ? blob_.FileHeader().BlockSize : 0, table_.Layout.HeaderLength);
  try {
    LoadIndexesFromDisk();
    if (table_.Header.RecordIdKind != kRecordIdAutoInc && table_.Header.RecordIdKind != kRecordIdHidden)
      table_.Header.RecordIdKind = kRecordIdAutoInc;
    // A read-only open reads an old table in its own layout.
    if (table_.Header.Version < 2.199 && !table_.ReadOnly) {
      ConvertToCurrentTable();
      // Sets opened_ back to false; otherwise the call below would return kOpenOk at once without
      // reading the converted files. Nothing is flushed, as table_ready_ is still false.
      CloseTable(false);
      return InternalOpenTable();
    }
    // With 12 map records and 10 table records, the map is cut to 10. Left alone, the difference
    // would be reported as an error by CloseTable.
    if (table_.HasBLOBFields && blob_.FileHeader().RecordCount > table_.Header.RecordCount) {
      blob_.FileHeader().RecordCount = table_.Header.RecordCount;  // surplus map records go
      blob_.Map().SetCount(table_.Header.RecordCount);
      ++table_.Header.ChangeCounter;
      FlushBuffers();
    }
  } catch (...) {
    CloseTable(false);
    throw;
  }
  table_ready_ = true;
  return kOpenOk;
}

void TSoloDataManager::ReportCloseError(const std::string& message, std::string& first) {
  // Every message reaches the handler, but only the first is kept for LastCloseError and for
  // raising.
  if (first.empty()) first = message;
  if (OnCloseError)
    OnCloseError(message);
  else
    std::fprintf(stderr, "%s\n", message.c_str());
}

void TSoloDataManager::CloseTable(bool raise_errors) {
  TManagerLock l(*this);
  std::string first;
  // A table whose open failed part way has table_ready_ false, so its incomplete state is never
  // written back.
  if (!table_.ReadOnly && table_ready_ && opened_) {
    if (table_.HasBLOBFields && !repairing_ && blob_.FileHeader().RecordCount != table_.Header.RecordCount)
      ReportCloseError("TSoloDataManager.CloseTable - tableHeader.RecordCount <> "
                       "blobFileHeader.RecordCount", first);
    try {
      FlushBuffers();
      SaveIndexesIfStale();
      SetDataLength();
    } catch (const std::exception& e) {
      // Reported instead of raised, so that the release of the log and files below still happens.
      ReportCloseError(std::string("TSoloDataManager.CloseTable - Cannot flush changes. "
                                   "Probably the table is opened by other application. ") +
                           e.what(), first);
    }
  }
  records_.reset();
  // The log holds pointers to the data files, so it goes before they are closed.
  table_.WriteLog.reset();
  indexes_.Clear();
  table_.Fields.clear();
  blob_.Clear();
  CloseFiles();
  opened_ = false;
  table_ready_ = false;
  // Overwritten by each close, and empty after one without errors. DisconnectDataset reads it
  // straight afterwards.
  last_close_error_ = first;
  if (raise_errors && !first.empty()) throw base::Exception(first);
}

}  // namespace engine
