// The dataset's attachment to its database, opening and closing its table,
// field definitions and the record buffer.
#include "engine/solo_dataset.h"

#include <cstring>

#include "engine/data_manager.h"
#include "engine/database.h"
#include "engine/database_manager.h"
#include "engine/engine_state.h"
#include "engine/session.h"
#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace engine {

namespace {

}  // namespace

// The session is looked up once and kept in session_, so the destructor unlocks the session that
// was locked even if the dataset's database or session name changes in between.
TDatasetLock::TDatasetLock(const TSoloDataset& ds) : session_(ds.GetSession()) {
  session_->LockSession();
}

TDatasetLock::~TDatasetLock() { session_->UnlockSession(); }

TSoloDataset::TSoloDataset() : visible_records_(0, 1000, 10000) {}

TSoloDataset::~TSoloDataset() {
  try {
    Close();
  } catch (...) {
    // A close error of the table manager was reported through its handler.
  }
  // Close normally gives up the cursor's flag, and this loop releases whichever of the 16 flags
  // are still set. Each has its own try, so one failure does not keep the rest from being cleared.
  for (int flag = 0; flag < 16; ++flag) {
    if (!DatabaseFlag(flag)) continue;
    try {
      SetDatabaseFlag(flag, false);
    } catch (...) {
      // The database is let go as far as it can be; a destructor never raises.
    }
  }
}

// An attached database decides the session; the dataset's own session name counts only without
// one. If both lookups find nothing the answer is null.
TSoloSession* TSoloDataset::GetSession() const {
  if (Database() != nullptr && Database()->Session() != nullptr) return Database()->Session();
  TSoloSession* s = Engine().Sessions.FindSession(session_name_);
  return s != nullptr ? s : Engine().Sessions.FindSession("");
}

// A null pointer leaves that name as it is, while a pointer to an empty string overwrites it.
void TSoloDataset::SetNames(const std::string* table, const std::string* database,
                            const std::string* file, const std::string* session) {
  if (table != nullptr) table_name_ = *table;
  if (database != nullptr) database_name_ = *database;
  if (file != nullptr) database_file_name_ = *file;
  if (session != nullptr) session_name_ = *session;
}

// --- attachment ---

void TSoloDataset::SetDatabaseFlag(int flag, bool value) {
  // Each flag is one reason to hold the database: the first flag set opens it and the last one
  // cleared closes it. With flag 3 set (0x0008), setting flag 0 gives 0x0009 without a second
  // open, and clearing flag 3 then leaves 0x0001 with the database still attached.
  const uint16_t bit = static_cast<uint16_t>(1u << flag);
  if (value) {
    if (database_flags_ & bit) return;
    if (database_flags_ == 0) {
      TSoloSession* session = GetSession();
      TSoloDatabase* db = session->OpenDatabase(database_name_, database_file_name_);
      db->AddDataSet(this);
      SetDatabase(db);
      database_manager_ = db->Handle();
    }
    // Set only after the attachment succeeded. If OpenDatabase raises, the flags stay 0 and the
    // next call tries to open again.
    database_flags_ |= bit;
    return;
  }
  if (!(database_flags_ & bit)) return;
  database_flags_ &= static_cast<uint16_t>(~bit);
  if (database_flags_ != 0) return;
  // The pointer is saved first because RemoveDataSet and CloseDatabase need it after the members
  // are cleared. The dataset leaves the database's list before the session is asked to close the
  // database.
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
  // Attaching first means an OpenTable reached from the inherited call finds database_manager_ set
  // and leaves the detaching to CloseCursor.
  SetDatabaseFlag(0, true);
  data::TDataSet::OpenCursor();
  TSoloDatasetBase::SetActive(true);
}

