// The dataset of one engine table: the dataset interface (platform/data)
// carried onto a shared table manager. Every dataset of a table shares the
// manager, its record page cache and its indexes; each keeps its own
// visible record list (physical record numbers in the order of its current
// index) and a cursor into it.
//
// Record buffer, as the dataset hands it to the base class:
//   0              RecordSize  the stored record (field data, Int32 record
//                              id at DataSize, null flags, CRC string)
//   RecordSize     4           bookmark: the record id
//   RecordSize+4   1           bookmark flag
//   RecordSize+5   3           unused
//   RecordSize+8   CalcFieldsSize  calculated fields: per field one presence
//                              byte, then its native data
//
// Field numbers: dataset field n (1-based) is table field n - 1; the record
// id of a table with a visible id field is field count + 1.
//
// Positions in the visible list are Int32 from 0, -1 = before the first;
// CursorPos = VisibleCount is after the last.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/component_owner.h"
#include "engine/dataset/blob_stream_set.h"
#include "engine/dataset/condition_values.h"
#include "engine/dataset/database_flags.h"
#include "engine/dataset/dataset_link.h"
#include "engine/dataset/dataset_filter.h"
#include "engine/dataset/dataset_search.h"
#include "engine/dataset/dataset_view.h"
#include "engine/dataset/master_detail.h"
#include "engine/table_files/int_arrays.h"
#include "engine/table_files/key_compare.h"
#include "engine/table_manager/blob_store.h"
#include "platform/base/stream.h"
#include "platform/data/dataset.h"

