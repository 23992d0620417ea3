/*
 * Runs a dataset as a state machine over one record buffer, calling the derived engine's hooks for
 * storage and telling the attached sources what changed. A move first settles any pending edit
 * through CheckBrowseMode, then positions the engine cursor, lets Fetch replace buffer_ and
 * reports the result with DataEvent. Edit and StartInsert keep the old record in saved_buffer_,
 * which Cancel and DoClose put back, while Post writes the new one and returns to browsing.
 * has_record_, bof_ and eof_ are settled before the scroll and change events go out, since
 * handlers may read them.
 */
#include "platform/data/dataset.h"

#include <algorithm>
#include <cstring>

#include "platform/base/stream.h"
#include "platform/base/strings.h"

namespace data {

TDataSet::TDataSet() = default;

// Derived datasets close themselves in their own destructors: the hooks are
// gone by the time this one runs. The sources still on it are left without
// a dataset.
TDataSet::~TDataSet() {
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->DataSetGone();
}

void TDataSet::DetachSource(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // Bounded: a loop that does not pass through this dataset ends the walk.
  std::vector<const TDataSet*> seen;
  // Example: a detail follows a source on master M. Asked about a source on that detail, M visits
  // the detail first, then reaches itself through the detail's own source and returns true.
  while (source != nullptr && source->DataSet() != nullptr) {
    const TDataSet* dataset = source->DataSet();
    if (dataset == this) return true;
    if (std::find(seen.begin(), seen.end(), dataset) != seen.end()) return false;
    seen.push_back(dataset);
    source = dataset->GetDataSource();
  }
  return false;
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  // Stored before the event goes out, because the sources answer deUpdateState by reading Active()
  // again.
  state_ = state;
  DataEvent(deUpdateState);
}

// Sends no event, unlike SetState, so links do not react to a state that lasts only for one hook.
// The caller hands the returned value to RestoreState, on the exception path too.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState saved = state_;
  state_ = state;
  return saved;
}

void TDataSet::RestoreState(TDataSetState saved) { state_ = saved; }

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  // The dataset's own listener hears each event before the sources do.
  if (OnDataEvent) OnDataEvent(event, field);
  // A source may go while its links handle the event.
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources)
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) source->DataEvent(event, field);
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TDataSet::SetActive(bool value) {
  if (value == Active()) return;
  if (value) {
    if (BeforeOpen) BeforeOpen(*this);
    // An exception from here skips AfterOpen, and DoOpen has already put the dataset back to
    // closed.
    DoOpen();
    if (AfterOpen) AfterOpen(*this);
  } else {
    if (BeforeClose) BeforeClose(*this);
    DoClose();
    if (AfterClose) AfterClose(*this);
  }
}

void TDataSet::DoOpen() {
  try {
    OpenCursor();
    // The record size is asked for only once the cursor is open. Fetch later takes its size from
    // this buffer.
    buffer_.assign(static_cast<size_t>(GetRecordSize()), 0);
  } catch (...) {
    // Undo whatever part of the open succeeded before the exception leaves.
    try {
      CloseCursor();
    } catch (...) {
    }
    buffer_.clear();
    state_ = dsInactive;
    throw;
  }
  has_record_ = false;
  bof_ = eof_ = true;
  // Browsing has to start before First, which refuses a closed dataset. Links that become active
  // here see no current record until First has fetched one.
  SetState(dsBrowse);
  First();
}

void TDataSet::DoClose() {
  // Closing throws a pending edit or insert away; it does not post it.
  if (state_ == dsEdit || state_ == dsInsert) {
    InternalCancel();
    buffer_ = saved_buffer_;
  }
  // Links go inactive while the cursor is still open and the buffer still allocated, so their
  // handlers run before either is torn down.
  SetState(dsInactive);
  has_record_ = false;
  bof_ = eof_ = true;
  CloseCursor();
  buffer_.clear();
  saved_buffer_.clear();
}

void TDataSet::OpenCursor() { InternalOpen(); }
void TDataSet::CloseCursor() { InternalClose(); }

uint8_t* TDataSet::AllocRecordBuffer() {
  auto* buffer = new uint8_t[static_cast<size_t>(GetRecordSize())];
  std::memset(buffer, 0, static_cast<size_t>(GetRecordSize()));
  return buffer;
}

void TDataSet::FreeRecordBuffer(uint8_t*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}

// --- navigation ---

