// The table manager: one per open table, shared by every dataset of that
// table through any database component of the same store. It owns the
// table's four files (".dat", ".idx", ".bif", ".bdf"), its headers, its
// indexes, its BLOB map and its write log. Every operation holds the
// manager's re-entrant lock.
//
// States: closed (no files, no write log) and open. The table opens when
// the first dataset connects and closes when the last one disconnects,
// which frees the manager.
//
// Close errors (a failed flush, a BLOB count mismatch) never stop the
// close: queued writes are always flushed and the files always closed. The
// errors go to OnCloseError (by default written to stderr) and are kept in
// LastCloseError; an explicit Disconnect raises the first one afterwards,
// the destructor never does.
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

#include "engine/blob_arrays.h"
#include "engine/blob_coder.h"
#include "engine/buffer_log.h"
#include "engine/field_types.h"
#include "engine/index_header.h"
#include "engine/int_arrays.h"
#include "engine/key_compare.h"
#include "engine/records_page.h"
#include "engine/table_format.h"
#include "platform/base/lock.h"
#include "platform/base/stream.h"
#include "storage/files/abstract_file.h"

namespace engine {

class TSoloDatabaseManager;
class TSoloDatasetBase;

// 24-byte header of the BLOB map.
struct BlobFileHeaderType {
  int32_t BlockSize = 512;
  int32_t FreeCount = 0;
  int32_t BlobFieldCount = 0;
  int32_t RecordCount = 0;
  double Version = internalCurrentVersion;
};

// Results of InternalOpenTable and ConnectDataset.
constexpr int kOpenOk = 0;
constexpr int kOpenNoTable = -1;
constexpr int kOpenWrongPassword = -3;
constexpr int kOpenFailed = -4;

class TSoloDataManager {
 public:
  // Registers itself; obtain managers through slGetDataManager.
  TSoloDataManager(const std::string& table_name, TSoloDatabaseManager* database_manager);
  ~TSoloDataManager();
  TSoloDataManager(const TSoloDataManager&) = delete;
  TSoloDataManager& operator=(const TSoloDataManager&) = delete;

  void Lock();
  void Unlock();

  // Lifecycle.
  int DatasetCount() const { return static_cast<int>(datasets_.size()); }
  int ConnectDataset(TSoloDatasetBase* ds);
  // The last dataset frees the manager (callers must not touch it then) and
  // raises a close error afterwards.
  void DisconnectDataset(TSoloDatasetBase* ds);
  uint8_t DetectFileStoreMode() const;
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
  void ConvertToCurrentTable();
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
  int32_t IndexCount() const { return static_cast<int32_t>(index_list_.size()); }
  const IndexHeaderType& Index(int32_t i) const { return *index_list_[static_cast<size_t>(i)]; }
  TSlIntArray& IndexArray(int32_t i) { return *index_arrays_[static_cast<size_t>(i)]; }
  bool IndexValid(int32_t i) const { return index_valid_[static_cast<size_t>(i)] != 0; }
  // CompareIndexKeys over all key fields of the index, a the probe.
  int32_t CompareKeys(const IndexHeaderType& index, const uint8_t* a, const uint8_t* b,
                      TKeyOptions options = {}) const {
    return CompareIndexKeys(a, b, index, index.FieldCount, layout_, fields_, options);
  }
  // A position p in 0..n of order (record numbers in the key order of def)
  // such that the key goes before entry p; when entries equal to the key
  // are present, the position of one of them.
  int32_t SearchOrder(const TSlIntArray& order, int32_t n, const IndexHeaderType& def,
                      const uint8_t* key, TKeyOptions options = {});
  // The position of rec_no among order[0 .. count), searched outward from
  // landing (equal keys lie next to each other); -1 when absent.
  static int32_t FindNear(const TSlIntArray& order, int32_t count, int32_t landing,
                          int32_t rec_no);
  // Adds the index "$_IDX_" + a random suffix, never stored; answers its name.
  void AddTemporaryIndex(const std::string& fields, const std::string& desc_fields,
                         const std::string& case_ins_fields, std::string& index_name);
  // Builds the index when it is not valid: callers of key search, of
  // FindRecordPosition and of id lookups run it first.
  void EnsureIndexBuilt(int32_t index_no);
  // The small-table upkeep throttle, asked once per record write.
  bool IndexUpkeepAllowed();
  uint32_t UpkeepInterval = 1000;
  int32_t UpkeepBurst = 100;
  int32_t UpkeepRecordLimit = 10;
  // The millisecond clock of the throttle; tests replace it.
  std::function<uint32_t()> UpkeepClock;

  // Records: plain images of RecordSize() bytes.
  void ReadRecord(int32_t rec_no, uint8_t* buffer);
  // Encrypts a copy for an encrypted table, then queues it.
  void QueueRecordWrite(int32_t rec_no, const uint8_t* plain);
  // Appends a record whose id the caller set (slAddRecord with no current
  // index); raises for a read-only table. Answers its physical number.
  int32_t AppendRecord(const uint8_t* plain);
  // The record page cache, made on first use while the table is open.
  TSlRecordsArray& Records();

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
  void WriteBLOBValue(base::TStream* stream, int32_t field_no, int32_t rec_no);
  static bool IsStreamGraphic(base::TStream& stream);