namespace engine {

class TSoloDataManager;
class TSoloDatabaseManager;
class TSoloSession;

// Index building progress: percent 0..100, the start and the finish.
using TBuildIndexesProgressEvent =
    std::function<void(void* sender, double percent_done, bool start, bool finish)>;
using TSlProgressEvent = std::function<void(void* sender, double percent_done, int process)>;

class TSoloDataset : public data::TDataSet,
                     public TSoloDatasetBase,
                     public TDatasetView,
                     public TOwnedComponent {
 public:
  TSoloDataset();
  ~TSoloDataset() override;

  // The dataset interface and the managers' view agree on these.
  bool Active() const { return data::TDataSet::Active(); }
  void SetActive(bool value) { data::TDataSet::SetActive(value); }
  void Open() { SetActive(true); }
  void Close() override { data::TDataSet::SetActive(false); }
  void Disconnect() override;
  void BuildIndexesProgress(double percent, bool start, bool finish) override {
    DoBuildIndexesProgress(start, finish, percent);
  }
  bool ReadOnly() const { return TSoloDatasetBase::ReadOnly(); }

  // --- names ---
  const std::string& TableName() const { return table_name_; }
  const std::string& DatabaseName() const { return database_name_; }
  const std::string& DatabaseFileName() const { return database_file_name_; }
  const std::string& SessionName() const { return session_name_; }
  // On an owner: the session name as an automatic session name sets it;
  // raises while the dataset is open.
  bool NamesSession() const override { return true; }
  const std::string& OwnedSessionName() const override { return session_name_; }
  void SetOwnedSessionName(const std::string& name) override {
    CheckInactive();
    session_name_ = name;
  }

  // --- attachment ---
  void SetDatabaseFlag(TDatabaseFlag flag, bool value) { database_flags_.Set(flag, value); }
  bool DatabaseFlag(TDatabaseFlag flag) const { return database_flags_.Held(flag); }
  TSoloDatabaseManager* DatabaseManager() const { return database_manager_; }
  TSoloDataManager* DMHandle() const override { return dm_; }
  TSoloSession* GetSession() const;
  bool TableOpened() const override { return table_opened_; }
  bool IsTableEncrypted();

  // --- counts, positions, bookmarks ---
  int RecordCount() override;
  int RecNo() override;
  void SetRecNo(int value) override;
  bool BookmarkValid(const data::TBookmark& bookmark) override;
  int CompareBookmarks(const data::TBookmark& b1, const data::TBookmark& b2) override;
  int32_t CursorPos() const { return cursor_pos_; }
  int32_t VisibleCount() const { return visible_records_.Count(); }
  const TSlIntArray& VisibleRecords() const override { return visible_records_; }
  int32_t VisibleRecNo(int32_t position) override;
  int32_t CurrentIndexNo() const { return current_index_no_; }
  int32_t CurrentIndexFieldCount() const override;
  int32_t LocateRecordById(int32_t record_id, bool force_index_search);
  int32_t FindViewPosition(int32_t phys_rec_no) override;
  void SetTablePositionByPhysRecNo(int32_t phys_rec_no);
  void CheckVisibleList() override;
  void RebuildVisibleRecords();
  void DisableViewUpdates() { ++view_update_count_; }
  void EnableViewUpdates(bool reset = false);
  bool ViewUpdatesDisabled() const { return view_update_count_ > 0; }
  // A usable master link or an active filter restricts the list; else it
  // holds every record.
  bool IsViewRestricted() override {
    return master_detail_.IsMasterLinkUsable() || IsFilterActive();
  }

  // --- indexes ---
  void OpenIndex(const std::string& index_name, int32_t index_no);
  void SelectDefaultIndex();
  void EnsureIndexBuilt(int32_t index_no);
  void RebuildAllIndexes();
  void BuildMissingIndexes();
  std::string CreateTemporaryIndex(const std::string& fields, const std::string& desc_fields = "",
                                   const std::string& case_ins_fields = "");
  void GetIndexNames(std::vector<std::string>& list);
  void FillIndexDefs();
  // Fills IndexDefs also for a closed table, opening it for the moment.
  void UpdateIndexDefs();
  // True when the field is a key field of the current index.
  bool GetIsIndexField(const data::TField& field) const;
  int32_t FindIndexForFields(const std::string& field_names, const std::string& desc_fields,
                             bool case_sensitive) override;
  data::TField* GetIndexField(int32_t i) override;

  // --- key search ---
  int32_t CompareKeyAtPosition(const uint8_t* key, int32_t index_no, int32_t position,
                               int32_t field_count);
  int32_t FindKeyPosition(const uint8_t* key, int32_t index_no, int32_t field_count, bool last,
                          bool exact) override;
  int32_t FindKeyPositionInView(const uint8_t* key, int32_t field_count, bool last, bool exact);

  // --- filtering and conditions (dataset_conditions.cpp) ---
  // Switching rebuilds the list (see TDatasetFilter for the rest).
  void SetFiltered(bool value) override;
  bool IsFilterActive() const { return filter_.IsActive(); }
  bool IsMasterLinkUsable() { return master_detail_.IsMasterLinkUsable(); }
  // The master link's and the filter's test of one record image; with the
  // event also OnFilterRecord, asked with the record as the current one.
  bool IsRecordVisible(const uint8_t* record, bool check_on_filter_record) override;
  int32_t SearchFieldNo(const std::string& name) override;
  void PrepareValueBuffer(int32_t field_no, uint8_t& operation, const std::string& value,
                          std::vector<uint8_t>& value_buffer) override;
  // ftString or ftWideString; false for the record id.
  bool IsTextField(int32_t field_no) const override;
  // A Locate or Lookup key that is not text, for a field that is not text,
  // stored in the field's own type.
  void PrepareKeyBuffer(int32_t field_no, const base::Variant& key,
                        std::vector<uint8_t>& value_buffer) override;
  bool IsRecordMatches(const TSearchOperation& condition, TFilterOptions options,
                       const uint8_t* record) override;
  void MarkMatchedRecords(const TSearchOperation& condition, TFilterOptions options,
                          TBitsArray& bits) override;
  int32_t SearchRecordCount() override;
  // Mode 0 lists the physical records satisfying the condition (index order
  // when an index serves, else physical order); mode 1 only counts when an
  // index serves.
  void GetMatchedRecordsArray(const TSearchOperation& condition, TFilterOptions options,
                              int32_t& count, std::vector<int32_t>& records, uint8_t mode);
  bool IsFieldNull(int32_t rec_no, int32_t field_no) override;

  // --- searches (dataset_locate.cpp; TDatasetSearch finds) ---
  // Set: FindFirst and the other searches apply the Filter text only while
  // the dataset is Filtered (else they are plain moves).
  bool BDELikeFilter() const { return filter_.BDELikeFilter(); }
  void SetBDELikeFilter(bool value) { filter_.SetBDELikeFilter(value); }
  bool Locate(const std::string& key_fields, const base::Variant& key_values,
              data::TLocateOptions options) override;
  base::Variant Lookup(const std::string& key_fields, const base::Variant& key_values,
                       const std::string& result_fields) override;
  // The physical record found, or -1.
  int32_t PrepareAndLocate(const std::string& key_fields, const base::Variant& key_values,
                           uint8_t operation, TFilterOptions options);
  int32_t FindFirstMatch(std::vector<TSearchOperation>& conditions, TFilterOptions options);

  // --- fields and BLOBs ---
  bool GetFieldData(const data::TField* field, void* buffer) override;
  void SetFieldData(data::TField* field, const void* buffer) override;
  std::unique_ptr<base::TStream> CreateBlobStream(data::TField* field,
                                                  data::TBlobStreamMode mode) override;
  std::string BlobBytes(data::TField* field) override;
  // The same value as the BLOB store holds it, for UnpackBlob
  // (table_manager/blob_store.h), which may run on another thread: the
  // unpacking and the CRC check of BlobBytes are left to it.
  TPackedBlob PackedBlobBytes(data::TField* field);
  // Runs read(field index, physical record) under the dataset's lock when
  // the field's value comes straight from the BLOB store (browsing a record,
  // a BLOB field of this dataset) and sets the field's null bit to what it
  // answers; false, without a call, in any other state.
  bool ReadStoredBlob(data::TField* field, const std::function<bool(int32_t f, int32_t phys)>& read);
  // The dataset's stream of a BLOB field for the current record; nullptr when
  // there is no record buffer.
  base::TMemoryStream* InternalCreateBLOBStream(data::TField* field, data::TBlobStreamMode mode);
  void CloseBlob(data::TField* field);
  void FreeBlobStreams();
  uint8_t* GetActiveRecBuf();
  void NotifyFieldChange(data::TField* field) { DataEvent(data::deFieldChange, field); }

  // --- table operations (the dataset closed) ---
  void InternalCreateTable();
  void InternalDeleteTable();
  void InternalRenameTable(const std::string& new_name);
  void InternalSaveTable();
  // Rebuilds the table record by record from a copy of its files
  // (table_repair.cpp); false when records were lost, which Log lists.
  bool InternalRepairTable(std::string& log);
  // Whether the table's files exist in the database's store.
  bool Exists();
  void GetTableNames(std::vector<std::string>& list);

  // --- table ---
  int32_t LastRecordId() const;
  void SetLastRecordId(int32_t value);
  int32_t GetCurrentRecordId();

  // --- progress ---
  TSlProgressEvent OnProgress;
  TBuildIndexesProgressEvent OnBuildIndexesProgress;
  void DoProgress(double percent_done);
  void DoBuildIndexesProgress(bool start, bool finish, double percent_done);
  // An exception the dataset interface catches goes here (none: ignored).
  std::function<void(const std::exception&)> OnHandleException;

 protected:
  // data::TDataSet hooks.
  void OpenCursor() override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return table_opened_; }
  void InternalInitFieldDefs() override;
  int GetRecordSize() override;
  data::TGetResult GetRecord(uint8_t* buffer, data::TGetMode mode, bool do_check) override;
  void InternalFirst() override { cursor_pos_ = -1; }
  void InternalLast() override;
  void InternalInitRecord(uint8_t* buffer) override;
  void InternalInsert() override { inserting_ = true; }
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void InternalSetToRecord(uint8_t* buffer) override;
  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void GetBookmarkData(uint8_t* buffer, uint8_t* data) override;
  void SetBookmarkData(uint8_t* buffer, const uint8_t* data) override;
  data::TBookmarkFlag GetBookmarkFlag(uint8_t* buffer) override;
  void SetBookmarkFlag(uint8_t* buffer, data::TBookmarkFlag flag) override;
  void InternalHandleException() override;
  void ClearCalcFields(uint8_t* buffer) override;
  bool GetCanModify() override { return !ReadOnly(); }
  bool FindRecord(bool restart, bool go_forward) override;