bool TDataSet::Fetch(TGetMode mode, bool do_check) {
  // Reading into a separate buffer keeps the current record intact when there is no further one.
  // Success replaces the storage, so a pointer taken earlier from ActiveBuffer is no longer valid.
  std::vector<uint8_t> fetched(buffer_.size(), 0);
  if (GetRecord(fetched.data(), mode, do_check) != grOK) return false;
  buffer_ = std::move(fetched);
  has_record_ = true;
  CalculateFields(buffer_.data());
  return true;
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  InternalFirst();
  // Makes CursorFollowsBuffer false during the fetch, so the engine reads from the position
  // InternalFirst set rather than from the old record.
  cursor_changed_ = true;
  has_record_ = Fetch(gmNext);
  cursor_changed_ = false;
  bof_ = true;
  // With at least one record only bof_ is set; an empty dataset gets both flags.
  eof_ = !has_record_;
  DataEvent(deDataSetChange);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  InternalLast();
  cursor_changed_ = true;
  has_record_ = Fetch(gmPrior);
  cursor_changed_ = false;
  eof_ = true;
  bof_ = !has_record_;
  DataEvent(deDataSetChange);
  if (AfterScroll) AfterScroll(*this);
}

bool TDataSet::FindRecord(bool restart, bool go_forward) {
  CheckActive();
  if (restart && go_forward) First();
  else if (restart) Last();
  else if (go_forward) Next();
  else Prior();
  // The end flags give the answer: stepping forward from the last record sets eof_, so the result
  // is false although that record stays current.
  return go_forward ? !Eof() : !Bof();
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  if (eof_) return;
  if (!has_record_) {
    eof_ = true;
    return;
  }
  // The engine cursor may have moved since the last fetch, so it is put back on the shown record
  // before stepping.
  InternalSetToRecord(buffer_.data());
  if (Fetch(gmNext)) {
    bof_ = eof_ = false;
    DataEvent(deDataSetScroll);
    if (AfterScroll) AfterScroll(*this);
  } else {
    // The last record stays in the buffer and no event is sent. With three records, two calls
    // after First reach the third with eof_ still false, and a third call only sets eof_.
    eof_ = true;
  }
}

void TDataSet::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (bof_) return;
  if (!has_record_) {
    bof_ = true;
    return;
  }
  InternalSetToRecord(buffer_.data());
  if (Fetch(gmPrior)) {
    bof_ = eof_ = false;
    DataEvent(deDataSetScroll);
    if (AfterScroll) AfterScroll(*this);
  } else {
    bof_ = true;
  }
}

int TDataSet::MoveBy(int distance) {
  int moved = 0;
  while (distance > 0 && !Eof()) {
    Next();
    // A step that merely runs into the end is not counted: from record 1 of 3, MoveBy(5) moves
    // twice, hits the end and returns 2. Backward moves count below zero.
    if (!eof_) ++moved;
    --distance;
  }
  while (distance < 0 && !Bof()) {
    Prior();
    if (!bof_) --moved;
    ++distance;
  }
  return moved;
}

