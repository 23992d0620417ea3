// The table manager: one per open table, shared by every dataset of that
// table through any database component of the same store. It owns the
// table's four files (".dat", ".idx", ".bif", ".bdf"), its headers, its
// indexes, its BLOB map and its write log. Every operation holds the
// manager's re-entrant lock.
//
// States: closed (no files, no write log) and open. The table opens when
// the first dataset connects and closes when the last one disconnects,
// which releases the manager to its owner (the registry frees it then).
//
// Close errors (a failed flush, a BLOB count mismatch) never stop the
// close: queued writes are always flushed and the files always closed. The
// errors go to OnCloseError (by default written to stderr) and are kept in
// LastCloseError; an explicit Disconnect raises the first one afterwards,
// the destructor never does.
//
// The manager is a façade over its parts, each given the table's state
// (TTableState) at construction: the BLOB store (TBlobStore), the index set
// (TIndexSet) and the record page cache (TSlRecordsArray).
//
// Records live densely in physical numbers 0 .. RecordCount - 1; every read
// goes through the record page cache, every write keeps the index arrays in
// key order (CompareIndexKeys) and queues in the write log. A write that
// fails part way marks every index not valid, so that each is rebuilt on its
// next use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/table_files/blob_arrays.h"
#include "engine/table_files/buffer_log.h"
#include "engine/table_files/field_types.h"
#include "engine/table_files/index_header.h"
#include "engine/table_files/int_arrays.h"
#include "engine/table_files/key_compare.h"
#include "engine/table_files/table_format.h"
#include "engine/table_manager/blob_store.h"
#include "engine/table_manager/data_manager_owner.h"
#include "engine/table_manager/index_set.h"
#include "engine/table_manager/records_page.h"
#include "engine/table_manager/table_state.h"
#include "platform/base/lock.h"
#include "platform/base/stream.h"
#include "storage/files/abstract_file.h"

namespace engine {

class TSoloDatabaseManager;
class TSoloDatasetBase;

// Results of InternalOpenTable and ConnectDataset.
constexpr int kOpenOk = 0;
constexpr int kOpenNoTable = -1;
constexpr int kOpenWrongPassword = -3;
constexpr int kOpenFailed = -4;

class TSoloDataManager {
 public:
  // Made by its owner; obtain managers through slGetDataManager.
  TSoloDataManager(const std::string& table_name, TSoloDatabaseManager* database_manager,
                   TDataManagerOwner& owner);
  ~TSoloDataManager();
  TSoloDataManager(const TSoloDataManager&) = delete;
  TSoloDataManager& operator=(const TSoloDataManager&) = delete;

  void Lock();
  void Unlock();

  // Lifecycle.
  int DatasetCount() const { return static_cast<int>(datasets_.size()); }
  int ConnectDataset(TSoloDatasetBase* ds);
  // The last dataset closes the table and releases the manager to its owner
  // (callers must not touch it then); a close error is raised afterwards.
  void DisconnectDataset(TSoloDatasetBase* ds);
  uint8_t DetectFileStoreMode() const;
  // The store of a table operation without a connected dataset: 3 for the
  // memory copy of an in-memory dataset, 0 for the database's own store.
  // A connected dataset decides it again.
  void SetFileStoreMode(uint8_t mode) { store_mode_ = mode; }
  bool OpenFiles(bool create);
  void CloseFiles();
  int InternalOpenTable();
  // Collects close errors; raises the first when raise_errors.
  void CloseTable(bool raise_errors = false);
  void InitTableInfo();
  void CreateTable(const std::vector<TFieldDef>& field_defs,
                   const std::vector<TIndexDef>& index_defs, bool auto_indexes,
                   int32_t cache_size);
  void DeleteTable();
  void RenameTable(const std::string& new_name);
  void SaveTable();
  void SaveIndexesIfStale();
  static bool IsValidName(const std::string& name);
  // IsValidName, no path separators, ':', ".." or control characters.
  static bool IsValidTableName(const std::string& name);

  // Table file formats.
  void OpenTable();
  void ReadTableHeader(TableHeaderType& header);
  void SaveTableHeaders();
  void FlushBuffers();
  void CheckAutoFlush();
  void DisableAutoFlush() { auto_flush_ = false; }
  void EnableAutoFlush(bool check);
  void ChangeBufferEncryption(uint8_t* record, bool encrypt);
  bool CheckPassword();
  bool IsTableEncrypted();
  void LoadIndexesFromDisk();
  void SaveIndexesToDisk();
  // Writes an opened table below version 2.199 anew in the current layout
  // and closes its files; the caller opens it again.
  void ConvertToCurrentTable();
  // Set while a table whose BLOB compression is 1 is converted.
  bool ConvertingOldBLOBs() const { return converting_old_blobs_; }
  int32_t InternalGetFieldNo(const std::string& field_name, bool raise_if_missing) const;

  // BLOB map file.
  void LoadBLOBHeaders();
  void SaveBLOBHeaders(bool force);

