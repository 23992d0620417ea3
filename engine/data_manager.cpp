/*
 * Finds, opens, shares and closes table managers. slGetDataManager finds or makes the manager of a
 * table, ConnectDataset opens the files for the first dataset and lets later ones join after
 * checks, and DisconnectDataset closes the table and deletes the manager with the last.
 * InternalOpenTable builds up the files, headers, BLOB map, indexes and write log that CloseTable
 * releases; TableReady, set at the end of opening, tells CloseTable whether it may flush. The list
 * of managers is guarded by the engine's DataManagerLock, a manager's own state by its own lock.
 */
#include "engine/data_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/database_manager.h"
#include "engine/dataset_link.h"
#include "engine/engine_state.h"
#include "engine/engine_utils.h"
#include "platform/base/datetime.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

}  // namespace

TSoloDataManager::TSoloDataManager(const std::string& table_name,
                                   TSoloDatabaseManager* database_manager)
    : UpkeepClock(base::GetTickCount),
      blob_map_(0, 1000, 10000),
      table_name_(table_name),
      database_manager_(database_manager) {
  TEngineState& engine = Engine();
  // slGetDataManager already holds this lock when it constructs a manager, so the lock has to be
  // re-entrant.
  base::TLockGuard g(engine.DataManagerLock);
  engine.DataManagers.push_back(this);
}