  // Adds a whole record (AppendRecord, InsertRecord): the checks of a post,
  // without the fresh id for a colliding one.
  void InternalAddRecord(uint8_t* buffer, bool append) override;

  void OpenTable();
  void CloseTable();
  TMasterDetail& MasterDetail() { return master_detail_; }
  const TMasterDetail& MasterDetail() const { return master_detail_; }
  void SetNames(const std::string* table, const std::string* database,
                const std::string* file, const std::string* session);

  // Settings the table component publishes.
  std::string index_name_;
  std::string index_field_names_;
  bool auto_indexes_ = false;
  uint8_t blob_compression_ = 0;  // a storage::TCompressionLevel
  int32_t blob_block_size_ = 512;
  bool encrypted_ = false;

 private:
  // The database's attachment, taken with the first flag and let go with
  // the last.
  void AttachDatabase();
  void ReleaseDatabase();

  // Record buffer helpers.
  int32_t RecordIdOf(const uint8_t* rec) const;
  void SetRecordId(uint8_t* rec, int32_t id) const;
  bool NullBit(const uint8_t* rec, int32_t field) const;
  void SetNullBit(uint8_t* rec, int32_t field, bool null) const;
  int32_t RecordSize() const;
  // The open table's shape, as the condition services read it.
  TConditionTable ConditionTable() const;
  void CheckRequiredFields(const uint8_t* rec);
  void CheckUniqueKeys(uint8_t* rec, bool inserting, const char* method);
  void RefreshCurrentRecord();
  // The master link's handlers: the master's record changed, the link
  // went inactive.
  void MasterChanged();
  void MasterDisabled();
  void ResetVisibleList();
  void WriteBlobStreams(int32_t phys_rec_no, uint8_t* rec);
  void LoadBlobStream(int32_t field_no);
  void InsertRecordWithBlobs(uint8_t* rec);
  // Table repair steps (table_repair.cpp).
  void TakeStructure(TSoloDataset& backup);
  bool CopyRecords(TSoloDataset& backup, std::string& log);