TBookmark TDataSet::GetBookmark() {
  // An empty bookmark stands for no position, and GotoBookmark ignores it, so the pair can be used
  // on an empty dataset.
  if (!Active() || !has_record_ || bookmark_size_ <= 0) return {};
  TBookmark bookmark(static_cast<size_t>(bookmark_size_));
  GetBookmarkData(buffer_.data(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  CheckBrowseMode();
  if (bookmark.empty()) return;
  InternalGotoBookmark(bookmark.data());
  // Exact, because the buffer still holds the old record and must not pull the cursor back from
  // the bookmark.
  Resync(true);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Resync(bool exact) {
  CheckActive();
  // The fetches below stop at the first success: the record itself, then the next, then the prior,
  // so losing the last record falls back to the one before it.
  cursor_changed_ = exact;
  try {
    // Only an exact resync insists on the record the cursor names.
    has_record_ = Fetch(gmCurrent, exact) || Fetch(gmNext, false) || Fetch(gmPrior, false);
  } catch (...) {
    cursor_changed_ = false;
    throw;
  }
  cursor_changed_ = false;
  // A found record clears both flags even if it is the first or last; Next or Prior sets the flag
  // once it finds no neighbour.
  bof_ = eof_ = !has_record_;
  DataEvent(deDataSetChange);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // Keeps the user's place: Resync then starts from the shown record, not from wherever the engine
  // cursor was left.
  if (has_record_) InternalSetToRecord(buffer_.data());
  InternalRefresh();
  Resync();
}

// --- editing ---

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (state_ == dsEdit || state_ == dsInsert) {
    // Links write their unsaved input into the record before it is posted. If the post is refused,
    // the exception leaves through here and the caller's move or insert does not happen.
    DataEvent(deUpdateRecord);
    Post();
  }
}

void TDataSet::StartInsert(bool append) {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeInsert) BeforeInsert(*this);
  // An insert takes its place from the shown record; an append needs none.
  if (has_record_ && !append) InternalSetToRecord(buffer_.data());
  // Must precede the zero fill, since Cancel restores from this copy. has_record_ itself is left
  // alone, so it is saved for Cancel as well.
  saved_buffer_ = buffer_;
  saved_has_record_ = has_record_;
  std::fill(buffer_.begin(), buffer_.end(), 0);
  InternalInitRecord(buffer_.data());
  ClearCalcFields(buffer_.data());
  SetBookmarkFlag(buffer_.data(), append ? bfEOF : bfInserted);
  InternalInsert();
  SetState(dsInsert);
  // Cleared before OnNewRecord runs, so fields that handler marks as modified stay marked.
  for (auto& field : fields_) field->SetModified(false);
  DoOnNewRecord();
  DataEvent(deRecordChange);
  if (AfterInsert) AfterInsert(*this);
}

void TDataSet::Append() { StartInsert(true); }

void TDataSet::AddRecord(const std::vector<base::Variant>& values, bool append) {
  StartInsert(append);
  try {
    // Stops at the shorter of the two lists: surplus values are ignored and surplus fields keep
    // what StartInsert gave them.
    for (size_t i = 0; i < values.size() && i < fields_.size(); ++i)
      if (!values[i].IsEmpty()) fields_[i]->SetValue(values[i]);
    if (BeforePost) BeforePost(*this);
    InternalAddRecord(buffer_.data(), append);
  } catch (...) {
    // A refused record is dropped here, whereas a failing Post leaves the insert open for
    // correction.
    Cancel();
    throw;
  }
  // Outside the try block, so an error while reading back does not cancel a record that has
  // already been written.
  SetState(dsBrowse);
  Resync();
  if (AfterPost) AfterPost(*this);
}
void TDataSet::Insert() { StartInsert(false); }

void TDataSet::Edit() {
  CheckActive();
  // Returning early also protects saved_buffer_: a second Edit would overwrite the original record
  // with half-edited values.
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (!has_record_) return Append();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (BeforeEdit) BeforeEdit(*this);
  // Runs before the state changes, so an engine that refuses the edit leaves the dataset browsing.
  InternalEdit();
  saved_buffer_ = buffer_;
  SetState(dsEdit);
  for (auto& field : fields_) field->SetModified(false);
  DataEvent(deRecordChange);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Sent before BeforePost, so that handler sees the values the links have just written.
  DataEvent(deUpdateRecord);
  if (BeforePost) BeforePost(*this);
  // A failing post leaves the state and the edited values as they are.
  InternalPost();
  SetState(dsBrowse);
  Resync();
  if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  if (BeforeCancel) BeforeCancel(*this);
  const bool inserting = state_ == dsInsert;
  InternalCancel();
  buffer_ = saved_buffer_;
  // Needed only after an insert, because Edit does not start without a current record.
  if (inserting) has_record_ = saved_has_record_;
  SetState(dsBrowse);
  // Cancelling an insert into an empty dataset has no record to return to, so nothing is fetched.
  if (has_record_) {
    InternalSetToRecord(buffer_.data());
    Resync();
  }
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  // On a closed or empty table the engine's InternalDelete says what is wrong.
  if (state_ == dsInsert) return Cancel();
  // The edit is dropped first, so the buffer used to position the cursor below holds the record as
  // it was before Edit.
  if (state_ == dsEdit) Cancel();
  if (BeforeDelete) BeforeDelete(*this);
  if (has_record_) InternalSetToRecord(buffer_.data());
  InternalDelete();
  if (Active()) {
    SetState(dsBrowse);
    // The deleted record can no longer be fetched, so this settles on a neighbour, or on no record
    // if none is left.
    Resync();
  }
  if (AfterDelete) AfterDelete(*this);
}

// --- fields ---

TField* TDataSet::FindField(const std::string& name) const {
  for (const auto& field : fields_)
    if (base::SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (!field) throw EDatabaseError("Field '" + name + "' not found");
  return *field;
}

TField& TDataSet::AddField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
  CheckInactive();
  // From now on DestroyFields keeps the field objects. They are held by pointer, so the returned
  // reference stays valid as more fields are added.
  default_fields_ = false;
  fields_.push_back(std::make_unique<TField>(this, name, type, size, kind));
  return *fields_.back();
}

void TDataSet::CreateFields() {
  fields_.clear();
  for (const TFieldDef& def : field_defs_) {
    fields_.push_back(std::make_unique<TField>(this, def.Name, def.DataType, def.Size));
    fields_.back()->SetRequired(def.Required);
  }
}

void TDataSet::BindFields(bool binding) {
  calc_fields_size_ = 0;
  for (auto& field : fields_) {
    if (field->Calculated()) {
      // Calculated fields are laid end to end, each taking one byte more than its data: sizes 4
      // and 8 give offsets 0 and 5 and a total of 14.
      field->SetOffset(calc_fields_size_);
      calc_fields_size_ += 1 + field->DataSize();
      continue;
    }
    if (!binding) {
      field->SetFieldNo(0);
      continue;
    }
    const TFieldDef* def = field_defs_.Find(field->FieldName());
    if (!def) throw EDatabaseError("Field '" + field->FieldName() + "' not found");
    field->SetFieldNo(def->FieldNo);
    // A definition can only add the requirement; a field declared as required stays so when its
    // definition is not.
    if (def->Required) field->SetRequired(true);
  }
}

void TDataSet::DestroyFields() {
  if (default_fields_) fields_.clear();
}

void TDataSet::CalculateFields(uint8_t* buffer) {
  if (!OnCalcFields || calc_fields_size_ == 0) return;
  const TDataSetState saved = SetTempState(dsCalcFields);
  // The previous buffer is kept and put back on both exits, so a calculation started inside
  // another hook does not lose that hook's buffer.
  uint8_t* saved_buffer = calc_buffer_;
  calc_buffer_ = buffer;
  try {
    // Clears the old results first, so a field the handler does not set shows nothing left over
    // from an earlier calculation.
    ClearCalcFields(buffer);
    OnCalcFields(*this);
  } catch (...) {
    calc_buffer_ = saved_buffer;
    RestoreState(saved);
    throw;
  }
  calc_buffer_ = saved_buffer;
  RestoreState(saved);
}

void TDataSet::DataConvert(const TField& field, const void* source, void* dest, bool to_native) {
  const size_t data_size = static_cast<size_t>(std::max(0, field.DataSize()));
  if (field.DataType() != ftWideString) {
    std::memcpy(dest, source, data_size);
    return;
  }
  if (!to_native) {
    const auto* native = static_cast<const uint8_t*>(source);
    std::u16string& text = *static_cast<std::u16string*>(dest);
    text.clear();
    // Reads whole two-byte units, low byte first, and ignores an odd byte at the end.
    for (size_t i = 0; i + 1 < data_size; i += 2) {
      const auto c = static_cast<char16_t>(native[i] | (native[i + 1] << 8));
      if (c == 0) break;
      text += c;
    }
    return;
  }
  const std::u16string& text = *static_cast<const std::u16string*>(source);
  // Size counts bytes, two per unit. With Size 6 three units fit; for two letters followed by a
  // surrogate pair the third would be half the pair, so only two are kept.
  size_t units = std::min(text.size(), static_cast<size_t>(std::max(0, field.Size())) / 2);
  // A high surrogate whose low half was cut off would read back as U+FFFD.
  if (units > 0 && units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00) --units;
  auto* native = static_cast<uint8_t*>(dest);
  // Zeroing the whole field first clears everything after the text, so no earlier, longer value
  // shows through.
  std::memset(native, 0, data_size);
  for (size_t i = 0; i < units; ++i) {
    native[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    native[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
}

std::string TDataSet::BlobBytes(TField* field) {
  auto stream = CreateBlobStream(field, bmRead);
  // Read straight into the bytes: values are whole pictures.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(0, stream->Size() - stream->Position())), '\0');
  // Read may deliver less than was asked for, so the string is trimmed to the bytes that really
  // arrived.
  bytes.resize(static_cast<size_t>(stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
  return bytes;
}

}  // namespace data