  // Indexes.
  void AddIndex(const std::string& index_name, const std::string& fields, TIndexOptions options,
                const std::string& desc_fields, const std::string& case_ins_fields,
                bool no_save);
  void CreateAutoIndexes(bool auto_indexes);
  void BuildIndex(int32_t index_no, int32_t index_total);
  void RebuildAllIndexes();
  void BuildMissingIndexes();
  int32_t IndexCount() const { return indexes_.Count(); }
  const IndexHeaderType& Index(int32_t i) const { return indexes_.Def(i); }
  TSlIntArray& IndexArray(int32_t i) { return indexes_.Array(i); }
  bool IndexValid(int32_t i) const { return indexes_.Valid(i); }
  int32_t CompareKeys(const IndexHeaderType& index, const uint8_t* a, const uint8_t* b,
                      TKeyOptions options = {}) const {
    return indexes_.CompareKeys(index, a, b, options);
  }
  int32_t SearchOrder(const TSlIntArray& order, int32_t n, const IndexHeaderType& def,
                      const uint8_t* key, TKeyOptions options = {},
                      TKeyImageUse use = TKeyImageUse::kIfBuilt) {
    return indexes_.SearchOrder(order, n, def, key, options, use);
  }
  // Key searches of a dataset: the probe may build the key images.
  TKeyProbe KeyProbe(const IndexHeaderType& def, int32_t field_count, const uint8_t* key,
                     TKeyOptions options) {
    return indexes_.Probe(def, field_count, key, options, TKeyImageUse::kBuild);
  }
  static int32_t FindNear(const TSlIntArray& order, int32_t count, int32_t landing,
                          int32_t rec_no) {
    return TIndexSet::FindNear(order, count, landing, rec_no);
  }
  // Adds the index "$_IDX_" + a random suffix, never stored; answers its name.
  void AddTemporaryIndex(const std::string& fields, const std::string& desc_fields,
                         const std::string& case_ins_fields, std::string& index_name);
  // Builds the index when it is not valid: callers of key search, of
  // FindRecordPosition and of id lookups run it first.
  void EnsureIndexBuilt(int32_t index_no);
  // The small-table upkeep throttle (see index_set.h), asked once per
  // record write.
  bool IndexUpkeepAllowed();
  const std::function<uint32_t()>& UpkeepClock() const { return indexes_.UpkeepClock(); }
  void SetUpkeepClock(std::function<uint32_t()> clock) { indexes_.SetUpkeepClock(std::move(clock)); }

  // Records: plain images of RecordSize() bytes.
  void ReadRecord(int32_t rec_no, uint8_t* buffer);
  // Encrypts a copy for an encrypted table, then queues it.
  void QueueRecordWrite(int32_t rec_no, const uint8_t* plain);
  // Appends a record whose id the caller set (slAddRecord with no current
  // index); raises for a read-only table. Answers its physical number.
  int32_t AppendRecord(const uint8_t* plain);
  // The record page cache, made on first use while the table is open.
  TSlRecordsArray& Records();
  // What a record page cache of this table reads through.
  TRecordSource RecordSource();

  // Record writes. cur_index is the calling dataset's current index (-1:
  // none); the others are kept in step when the throttle allows. Add and
  // update answer the record's position in cur_index, delete the position
  // the former last record held there (0 when not maintained or none moved).
  int32_t slAddRecord(const uint8_t* buffer, int32_t cur_index);
  int32_t slUpdateRecord(const uint8_t* buffer, int32_t cur_index, int32_t rec_no);
  int32_t slDeleteRecord(int32_t cur_index, int32_t rec_no);
  // The record and then its BLOB map entry, which mirror the same move of
  // the last record into the hole: a failed record delete leaves the BLOB
  // values where they were.
  int32_t DeleteRecordWithBLOBs(int32_t cur_index, int32_t rec_no);
  // Position of rec_no among the first count entries of the index (-1:
  // RecordCount entries); -1 when it is not there.
  int32_t FindRecordPosition(int32_t index_no, int32_t rec_no, int32_t count = -1);