// Flag 0 is given up on both paths, so an error while closing does not leave the cursor's hold on
// the database behind.
void TSoloDataset::CloseCursor() {
  TSoloDatasetBase::SetActive(false);
  try {
    data::TDataSet::CloseCursor();
  } catch (...) {
    SetDatabaseFlag(0, false);
    throw;
  }
  SetDatabaseFlag(0, false);
}

// --- opening and closing the table ---

void TSoloDataset::OpenTable() {
  // Remembers whether this call made the attachment. On failure only an attachment made here is
  // undone; one made by OpenCursor or held under another flag stays with its holder.
  const bool attached_here = database_manager_ == nullptr;
  if (attached_here) SetDatabaseFlag(0, true);
  // RemoveDataset has to come first, since clearing the last flag sets database_manager_ to null.
  auto detach = [&] {
    if (!attached_here) return;
    if (database_manager_ != nullptr) database_manager_->RemoveDataset(this);
    SetDatabaseFlag(0, false);
  };
  try {
    database_manager_->AddDataset(this);
    dm_ = slGetDataManager(table_name_, database_manager_);
    int r = kOpenFailed;
    try {
      r = dm_->ConnectDataset(this);
    } catch (...) {
      // A data manager can serve several datasets, so it is deleted only when none is connected to
      // it. If another dataset still uses the table the count is above 0 and the manager lives on.
      if (dm_->DatasetCount() == 0) delete dm_;
      dm_ = nullptr;
      database_manager_->RemoveDataset(this);
      throw;
    }
    if (r != kOpenOk) {
      database_manager_->RemoveDataset(this);
      if (dm_->DatasetCount() == 0) delete dm_;
      dm_ = nullptr;
      table_opened_ = false;
      const std::string head = "TSoloDataset.OpenTable - table " + base::Quoted(table_name_);
      if (r == kOpenNoTable) throw base::Exception(head + " does not exist.");
      if (r == kOpenWrongPassword)
        throw base::Exception("TSoloDataset.OpenTable - invalid password.");
      if (r == kOpenFailed)
        throw base::Exception(head + " does not exist or some files of table are missed or locked.");
      throw base::Exception("TSoloDataset.OpenTable - error.");
    }
  } catch (...) {
    detach();
    throw;
  }
  table_opened_ = true;
  SetBookmarkSize(8);
  inserting_ = false;
  ResetVisibleList();
  FillIndexDefs();
  // Clearing before the resize gives every field a fresh slot. A table without BLOB fields keeps
  // the list empty.
  blob_streams_.clear();
  if (dm_->HasBLOBFields()) blob_streams_.resize(dm_->Fields().size());
}

