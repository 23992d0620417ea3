// The dataset's attachment to its database, opening and closing its table,
// field definitions and the record buffer.
#include "engine/dataset/solo_dataset.h"

#include <cstring>
#include <optional>

#include "engine/database/database.h"
#include "engine/database/database_manager.h"
#include "engine/database/session.h"
#include "engine/dataset/dataset_holds.h"
#include "engine/engine_state.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

// The session is remembered, so the unlock goes to the one that was locked even if the dataset's
// database or session name changes in between.
TDatasetLock::TDatasetLock(const TSoloDataset& ds) : session_(ds.GetSession()) {
  session_->LockSession();
}

TDatasetLock::~TDatasetLock() { session_->UnlockSession(); }

TSoloDataset::TSoloDataset() : visible_records_(0, 1000, 10000) {}

TSoloDataset::~TSoloDataset() {
  // The close comes first because it still needs the database. The remaining flags are released
  // afterwards, in a block of their own, so that a failed close doesn't skip them.
  try {
    Close();
  } catch (...) {
    // A close error of the table manager was reported through its handler.
  }
  try {
    database_flags_.ReleaseAll();
  } catch (...) {
    // The database is let go as far as it can be; a destructor never raises.
  }
}

TSoloSession* TSoloDataset::GetSession() const {
  // The attached database's session wins over the name. Without one the named session is looked
  // up, and failing that the one registered under the empty name.
  if (Database() != nullptr && Database()->Session() != nullptr) return Database()->Session();
  TSoloSession* s = Engine().Sessions.FindSession(session_name_);
  return s != nullptr ? s : Engine().Sessions.FindSession("");
}

void TSoloDataset::SetNames(const std::string* table, const std::string* database,
                            const std::string* file, const std::string* session) {
  // A null pointer leaves that name as it is, so a caller can change one name without knowing the
  // others.
  if (table != nullptr) table_name_ = *table;
  if (database != nullptr) database_name_ = *database;
  if (file != nullptr) database_file_name_ = *file;
  if (session != nullptr) session_name_ = *session;
}

// --- attachment ---

void TSoloDataset::AttachDatabase() {
  TSoloSession* session = GetSession();
  TSoloDatabase* db = session->OpenDatabase(database_name_, database_file_name_, Owner());
  db->AddDataSet(this);
  SetDatabase(db);
  database_manager_ = db->Handle();
}

void TSoloDataset::ReleaseDatabase() {
  // The members are cleared before the database is told, so if a call below raises, the dataset no
  // longer points to it. The local pointer carries the rest of the work. CloseDatabase comes last,
  // after the dataset has left the database's list.
  TSoloDatabase* db = Database();
  SetDatabase(nullptr);
  database_manager_ = nullptr;
  if (db == nullptr) return;
  db->RemoveDataSet(this);
  if (db->Session() != nullptr) db->Session()->CloseDatabase(db);
}

void TSoloDataset::Disconnect() {
  if (Active()) {
    Close();
    return;
  }
  if (Database() != nullptr) Database()->RemoveDataSet(this);
}

void TSoloDataset::OpenCursor() {
  SetDatabaseFlag(TDatabaseFlag::dfCursor, true);
  data::TDataSet::OpenCursor();
  TSoloDatasetBase::SetActive(true);
}

void TSoloDataset::CloseCursor() {
  // Marked inactive before the base class closes, so the mark is gone even when the close raises.
  TSoloDatasetBase::SetActive(false);
  // The flag goes whether or not the close raised; its release may raise.
  try {
    data::TDataSet::CloseCursor();
  } catch (...) {
    SetDatabaseFlag(TDatabaseFlag::dfCursor, false);
    throw;
  }
  SetDatabaseFlag(TDatabaseFlag::dfCursor, false);
}

// --- opening and closing the table ---

// A failed open leaves the dataset as it found it: out of the database
// manager's list, with no table manager, and detached when it attached here.
void TSoloDataset::OpenTable() {
  // Read before the hold below is taken, because attaching sets database_manager_.
  const bool attached_here = database_manager_ == nullptr;
  // The holds live inside the lambda, so a failed open has undone them before the error is raised
  // below. They end in reverse order: the table manager and the listing go first, the attachment
  // last, as both depend on the database manager.
  const int32_t r = [&] {
    // Held through the open only when it attached here: an open table keeps
    // the cursor's flag.
    std::optional<TFlagHold> attach;
    if (attached_here) attach.emplace(*this, TDatabaseFlag::dfCursor);
    TDatasetListing listing(database_manager_, *this);
    TManagerHold m(table_name_, database_manager_);
    const int32_t result = m->ConnectDataset(this);
    if (result != kOpenOk) return result;
    dm_ = &*m;
    // From here the open has succeeded, and Keep stops the listing and the attachment from being
    // undone when the lambda ends.
    listing.Keep();
    if (attach) attach->Keep();
    return result;
  }();
  if (r != kOpenOk) {
    table_opened_ = false;
    const std::string head = "TSoloDataset.OpenTable - table " + base::Quoted(table_name_);
    if (r == kOpenNoTable) throw base::Exception(head + " does not exist.");
    if (r == kOpenWrongPassword) throw base::Exception("TSoloDataset.OpenTable - invalid password.");
    if (r == kOpenFailed)
      throw base::Exception(head + " does not exist or some files of table are missed or locked.");
    throw base::Exception("TSoloDataset.OpenTable - error.");
  }
  table_opened_ = true;
  SetBookmarkSize(8);
  inserting_ = false;
  ResetVisibleList();
  FillIndexDefs();
  // There is one slot per table field, BLOB or not, so a field's index serves directly as its
  // slot. A table without BLOB fields gets none, and HasSlot then refuses every field.
  blob_streams_.Reset(dm_->HasBLOBFields() ? dm_->Fields().size() : 0);
}