  // BLOB values. field_no is a table field number of a BLOB field, rec_no a
  // physical record number below the map's record count.
  void slAddBLOBRecord();
  void slDeleteBLOBRecord(int32_t rec_no);
  void DeleteBLOBValue(int32_t field_no, int32_t rec_no);
  // Replaces the stream's content with the value; position 0 afterwards.
  void ReadBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no);
  // The value as bytes of its own, with no stream in between.
  std::string ReadBLOBBytes(int32_t field_no, int32_t rec_no);
  // The value as stored, for UnpackBlob (blob_store.h) on any thread.
  TPackedBlob ReadBLOBPacked(int32_t field_no, int32_t rec_no);
  void WriteBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no);
  static bool IsStreamGraphic(base::TStream& stream) { return TBlobStore::IsStreamGraphic(stream); }

  // State.
  const std::string& TableName() const { return table_.TableName; }
  TSoloDatabaseManager* DatabaseManager() const { return database_manager_; }
  TableHeaderType& Header() { return table_.Header; }
  const std::vector<FieldHeaderType>& Fields() const { return table_.Fields; }
  const TRecordLayout& Layout() const { return table_.Layout; }
  int32_t RecordSize() const { return table_.Layout.RecordSize; }
  bool Opened() const { return opened_; }
  bool ReadOnly() const { return table_.ReadOnly; }
  bool ForcedReadOnly() const { return forced_read_only_; }
  bool HasBLOBFields() const { return table_.HasBLOBFields; }
  const std::string& Password() const { return table_.Password; }
  void SetPassword(const std::string& p) { table_.Password = p.substr(0, 255); }
  TSlBufferLogArray* WriteLog() const { return table_.WriteLog.get(); }
  storage::TAbstractFile* DataFile() const { return table_.DataFile; }
  storage::TAbstractFile* IndexFile() const { return table_.IndexFile; }
  storage::TAbstractFile* BlobDataFile() const { return table_.BlobDataFile; }
  storage::TAbstractFile* BlobMapFile() const { return table_.BlobMapFile; }
  BlobFileHeaderType& BlobFileHeader() { return blob_.FileHeader(); }
  TSlBLOBHeadersArray& BlobHeaders() { return blob_.Headers(); }
  TSlBLOBPartsArray& BlobFreeList() { return blob_.FreeList(); }
  TSlIntArray& BlobMap() { return blob_.Map(); }

  // Settings of the next CreateTable; an open reads them from the files.
  uint8_t CurBLOBCompression() const { return cur_blob_compression_; }  // a storage::TCompressionLevel
  void SetCurBLOBCompression(uint8_t level) { cur_blob_compression_ = level; }
  int32_t CurBLOBBlockSize() const { return cur_blob_block_size_; }
  void SetCurBLOBBlockSize(int32_t size) { cur_blob_block_size_ = size; }
  bool CurEncrypted() const { return cur_encrypted_; }
  void SetCurEncrypted(bool encrypted) { cur_encrypted_ = encrypted; }
  // A repair copies records without the BLOB count check of the close.
  bool Repairing() const { return repairing_; }
  void SetRepairing(bool repairing) { repairing_ = repairing; }
  int32_t CacheSize() const { return cache_size_; }
  bool CacheDisabled() const { return cache_disabled_; }
  // Open, with its indexes loaded and its BLOB map in step.
  bool TableReady() const { return table_ready_; }

  // The least time a password check spends on cipher work, so that
  // passwords cannot be tried quickly.
  uint32_t PasswordCheckMillis() const { return password_check_millis_; }
  void SetPasswordCheckMillis(uint32_t millis) { password_check_millis_ = millis; }

  std::function<void(const std::string&)> OnCloseError;
  const std::string& LastCloseError() const { return last_close_error_; }

 private:
  storage::TAbstractFile* OpenOne(const std::string& ext, bool create, bool was_read_only);
  storage::TAbstractFile* OpenIndexFile(bool create, bool was_read_only);
  void ReopenReadWrite(TSoloDatasetBase* ds);
  void ReportCloseError(const std::string& message, std::string& first);
  void BuildFieldHeaders(const std::vector<TFieldDef>& field_defs);
  bool IndexArrayInOrder(int32_t i);
  std::string FileName(const std::string& ext) const { return table_.TableName + ext; }
  int64_t ExpectedDataLength() const;
  void ReportBuildProgress(double percent, bool start, bool finish);
  int32_t FindInsertPosition(int32_t index_no, const uint8_t* probe, int32_t n);
  int32_t FindRecordPositionIn(int32_t index_no, int32_t rec_no, int32_t count);
  void WriteStart(const uint8_t* buffer);
  void WriteEnd();
  void SetDataLength();
  void FlushFilesToDisk();

  std::vector<TSoloDatasetBase*> datasets_;
  TTableState table_;
  TBlobStore blob_{table_};
  TIndexSet indexes_;
  std::unique_ptr<TSlRecordsArray> records_;
  bool opened_ = false;
  bool forced_read_only_ = false;
  uint8_t store_mode_ = 0;
  bool auto_flush_ = true;
  uint8_t cur_blob_compression_ = 0;
  int32_t cur_blob_block_size_ = 512;
  bool cur_encrypted_ = false;
  bool repairing_ = false;
  bool converting_old_blobs_ = false;
  bool exclusive_ = false;  // the files are opened without sharing
  int32_t cache_size_ = 1000;
  bool cache_disabled_ = false;
  bool table_ready_ = false;
  uint32_t password_check_millis_ = 256;
  base::TCriticalSection lock_;
  int lock_count_ = 0;
  TSoloDatabaseManager* database_manager_;
  TDataManagerOwner& owner_;
  std::string last_close_error_;
};

// Holds a table manager's lock for a scope.
class TManagerLock {
 public:
  explicit TManagerLock(TSoloDataManager& m) : m_(m) { m_.Lock(); }
  ~TManagerLock() { m_.Unlock(); }
  TManagerLock(const TManagerLock&) = delete;
  TManagerLock& operator=(const TManagerLock&) = delete;

 private:
  TSoloDataManager& m_;
};

}  // namespace engine