  // State.
  const std::string& TableName() const { return table_name_; }
  TSoloDatabaseManager* DatabaseManager() const { return database_manager_; }
  TableHeaderType& Header() { return header_; }
  const std::vector<FieldHeaderType>& Fields() const { return fields_; }
  const TRecordLayout& Layout() const { return layout_; }
  int32_t RecordSize() const { return layout_.RecordSize; }
  bool Opened() const { return opened_; }
  bool ReadOnly() const { return read_only_; }
  bool ForcedReadOnly() const { return forced_read_only_; }
  bool HasBLOBFields() const { return has_blob_fields_; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& p) { password_ = p.substr(0, 255); }
  TSlBufferLogArray* WriteLog() const { return write_log_.get(); }
  storage::TAbstractFile* DataFile() const { return data_file_; }
  storage::TAbstractFile* IndexFile() const { return index_file_; }
  storage::TAbstractFile* BlobDataFile() const { return blob_data_file_; }
  storage::TAbstractFile* BlobMapFile() const { return blob_map_file_; }
  BlobFileHeaderType& BlobFileHeader() { return blob_file_header_; }
  TSlBLOBHeadersArray& BlobHeaders() { return blob_headers_; }
  TSlBLOBPartsArray& BlobFreeList() { return blob_free_list_; }
  TSlIntArray& BlobMap() { return blob_map_; }

  uint8_t CurBLOBCompression = 0;  // a storage::TCompressionLevel
  int32_t CurBLOBBlockSize = 512;
  bool CurEncrypted = false;
  bool Repairing = false;
  int32_t CacheSize = 1000;
  bool CacheDisabled = false;
  bool TableReady = false;

  // The least time a password check spends on cipher work, so that
  // passwords cannot be tried quickly.
  uint32_t PasswordCheckMillis = 256;

  std::function<void(const std::string&)> OnCloseError;
  const std::string& LastCloseError() const { return last_close_error_; }

 private:
  friend TSoloDataManager* slGetDataManager(const std::string&, TSoloDatabaseManager*);
  storage::TAbstractFile* OpenOne(const std::string& ext, bool create, bool was_read_only);
  storage::TAbstractFile* OpenIndexFile(bool create, bool was_read_only);
  void ReopenReadWrite(TSoloDatasetBase* ds);
  void ReportCloseError(const std::string& message, std::string& first);
  void ClearIndexes();
  void BuildFieldHeaders(const std::vector<TFieldDef>& field_defs);
  void AppendIndex(std::unique_ptr<IndexHeaderType> def);
  bool IndexArrayInOrder(int32_t i);
  std::string FileName(const std::string& ext) const { return table_name_ + ext; }
  int64_t ExpectedDataLength() const;
  void ReportBuildProgress(double percent, bool start, bool finish);
  void SortIndex(int32_t index_no, int32_t index_total);
  void InvalidateIndexes();
  int32_t FindInsertPosition(int32_t index_no, const uint8_t* probe, int32_t n);
  int32_t FindRecordPositionIn(int32_t index_no, int32_t rec_no, int32_t count);
  void WriteStart(const uint8_t* buffer);
  void WriteEnd();
  BlobHeaderType* FindFieldHeader(int32_t field_no, int32_t rec_no, const char* method);
  void CheckBlobMap();
  void AllocateBlocks(int32_t blocks, std::vector<BlobPartType>& runs);
  int32_t PackValue(const uint8_t* plain, int32_t size, int32_t block);
  void StoreBlocks(int32_t block_count, std::vector<BlobPartType>& runs);
  void UnpackValue(const uint8_t* in, int32_t stored, int32_t value_size, uint8_t* out);
  TBlobCoding& Coding();
  void SetDataLength();
  void FlushFilesToDisk();

  std::vector<TSoloDatasetBase*> datasets_;
  TableHeaderType header_;
  std::vector<FieldHeaderType> fields_;
  TRecordLayout layout_;
  bool opened_ = false;
  bool has_blob_fields_ = false;
  std::vector<std::unique_ptr<IndexHeaderType>> index_list_;
  std::vector<std::unique_ptr<TSlIntArray>> index_arrays_;
  std::vector<uint8_t> index_valid_;
  BlobFileHeaderType blob_file_header_;
  TSlBLOBHeadersArray blob_headers_;
  TSlBLOBPartsArray blob_free_list_;
  TSlIntArray blob_map_;
  bool read_only_ = false;
  bool forced_read_only_ = false;
  uint8_t store_mode_ = 0;
  std::string password_;
  bool auto_flush_ = true;
  storage::TAbstractFile* data_file_ = nullptr;
  storage::TAbstractFile* index_file_ = nullptr;
  storage::TAbstractFile* blob_data_file_ = nullptr;
  storage::TAbstractFile* blob_map_file_ = nullptr;
  std::unique_ptr<TSlBufferLogArray> write_log_;
  std::unique_ptr<TBlobCoding> coding_;  // made on the first BLOB value
  std::unique_ptr<TSlRecordsArray> records_;
  uint32_t upkeep_tick_ = 0;
  int32_t upkeep_count_ = 0;
  base::TCriticalSection lock_;
  int lock_count_ = 0;
  std::string table_name_;
  TSoloDatabaseManager* database_manager_;
  std::string last_close_error_;
};

// The table manager of a table in a store, made (and so registered) when
// none exists. Raises "slGetDataManager - nil pointer to DatabaseManager."
// and, for a name that is no table name, "slGetDataManager - Invalid table
// name "<name>"".
TSoloDataManager* slGetDataManager(const std::string& table_name,
                                   TSoloDatabaseManager* database_manager);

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