// The BLOB streams are freed while dm_ is still set. dm_ is then cleared before DisconnectDataset,
// so the dataset already counts as closed if that call raises, and it leaves the database manager
// either way.
void TSoloDataset::CloseTable() {
  FreeBlobStreams();
  blob_streams_.clear();
  TSoloDataManager* dm = dm_;
  dm_ = nullptr;
  table_opened_ = false;
  current_index_no_ = -1;
  ResetVisibleList();
  auto leave = [&] {
    if (database_manager_ != nullptr) database_manager_->RemoveDataset(this);
  };
  try {
    if (dm != nullptr) dm->DisconnectDataset(this);
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

// Leaves an empty view with the cursor before the first record, a state in which
// GetCurrentRecordId finds no record unless CheckVisibleList changes it.
void TSoloDataset::ResetVisibleList() {
  visible_records_.SetCount(0);
  visible_count_ = 0;
  cursor_pos_ = -1;
  // A parsed filter holds field numbers and value buffers of the table it
  // was parsed for.
  filter_parser_->SetExpression("");
}

void TSoloDataset::InternalOpen() {
  // View updates stay off until fields and index are in place. A failure sets the update count
  // straight to 0 instead of calling EnableViewUpdates on a half-opened dataset.
  DisableViewUpdates();
  try {
    OpenTable();
    seen_change_count_ = dm_->Header().ChangeCounter;
    // Needs the dm_ that OpenTable set. Default fields are created from these definitions, and
    // only then are the fields bound.
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    // Index 0 stays current when no index is asked for. An index name takes precedence over index
    // field names, which are looked at only if the name is empty.
    current_index_no_ = 0;
    if (!index_name_.empty()) {
      if (IndexDefs().Find(index_name_) == nullptr)
        throw base::Exception("TSoloDataSet.InternalOpen - Invalid index name '" + index_name_ + "'");
      OpenIndex(index_name_, -1);
    } else if (!index_field_names_.empty()) {
      const int32_t n = FindIndexForFields(index_field_names_, "*", true);
      if (n < 0)
        throw base::Exception("Index for fields " + base::Quoted(index_field_names_) +
                              " does not exist.");
      OpenIndex("", n);
    }
  } catch (...) {
    view_update_count_ = 0;
    throw;
  }
  EnableViewUpdates();
}

void TSoloDataset::InternalClose() {
  BindFields(false);
  DestroyFields();
  // The check lets this run after an open that failed before the table was connected.
  if (table_opened_) CloseTable();
}

void TSoloDataset::InternalInitFieldDefs() {
  // String sizes are given without the extra bytes in FieldSize: an ftString of 21 is defined as
  // 20, an ftWideString of 42 as 40. Types other than these and ftBytes get size 0.
  FieldDefs().Clear();
  if (dm_ == nullptr) return;
  for (const FieldHeaderType& f : dm_->Fields()) {
    int size = 0;
    if (f.FieldType == ftString) size = f.FieldSize - 1;
    if (f.FieldType == ftWideString) size = f.FieldSize - 2;
    if (f.FieldType == ftBytes) size = f.FieldSize;
    FieldDefs().Add(f.FieldName, f.FieldType, size, f.Required);
  }
  // The record id field is added after the stored fields, so their definitions keep the same
  // positions as in dm_->Fields().
  if (dm_->Header().RecordIdKind == kRecordIdAutoInc)
    FieldDefs().Add(dm_->Header().RecordIdFieldName, ftAutoInc, 0, false);
}

bool TSoloDataset::IsTableEncrypted() {
  if (Active() && dm_ != nullptr) return dm_->IsTableEncrypted();
  // A closed dataset attaches for the length of the question under flag 3, apart from the cursor's
  // flag 0, so clearing it cannot end an attachment held for another reason.
  SetDatabaseFlag(3, true);
  bool result = false;
  try {
    TSoloDataManager* dm = slGetDataManager(table_name_, database_manager_);
    try {
      result = dm->IsTableEncrypted();
    } catch (...) {
      if (dm->DatasetCount() == 0) delete dm;
      throw;
    }
    // Done before flag 3 is cleared, because the manager was obtained through database_manager_,
    // which may be closed then.
    if (dm->DatasetCount() == 0) delete dm;
  } catch (...) {
    SetDatabaseFlag(3, false);
    throw;
  }
  SetDatabaseFlag(3, false);
  return result;
}

// --- record buffer ---

int32_t TSoloDataset::RecordSize() const { return dm_->RecordSize(); }

// The id is the 4 bytes right after the DataSize bytes of field data. memcpy is used because that
// offset need not be aligned for an int32_t.
int32_t TSoloDataset::RecordIdOf(const uint8_t* rec) const {
  int32_t id;
  std::memcpy(&id, rec + dm_->Layout().DataSize, 4);
  return id;
}

void TSoloDataset::SetRecordId(uint8_t* rec, int32_t id) const {
  std::memcpy(rec + dm_->Layout().DataSize, &id, 4);
}

// A set bit means null. Field 10 is bit 2 of the byte at NullOffset + 1.
bool TSoloDataset::NullBit(const uint8_t* rec, int32_t field) const {
  return (rec[dm_->Layout().NullOffset + field / 8] >> (field % 8)) & 1;
}

void TSoloDataset::SetNullBit(uint8_t* rec, int32_t field, bool null) const {
  uint8_t& b = rec[dm_->Layout().NullOffset + field / 8];
  const uint8_t mask = static_cast<uint8_t>(1u << (field % 8));
  b = null ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// Size of the whole in-memory buffer with the calculated fields at its end, unlike RecordSize(),
// which comes from the data manager.
int TSoloDataset::GetRecordSize() {
  if (!table_opened_ || dm_ == nullptr)
    throw base::Exception("Error in TSoloDataSet.GetRecordSize - table is not opened.");
  return dm_->Layout().RecordBufferSize() + CalcFieldsSize();
}

int TSoloDataset::RecordCount() {
  TDatasetLock l(*this);
  if (!table_opened_)
    throw base::Exception("Error in TSoloDataSet.GetRecordCount - no table was opened.");
  // Brings the visible list up to date first, so the answer counts the records in view.
  CheckVisibleList();
  return visible_count_;
}

void TSoloDataset::InternalInitRecord(uint8_t* buffer) {
  if (dm_ == nullptr) return;
  std::memset(buffer, 0, static_cast<size_t>(RecordSize()));
  for (int32_t f = 0; f < dm_->Header().FieldCount; ++f) SetNullBit(buffer, f, true);
  // With a LastRecordId of 41 the new record gets 42, written both into the record and just past
  // RecordSize(). The header is not changed here, so the id is provisional.
  const int32_t id = LastRecordId() + 1;
  SetRecordId(buffer, id);
  std::memcpy(buffer + RecordSize(), &id, 4);
}

void TSoloDataset::ClearCalcFields(uint8_t* buffer) {
  if (CalcFieldsSize() > 0 && dm_ != nullptr)
    std::memset(buffer + dm_->Layout().RecordBufferSize(), 0, static_cast<size_t>(CalcFieldsSize()));
}

// Callers must expect null: it is the answer for an empty dataset in browse state and for states
// not listed.
uint8_t* TSoloDataset::GetActiveRecBuf() {
  switch (State()) {
    case data::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case data::dsEdit:
    case data::dsInsert: return ActiveBuffer();
    case data::dsCalcFields:
    case data::dsFilter: return CalcBuffer();
    default: return nullptr;
  }
}

// Must be called from within a catch block, since the bare throw ends the program when no
// exception is being handled. Exceptions not derived from std::exception are dropped without
// reaching the handler.
void TSoloDataset::InternalHandleException() {
  if (!OnHandleException) return;
  try {
    throw;
  } catch (const std::exception& e) {
    OnHandleException(e);
  } catch (...) {
  }
}

int32_t TSoloDataset::LastRecordId() const {
  return dm_ != nullptr ? dm_->Header().LastRecordId : 0;
}

// The value is the id the next record is to get: 100 is stored as 99, and InternalInitRecord then
// answers 100.
void TSoloDataset::SetLastRecordId(int32_t value) {
  TDatasetLock l(*this);
  if (dm_ == nullptr) return;
  dm_->Header().LastRecordId = value - 1;
  ++dm_->Header().ChangeCounter;
}

int32_t TSoloDataset::GetCurrentRecordId() {
  TDatasetLock l(*this);
  CheckVisibleList();
  // cursor_pos_ is a place in the visible list, which maps it to a record number in the data
  // manager. Outside the list the answer is -1.
  if (cursor_pos_ < 0 || cursor_pos_ >= visible_count_) return -1;
  return RecordIdOf(dm_->Records().GetRecordPtr(visible_records_[cursor_pos_]));
}

void TSoloDataset::DoProgress(double percent_done) {
  if (OnProgress) OnProgress(this, percent_done, 3);
}

void TSoloDataset::DoBuildIndexesProgress(bool start, bool finish, double percent_done) {
  if (OnBuildIndexesProgress) OnBuildIndexesProgress(this, percent_done, start, finish);
}

}  // namespace engine