void TSoloDataset::CloseTable() {
  blob_streams_.Reset(0);
  // The manager is kept in a local while the members are cleared, so the dataset already counts as
  // closed if the disconnect raises.
  TSoloDataManager* dm = dm_;
  dm_ = nullptr;
  table_opened_ = false;
  current_index_no_ = -1;
  ResetVisibleList();
  // The dataset leaves the database manager's list even when the table's
  // close raised.
  TDatasetListing listing(database_manager_, *this, TDatasetListing::Adopt);
  if (dm != nullptr) dm->DisconnectDataset(this);
}

void TSoloDataset::ResetVisibleList() {
  visible_records_.SetCount(0);
  cursor_pos_ = -1;
  // A parsed filter holds field numbers and value buffers of the table it
  // was parsed for.
  filter_.Reset();
  search_.Reset();
  master_detail_.Reset();
}

void TSoloDataset::InternalOpen() {
  // View updates are held back until fields and index are in place, so nothing acts on a
  // half-opened dataset.
  DisableViewUpdates();
  try {
    OpenTable();
    seen_change_count_ = dm_->Header().ChangeCounter;
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    // Index 0 is the starting order. A set index name takes precedence over the index field names,
    // which are searched only when the name is empty.
    current_index_no_ = 0;
    if (!index_name_.empty()) {
      if (IndexDefs().Find(index_name_) == nullptr)
        throw base::Exception("TSoloDataSet.InternalOpen - Invalid index name '" + index_name_ + "'");
      OpenIndex(index_name_, -1);
    } else if (!index_field_names_.empty()) {
      const int32_t n = FindIndexForFields(index_field_names_, "*", true);
      if (n < 0)
        throw base::Exception("Index for fields " + base::Quoted(index_field_names_) + " does not exist.");
      OpenIndex("", n);
    }
  } catch (...) {
    // The count is zeroed directly: EnableViewUpdates is kept for an open that succeeded.
    view_update_count_ = 0;
    throw;
  }
  EnableViewUpdates();
}

void TSoloDataset::InternalClose() {
  // Fields are unbound and destroyed while the table is still there. The test below covers an open
  // that failed before the table was opened.
  BindFields(false);
  DestroyFields();
  if (table_opened_) CloseTable();
}

void TSoloDataset::InternalInitFieldDefs() {
  FieldDefs().Clear();
  if (dm_ == nullptr) return;
  for (const FieldHeaderType& f : dm_->Fields()) {
    // Strings take the stored size less 1 and wide strings less 2, so 21 gives 20 and 42 gives 40.
    // Bytes take it whole, and other types get 0.
    int size = 0;
    if (f.FieldType == ftString) size = f.FieldSize - 1;
    if (f.FieldType == ftWideString) size = f.FieldSize - 2;
    if (f.FieldType == ftBytes) size = f.FieldSize;
    FieldDefs().Add(f.FieldName, f.FieldType, size, f.Required);
  }
  // The record id's field is added after the table's own fields, so it doesn't shift their
  // numbers, from which slots and null bits are derived.
  if (dm_->Header().RecordIdKind == kRecordIdAutoInc)
    FieldDefs().Add(dm_->Header().RecordIdFieldName, ftAutoInc, 0, false);
}

bool TSoloDataset::IsTableEncrypted() {
  if (Active() && dm_ != nullptr) return dm_->IsTableEncrypted();
  // A closed dataset borrows the database and a table manager just for this question. The
  // manager's hold is a temporary and ends before the flag's, so the database outlasts it.
  TFlagHold flag(*this, TDatabaseFlag::dfTableOperation);
  return TManagerHold(table_name_, database_manager_)->IsTableEncrypted();
}

// --- record buffer ---

int32_t TSoloDataset::RecordSize() const { return dm_->RecordSize(); }

int32_t TSoloDataset::RecordIdOf(const uint8_t* rec) const {
  // The id lies right behind the field data, at an offset that needn't be aligned, so it is copied
  // and not read through a pointer.
  int32_t id;
  std::memcpy(&id, rec + dm_->Layout().DataSize, 4);
  return id;
}

void TSoloDataset::SetRecordId(uint8_t* rec, int32_t id) const {
  std::memcpy(rec + dm_->Layout().DataSize, &id, 4);
}

