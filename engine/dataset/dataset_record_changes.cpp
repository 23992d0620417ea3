// Posting, adding and deleting records. Required fields and unique keys
// are checked before anything is written, so a refused record changes
// nothing. An edited or deleted record is found again by its id first:
// another dataset on the table may have renumbered it meanwhile.
#include <cstring>

#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

// Holds back the table manager's automatic flushing for a scope.
class TAutoFlushHold {
 public:
  explicit TAutoFlushHold(TSoloDataManager& m) : m_(m) { m_.DisableAutoFlush(); }
  ~TAutoFlushHold() {
    try {
      m_.EnableAutoFlush(true);
    } catch (...) {
      // The next write or the close flushes and reports.
    }
  }
  TAutoFlushHold(const TAutoFlushHold&) = delete;
  TAutoFlushHold& operator=(const TAutoFlushHold&) = delete;

 private:
  TSoloDataManager& m_;
};

}  // namespace

void TSoloDataset::CheckRequiredFields(const uint8_t* rec) {
  const std::vector<FieldHeaderType>& fields = dm_->Fields();
  for (size_t f = 0; f < fields.size(); ++f)
    if (fields[f].Required && NullBit(rec, static_cast<int32_t>(f)))
      throw data::EDatabaseError("Field '" + fields[f].FieldName + "' must have a value");
}

// Unique and primary indexes alike. A record-id collision of a new record
// (only from a post) takes a fresh id instead of a violation.
void TSoloDataset::CheckUniqueKeys(uint8_t* rec, bool fresh_id_on_collision, const char* method) {
  for (int32_t i = 0; i < dm_->IndexCount(); ++i) {
    const IndexHeaderType& ix = dm_->Index(i);
    if ((ix.Options & (ixUnique | ixPrimary)) == 0) continue;
    const int32_t p = FindKeyPosition(rec, i, ix.FieldCount, true, true);
    if (p < 0) continue;
    if (fresh_id_on_collision && ix.FieldCount == 1 && ix.FieldNumbers[0] == -1) {
      SetRecordId(rec, LastRecordId() + 1);
      continue;
    }
    const int32_t found_id = RecordIdOf(dm_->Records().GetRecordPtr(dm_->IndexArray(i)[p]));
    if (found_id != RecordIdOf(rec))
      throw data::EDatabaseError(std::string("TSoloDataSet.") + method + " - key violation.\r\n" +
                                 "Table name = " + base::Quoted(table_name_) + ".\r\n" +
                                 "Unique index name = " + base::Quoted(ix.IndexName) + ".");
  }
}

// The new record takes physical number RecordCount: its BLOB map slot and
// values first, then the record. A failed insert removes the map slot
// again, so map and table keep the same record count.
void TSoloDataset::InsertRecordWithBlobs(uint8_t* rec) {
  if (!dm_->HasBLOBFields()) {
    InsertThroughIndexes(rec);
    return;
  }
  const int32_t n = dm_->Header().RecordCount;
  dm_->slAddBLOBRecord();
  try {
    WriteBlobStreams(n, rec);
    InsertThroughIndexes(rec);
  } catch (...) {
    if (dm_->BlobMap().Count() > dm_->Header().RecordCount) dm_->slDeleteBLOBRecord(n);
    FreeBlobStreams();
    throw;
  }
  FreeBlobStreams();
}

void TSoloDataset::InternalAddRecord(uint8_t* buffer, bool /*append*/) {
  TDatasetLock l(*this);
  if (buffer == nullptr)
    throw base::Exception("Error in TSoloDataSet.InternalAddRecord - 0 pointer to Buffer.");
  if (ReadOnly()) throw base::Exception("Error in TSoloDataSet.InternalAddRecord - table is read only.");
  CheckVisibleList();
  CheckRequiredFields(buffer);
  CheckUniqueKeys(buffer, false, "InternalAddRecord");
  {
    TAutoFlushHold hold(*dm_);
    InsertRecordWithBlobs(buffer);
  }
  seen_change_count_ = dm_->Header().ChangeCounter;
}

void TSoloDataset::InternalPost() {
  TDatasetLock l(*this);
  const char* head = "Error in TSoloDataSet.InternalPost - ";
  if (ReadOnly()) throw base::Exception(std::string(head) + "table is read only.");
  if (!table_opened_) throw base::Exception(std::string(head) + "table is not open.");
  if (State() != data::dsEdit && State() != data::dsInsert)
    throw base::Exception(std::string(head) + "invalid state.");
  uint8_t* rec = ActiveBuffer();
  if (rec == nullptr) throw base::Exception(std::string(head) + "0 pointer to buffer.");
  CheckVisibleList();
  const bool editing = State() == data::dsEdit;
  if (editing) {
    cursor_pos_ = LocateRecordById(RecordIdOf(rec), false);
    if (cursor_pos_ < 0) throw base::Exception(std::string(head) + "record was deleted.");
  } else if (cursor_pos_ >= VisibleCount()) {
    cursor_pos_ = VisibleCount() - 1;
  }
  if (cursor_pos_ < 0 && VisibleCount() > 0) cursor_pos_ = 0;
  CheckRequiredFields(rec);
  CheckUniqueKeys(rec, !editing, "InternalPost");
  {
    TAutoFlushHold hold(*dm_);
    if (editing) {
      if (dm_->HasBLOBFields()) {
        WriteBlobStreams(visible_records_[cursor_pos_], rec);
        FreeBlobStreams();
      }
      UpdateThroughIndexes(rec);
    } else {
      InsertRecordWithBlobs(rec);
    }
  }
  std::memcpy(rec + RecordSize(), rec + dm_->Layout().DataSize, 4);
  inserting_ = false;
  seen_change_count_ = dm_->Header().ChangeCounter;
}

void TSoloDataset::InternalCancel() {
  FreeBlobStreams();
  inserting_ = false;
}

void TSoloDataset::InternalDelete() {
  TDatasetLock l(*this);
  const char* head = "Error in TSoloDataSet.InternalDelete - ";
  if (ReadOnly()) throw base::Exception(std::string(head) + "table is read only.");
  if (!table_opened_) throw base::Exception(std::string(head) + "table is not open.");
  CheckVisibleList();
  if (VisibleCount() == 0) throw base::Exception(std::string(head) + "no records in table.");
  if (uint8_t* rec = GetActiveRecBuf()) {
    cursor_pos_ = LocateRecordById(RecordIdOf(rec), false);
    if (cursor_pos_ < 0) throw base::Exception(std::string(head) + "record was deleted.");
  } else if (cursor_pos_ < 0 || cursor_pos_ >= VisibleCount()) {
    throw base::Exception(std::string(head) + "no current record.");
  }
  FreeBlobStreams();
  {
    TAutoFlushHold hold(*dm_);
    DeleteThroughIndexes();
  }
  seen_change_count_ = dm_->Header().ChangeCounter;
}

}  // namespace engine