  // Writes through the current index, keeping the visible list in order.
  void InsertThroughIndexes(const uint8_t* buffer);
  void UpdateThroughIndexes(const uint8_t* buffer);
  void DeleteThroughIndexes();
  int32_t SearchView(const uint8_t* key, int32_t n, const TKeyOptions& options);
  int32_t RestrictedViewPosition(const uint8_t* record, int32_t n);

  // One step of the cursor in the visible list.
  data::TGetResult StepCursor(data::TGetMode mode);
  // The filter's and the searches' view of a record as the current one.
  void WithRecordAsCurrent(const uint8_t* record, const std::function<void()>& fn) override;
  void WithBufferAsCurrent(uint8_t* buffer, const std::function<void()>& fn) override;

  std::string table_name_;
  std::string database_name_;
  std::string database_file_name_;
  std::string session_name_;
  TDatabaseFlags database_flags_{[this] { AttachDatabase(); }, [this] { ReleaseDatabase(); }};
  TSoloDatabaseManager* database_manager_ = nullptr;
  TSoloDataManager* dm_ = nullptr;
  bool table_opened_ = false;
  bool inserting_ = false;
  bool refreshing_ = false;
  TSlIntArray visible_records_;
  int32_t cursor_pos_ = -1;
  int32_t seen_change_count_ = 0;
  int32_t view_update_count_ = 0;
  int32_t current_index_no_ = -1;
  TBlobStreamSet blob_streams_;
  TDatasetFilter filter_{*this, *this};
  TDatasetSearch search_{*this, filter_};
  // Last: it goes first, before what its handlers use.
  TMasterDetail master_detail_{*this, *this, [this] { MasterChanged(); },
                               [this] { MasterDisabled(); }};
};

// Holds a dataset's session lock for a scope.
class TDatasetLock {
 public:
  explicit TDatasetLock(const TSoloDataset& ds);
  ~TDatasetLock();
  TDatasetLock(const TDatasetLock&) = delete;
  TDatasetLock& operator=(const TDatasetLock&) = delete;

 private:
  TSoloSession* session_;
};

}  // namespace engine