bool TSoloDataset::NullBit(const uint8_t* rec, int32_t field) const {
  return dm_->Layout().NullBit(rec, field);
}

void TSoloDataset::SetNullBit(uint8_t* rec, int32_t field, bool null) const {
  // One bit per field, set for null: field 10 is in byte 1 with mask 4.
  uint8_t& b = rec[dm_->Layout().NullOffset + field / 8];
  const uint8_t mask = static_cast<uint8_t>(1u << (field % 8));
  b = null ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

int TSoloDataset::GetRecordSize() {
  if (!table_opened_ || dm_ == nullptr)
    throw base::Exception("Error in TSoloDataSet.GetRecordSize - table is not opened.");
  return dm_->Layout().RecordBufferSize() + CalcFieldsSize();
}

int TSoloDataset::RecordCount() {
  TDatasetLock l(*this);
  if (!table_opened_)
    throw base::Exception("Error in TSoloDataSet.GetRecordCount - no table was opened.");
  CheckVisibleList();
  return VisibleCount();
}

void TSoloDataset::InternalInitRecord(uint8_t* buffer) {
  if (dm_ == nullptr) return;
  std::memset(buffer, 0, static_cast<size_t>(RecordSize()));
  // Clearing the bytes would leave each field marked as not null, so the bits are set one by one.
  for (int32_t f = 0; f < dm_->Header().FieldCount; ++f) SetNullBit(buffer, f, true);
  // The next id is only previewed; the header's LastRecordId isn't advanced here. The id is stored
  // twice, within the record and directly behind it.
  const int32_t id = LastRecordId() + 1;
  SetRecordId(buffer, id);
  std::memcpy(buffer + RecordSize(), &id, 4);
}

void TSoloDataset::ClearCalcFields(uint8_t* buffer) {
  // Calculated fields follow the record buffer, so clearing them leaves the stored fields and the
  // data behind the record untouched.
  if (CalcFieldsSize() > 0 && dm_ != nullptr)
    std::memset(buffer + dm_->Layout().RecordBufferSize(), 0, static_cast<size_t>(CalcFieldsSize()));
}

uint8_t* TSoloDataset::GetActiveRecBuf() {
  // A null result means there is no current record, and callers must test for it. Browsing an
  // empty dataset gives null, while an insert into one still has a buffer. Calculation and
  // filtering use their own buffer, so field access there doesn't touch the active record.
  switch (State()) {
    case data::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case data::dsEdit:
    case data::dsInsert: return ActiveBuffer();
    case data::dsCalcFields:
    case data::dsFilter: return CalcBuffer();
    default: return nullptr;
  }
}

void TSoloDataset::InternalHandleException() {
  if (!OnHandleException) return;
  try {
    // Rethrows the exception being handled to learn its type, so this must be called from within a
    // catch block. Exceptions not derived from std::exception end here without reaching the
    // handler.
    throw;
  } catch (const std::exception& e) {
    OnHandleException(e);
  } catch (...) {
  }
}

int32_t TSoloDataset::LastRecordId() const {
  return dm_ != nullptr ? dm_->Header().LastRecordId : 0;
}

void TSoloDataset::SetLastRecordId(int32_t value) {
  TDatasetLock l(*this);
  if (dm_ == nullptr) return;
  // One less is stored because a new record takes the last id plus 1: a value of 100 stores 99,
  // and the next insert gets 100.
  dm_->Header().LastRecordId = value - 1;
  ++dm_->Header().ChangeCounter;
}

int32_t TSoloDataset::GetCurrentRecordId() {
  TDatasetLock l(*this);
  CheckVisibleList();
  // Returns -1 when the cursor is on no record. Otherwise the place in the visible list is turned
  // into a physical record number, whose stored image supplies the id.
  if (cursor_pos_ < 0 || cursor_pos_ >= VisibleCount()) return -1;
  return RecordIdOf(dm_->Records().GetRecordPtr(visible_records_[cursor_pos_]));
}

// --- the master link's handlers ---

void TSoloDataset::MasterChanged() {
  TDatasetLock l(*this);
  // While the dataset is still opening, the table can be open without the dataset being active;
  // the master's notice is then ignored.
  if (!table_opened_ || !Active()) return;
  RefreshCurrentRecord();
  Refresh();
}

void TSoloDataset::MasterDisabled() {
  TDatasetLock l(*this);
  if (!table_opened_) return;
  // The records the master's condition had hidden must come back, so the list is rebuilt even when
  // the dataset isn't active yet. Only the refresh needs an active one.
  RebuildVisibleRecords();
  if (!Active()) return;
  RefreshCurrentRecord();
  Refresh();
}

void TSoloDataset::DoProgress(double percent_done) {
  if (OnProgress) OnProgress(this, percent_done, 3);
}

void TSoloDataset::DoBuildIndexesProgress(bool start, bool finish, double percent_done) {
  // The handler takes the percentage ahead of the start and finish flags, unlike this method.
  if (OnBuildIndexesProgress) OnBuildIndexesProgress(this, percent_done, start, finish);
}

}  // namespace engine