TSoloDataManager::~TSoloDataManager() {
  TEngineState& engine = Engine();
  base::TLockGuard g(engine.DataManagerLock);
  // Has an effect when the manager is destroyed while open; after DisconnectDataset the table is
  // closed already.
  if (opened_) CloseTable(false);
  auto& list = engine.DataManagers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TSoloDataManager::Lock() {
  lock_.Enter();
  // The count changes under the lock, so it goes up after Enter and down before Leave.
  ++lock_count_;
}

void TSoloDataManager::Unlock() {
  --lock_count_;
  lock_.Leave();
}

TSoloDataManager* slGetDataManager(const std::string& table_name,
                                   TSoloDatabaseManager* database_manager) {
  if (database_manager == nullptr)
    throw base::Exception("slGetDataManager - nil pointer to DatabaseManager.");
  if (!TSoloDataManager::IsValidTableName(table_name))
    throw base::Exception("slGetDataManager - Invalid table name " + base::Quoted(table_name));
  TEngineState& engine = Engine();
  base::TLockGuard g(engine.DataManagerLock);
  // A manager is shared when the table name matches without regard to case and the database name
  // and store mode are equal. A table in memory and one on disk thus get separate managers.
  for (auto it = engine.DataManagers.rbegin(); it != engine.DataManagers.rend(); ++it) {
    TSoloDataManager* m = *it;
    if (base::SameText(m->TableName(), table_name) &&
        m->DatabaseManager()->Name() == database_manager->Name() &&
        m->DatabaseManager()->StoreMode() == database_manager->StoreMode())
      return m;
  }
  return new TSoloDataManager(table_name, database_manager);
}

bool TSoloDataManager::IsValidName(const std::string& name) {
  return name.find_first_of(".[]") == std::string::npos && base::Trim(name) == name;
}

bool TSoloDataManager::IsValidTableName(const std::string& name) {
  if (name.empty() || !IsValidName(name) || name.find_first_of("/\\:") != std::string::npos)
    return false;
  // The cast matters where char is signed: byte 0xC3 of a UTF-8 name would be -61 and pass for a
  // control character.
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
  if (!datasets_.empty() && ds->InMemory() != (store_mode_ == storage::fsmMemory))
    throw base::Exception(
        "TSoloDataManager.ConnectDataset - Cannot open dataset in both InMemory and other "
        "modes.");
  // Added before opening, as DetectFileStoreMode judges by the list and raises on an empty one; a
  // failed first open takes it off again.
  datasets_.push_back(ds);
  if (datasets_.size() > 1) {
    // The table header's flag decides: a dataset not yet open reads as
    // unencrypted, which must not let a wrong password in.
    if (header_.Encrypted != 0 && ds->Password() != password_) {
      datasets_.pop_back();
      throw base::Exception("TSoloDataManager.ConnectDataset - Inavlid password for table " +
                            base::Quoted(table_name_));
    }
    // The manager is read-only here because its first dataset was, so the files may still be
    // writable. If one proves not to be, forced_read_only_ is set and the next line makes the
    // dataset read-only.
    if (read_only_ && !ds->ReadOnly() && !forced_read_only_) ReopenReadWrite(ds);
    if (forced_read_only_) ds->SetReadOnly(true);
    return kOpenOk;
  }
  CacheSize = ds->CacheSize();
  SetPassword(ds->Password());
  CacheDisabled = ds->CacheDisabled();
  int result = kOpenFailed;
  try {
    store_mode_ = DetectFileStoreMode();
    read_only_ = ds->ReadOnly();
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
    read_only_ = true;
  }
  return kOpenOk;
}

// A read-only manager opened its files read-only: a writing dataset needs
// them reopened for writing. The log is empty, since nothing was written.
void TSoloDataManager::ReopenReadWrite(TSoloDatasetBase* ds) {
  // Cleared before OpenFiles, which passes it on to the file opening and notices a file that can
  // still only be read.
  read_only_ = false;
  CloseFiles();
  try {
    OpenFiles(false);
  } catch (...) {
    forced_read_only_ = true;
  }
  // Reached through an exception or through OpenOne finding a file read-only. Some files may be
  // open for writing by then, so the set is closed and opened again read-only.
  if (forced_read_only_) {
    read_only_ = true;
    CloseFiles();
    OpenFiles(false);
    ds->SetReadOnly(true);
  }
}

void TSoloDataManager::DisconnectDataset(TSoloDatasetBase* ds) {
  // Locked by hand, not through TManagerLock, whose destructor would touch the manager after it is
  // deleted.
  Lock();
  if (datasets_.size() == 1 && datasets_[0] == ds) {
    CloseTable(false);
    // Copied, since the member dies with the manager; the exception is raised from the copy.
    const std::string error = last_close_error_;
    Unlock();
    delete this;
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
    // read_only_ is read at this moment: once ".dat" turned out read-only, the files after it are
    // opened read-only too.
    f = database_manager_->OpenFile(FileName(ext), store_mode_, create, false, read_only_);
  } catch (const std::exception&) {
    throw base::Exception("TSoloDataManager.OpenFiles - can not open file " +
                          base::Quoted(FileName(ext)) + ", bCreated = " + (create ? "1" : "0") +
                          ", ReadOnly = " + (read_only_ ? "1" : "0"));
  }
  // One file that can only be read makes the whole table read-only, so that
  // nothing is written beside it.
  if (!was_read_only && f->ReadOnly()) forced_read_only_ = read_only_ = true;
  return f;
}

// A missing ".idx" is no failure: its indexes are rebuilt, into a new file
// or, read-only, in memory only.
storage::TAbstractFile* TSoloDataManager::OpenIndexFile(bool create, bool was_read_only) {
  if (create) return OpenOne(".idx", true, was_read_only);
  try {
    return OpenOne(".idx", false, was_read_only);
  } catch (const std::exception&) {
    if (read_only_) return nullptr;
    return OpenOne(".idx", true, was_read_only);
  }
}

bool TSoloDataManager::OpenFiles(bool create) {
  TManagerLock l(*this);
  if (!create && store_mode_ != storage::fsmMemory &&
      !database_manager_->FileExists(FileName(".dat"), store_mode_))
    return false;
  // Kept from before the first file, because OpenOne may set read_only_ on the way.
  const bool was_read_only = read_only_;
  data_file_ = OpenOne(".dat", create, was_read_only);
  index_file_ = OpenIndexFile(create, was_read_only);
  // Runs on the first open and is skipped when ReopenReadWrite comes back with the fields loaded.
  // It has to precede the test of has_blob_fields_, which InitTableInfo cleared.
  if (!create && header_.FieldCount == 0 && fields_.empty()) OpenTable();
  if (create || has_blob_fields_) {
    blob_map_file_ = OpenOne(".bif", create, was_read_only);
    blob_data_file_ = OpenOne(".bdf", create, was_read_only);
  }
  // On a reopen the log exists already and still refers to the closed files.
  if (write_log_) write_log_->SetFiles(data_file_, blob_data_file_);
  return true;
}

void TSoloDataManager::CloseFiles() {
  TManagerLock l(*this);
  for (storage::TAbstractFile** f : {&data_file_, &index_file_, &blob_map_file_, &blob_data_file_}) {
    if (*f != nullptr) database_manager_->CloseFile(*f);
    *f = nullptr;
  }
}

void TSoloDataManager::InitTableInfo() {
  records_.reset();
  blob_headers_.SetCount(0);
  blob_free_list_.SetCount(0);
  blob_map_.SetCount(0);
  ClearIndexes();
  fields_.clear();
  header_ = TableHeaderType();
  header_.BlobCompression = CurBLOBCompression;
  header_.Encrypted = CurEncrypted ? 1 : 0;
  if (CurBLOBBlockSize < 1) CurBLOBBlockSize = 512;
  blob_file_header_ = BlobFileHeaderType();
  blob_file_header_.BlockSize = CurBLOBBlockSize;
  has_blob_fields_ = false;
  layout_ = TRecordLayout();
}

int TSoloDataManager::InternalOpenTable() {
  TManagerLock l(*this);
  if (opened_) return kOpenOk;
  TableReady = false;
  InitTableInfo();
  try {
    if (!OpenFiles(false)) {
      CloseFiles();
      return kOpenNoTable;
    }
    if (has_blob_fields_) {
      LoadBLOBHeaders();
      // New blocks start past the end: a ".bdf" of 10240 bytes with 512-byte blocks gives
      // NextBlock 20, blocks 0 to 19 being there.
      blob_headers_.NextBlock =
          static_cast<int32_t>(blob_data_file_->GetSize() / blob_file_header_.BlockSize);
      CurBLOBBlockSize = blob_file_header_.BlockSize;
    }
  } catch (const std::exception&) {
    CloseFiles();
    return kOpenFailed;
  }
  if (header_.Encrypted != 0 && !CheckPassword()) {
    CloseFiles();
    return kOpenWrongPassword;
  }
  // From here on a failure goes through CloseTable, not CloseFiles alone. TableReady is still
  // false, so it releases everything without flushing a half-opened table.
  opened_ = true;
  write_log_ = std::make_unique<TSlBufferLogArray>(
      data_file_, has_blob_fields_ ? blob_data_file_ : nullptr,
      has_blob_fields_ ? blob_file_header_.BlockSize : 0, layout_.HeaderLength);
  try {
    LoadIndexesFromDisk();
    if (header_.RecordIdKind != kRecordIdAutoInc && header_.RecordIdKind != kRecordIdHidden)
      header_.RecordIdKind = kRecordIdAutoInc;
    if (header_.Version < 2.199) ConvertToCurrentTable();
    // With 12 map records and 10 table records the map is cut to 10, since CloseTable expects the
    // two counts to agree.
    if (has_blob_fields_ && blob_file_header_.RecordCount > header_.RecordCount) {
      blob_file_header_.RecordCount = header_.RecordCount;  // surplus map records go
      blob_map_.SetCount(header_.RecordCount);
      ++header_.ChangeCounter;
      FlushBuffers();
    }
  } catch (...) {
    CloseTable(false);
    throw;
  }
  TableReady = true;
  return kOpenOk;
}

void TSoloDataManager::ReportCloseError(const std::string& message, std::string& first) {
  if (first.empty()) first = message;
  if (OnCloseError)
    OnCloseError(message);
  else
    std::fprintf(stderr, "%s\n", message.c_str());
}

void TSoloDataManager::CloseTable(bool raise_errors) {
  TManagerLock l(*this);
  std::string first;
  // A read-only table, or one whose opening failed, goes straight to the release below.
  if (!read_only_ && TableReady && opened_) {
    if (has_blob_fields_ && !Repairing && blob_file_header_.RecordCount != header_.RecordCount)
      ReportCloseError("TSoloDataManager.CloseTable - tableHeader.RecordCount <> "
                       "blobFileHeader.RecordCount", first);
    // The three steps share one try: after a failure the rest of them are skipped, but the release
    // below still runs.
    try {
      FlushBuffers();
      SaveIndexesIfStale();
      SetDataLength();
    } catch (const std::exception& e) {
      ReportCloseError(std::string("TSoloDataManager.CloseTable - Cannot flush changes. "
                                   "Probably the table is opened by other application. ") +
                           e.what(), first);
    }
  }
  records_.reset();
  // Dropped before CloseFiles, because the log works on the files about to be closed.
  write_log_.reset();
  ClearIndexes();
  fields_.clear();
  blob_headers_.SetCount(0);
  blob_free_list_.SetCount(0);
  blob_map_.SetCount(0);
  CloseFiles();
  opened_ = false;
  TableReady = false;
  // Overwritten on each close, so a close without errors empties it. Raising waits until
  // everything is released.
  last_close_error_ = first;
  if (raise_errors && !first.empty()) throw base::Exception(first);
}

}  // namespace engine
