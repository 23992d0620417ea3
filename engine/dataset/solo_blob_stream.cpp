// BLOB streams of the dataset: the per-field memory streams of the current
// record (TBlobStreamSet), filled from the table's BLOB store on first read
// and written back when the record is posted.
#include "engine/dataset/solo_blob_stream.h"

#include <functional>
#include <memory>
#include <vector>

#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"
#include "platform/base/exception.h"
#include "platform/data/field.h"

namespace engine {

TSoloBlobStream::TSoloBlobStream(TSoloDataset& dataset, data::TField* field,
                                 data::TBlobStreamMode mode)
    : dataset_(dataset), field_(field), mode_(mode) {
  // Checked before anything else, so a refused writing mode never reaches the dataset's stream.
  // Without a current record the constructor returns with stream_ null; reads and writes then give
  // 0 and nothing is settled on release.
  if (mode != data::bmRead && dataset.ReadOnly())
    throw base::Exception("Error in TSoloBlobStream.Create - Dataset is read only!");
  if (dataset.GetActiveRecBuf() == nullptr) return;
  // The dataset's own field of that name is preferred to the caller's object, since the slot and
  // the change notice go by the field. The caller's field serves when the name isn't found.
  data::TField* own = dataset.FindField(field->FieldName());
  field_ = own != nullptr ? own : field;
  stream_ = dataset.InternalCreateBLOBStream(field_, mode);
  if (stream_ != nullptr && mode == data::bmWrite) Truncate();
  modified_ = false;
}

TSoloBlobStream::~TSoloBlobStream() {
  if (stream_ == nullptr) return;
  try {
    if (modified_) {
      // The field is marked and the change announced before CloseBlob sets the null flag from the
      // stream's final size.
      field_->SetModified(true);
      dataset_.NotifyFieldChange(field_);
    }
    dataset_.CloseBlob(field_);
  } catch (...) {
    // A destructor never raises; the post reports what is wrong.
  }
}

int64_t TSoloBlobStream::Read(void* buffer, int64_t count) {
  return stream_ != nullptr ? stream_->Read(buffer, count) : 0;
}

int64_t TSoloBlobStream::Write(const void* buffer, int64_t count) {
  if (mode_ == data::bmRead)
    throw base::Exception("Error in TSoloBlobStream.Write - blob stream is read only!");
  if (stream_ == nullptr) return 0;
  // Set before the write, so a write that raises midway is still announced as a change.
  modified_ = true;
  return stream_->Write(buffer, count);
}

int64_t TSoloBlobStream::Seek(int64_t offset, base::TSeekOrigin origin) {
  return stream_ != nullptr ? stream_->Seek(offset, origin) : 0;
}

int64_t TSoloBlobStream::Size() { return stream_ != nullptr ? stream_->Size() : 0; }

void TSoloBlobStream::SetSize(int64_t new_size) {
  if (mode_ == data::bmRead)
    throw base::Exception("Error in TSoloBlobStream.Write - blob stream is read only!");
  if (stream_ == nullptr) return;
  stream_->SetSize(new_size);
  modified_ = true;
}

void TSoloBlobStream::Truncate() {
  if (stream_ == nullptr) return;
  // Cuts at the current position. The dataset hands its stream out at position 0, so the call from
  // the constructor empties it.
  stream_->SetSize(stream_->Position());
  modified_ = true;
}

// --- the dataset's side ---

std::unique_ptr<base::TStream> TSoloDataset::CreateBlobStream(data::TField* field,
                                                              data::TBlobStreamMode mode) {
  if (mode != data::bmRead && ReadOnly())
    throw base::Exception("Error in TSoloDataset.CreateBlobStream - Dataset is read only!");
  return std::make_unique<TSoloBlobStream>(*this, field, mode);
}

base::TMemoryStream* TSoloDataset::InternalCreateBLOBStream(data::TField* field,
                                                            data::TBlobStreamMode mode) {
  TDatasetLock l(*this);
  uint8_t* rec = GetActiveRecBuf();
  if (rec == nullptr) return nullptr;
  if (!table_opened_)
    throw base::Exception("Error in TSoloDataSet.InternalCreateBLOBStream - table is not opened.");
  // A record being inserted has no place in the visible list yet. For any other state the record
  // is found again by its id, and if its place differs from cursor_pos_, the streams held so far
  // are dropped as belonging to another place.
  if (State() != data::dsInsert) {
    const int32_t p = LocateRecordById(RecordIdOf(rec), false);
    if (p != cursor_pos_) {
      cursor_pos_ = p;
      FreeBlobStreams();
    }
  }
  // Field numbers start at 1 and slots at 0, so field 3 uses slot 2.
  const int32_t f = field->FieldNo() - 1;
  if (!blob_streams_.HasSlot(f))
    throw base::Exception("Error in TSoloDataSet.InternalCreateBLOBStream - field " +
                          field->FieldName() + " is not a BLOB field.");
  const bool editing = State() == data::dsEdit || State() == data::dsInsert;
  base::TMemoryStream* stream = blob_streams_.Stream(f);
  // During an edit an existing stream is kept, as it may hold bytes not yet posted, and only
  // bmWrite empties it. While browsing it is renewed and, unless it is to be overwritten, loaded
  // from the table again.
  if (stream != nullptr) {
    if (!editing) stream = &blob_streams_.Renew(f);
    if (mode == data::bmWrite)
      stream->SetSize(0);
    else if (!editing)
      LoadBlobStream(f);
  } else {
    stream = &blob_streams_.Ensure(f);
    // A fresh stream is loaded for reading and for read-write. With bmWrite the old value would be
    // thrown away, so it isn't read.
    if (mode != data::bmWrite) LoadBlobStream(f);
  }
  blob_streams_.SetMode(f, mode);
  stream->SetPosition(0);
  return stream;
}

// While browsing, every read loads the value anew: it is decoded straight
// into the caller's bytes, and the slot's stream, which would now be the
// older copy, is dropped.
bool TSoloDataset::ReadStoredBlob(data::TField* field,
                                  const std::function<bool(int32_t f, int32_t phys)>& read) {
  TDatasetLock l(*this);
  uint8_t* rec = GetActiveRecBuf();
  const int32_t f = field->FieldNo() - 1;
  // A false result sends the caller to the base class's way of reading. That covers edits and
  // inserts, whose unposted bytes are in the slot's stream and not in the table, and field objects
  // that aren't the dataset's own.
  if (rec == nullptr || !table_opened_ || State() != data::dsBrowse || !blob_streams_.HasSlot(f) ||
      FindField(field->FieldName()) != field)
    return false;
  const int32_t p = LocateRecordById(RecordIdOf(rec), false);
  if (p != cursor_pos_) {
    cursor_pos_ = p;
    FreeBlobStreams();
  }
  CheckVisibleList();
  // The place is checked after CheckVisibleList, which may change the list, so the index below
  // stays within it.
  if (cursor_pos_ < 0 || cursor_pos_ >= VisibleCount()) return false;
  blob_streams_.Release(f);
  // The reader returns true for an empty value, and that result becomes the null flag in the
  // current record's buffer.
  SetNullBit(rec, f, read(f, visible_records_[cursor_pos_]));
  return true;
}

std::string TSoloDataset::BlobBytes(data::TField* field) {
  std::string bytes;
  if (ReadStoredBlob(field, [&](int32_t f, int32_t phys) {
        bytes = dm_->ReadBLOBBytes(f, phys);
        return bytes.empty();
      }))
    return bytes;
  return TDataSet::BlobBytes(field);
}

TPackedBlob TSoloDataset::PackedBlobBytes(data::TField* field) {
  TPackedBlob packed;
  if (ReadStoredBlob(field, [&](int32_t f, int32_t phys) {
        packed = dm_->ReadBLOBPacked(f, phys);
        // The value's length decides for a packed value, since its stored bytes needn't be empty
        // when the value is. A plain value is judged by the stored bytes themselves.
        return packed.Packed ? packed.ValueSize == 0 : packed.Stored.empty();
      }))
    return packed;
  // Any other state: the value as BlobBytes reads it, plain and checked.
  const std::string bytes = TDataSet::BlobBytes(field);
  packed.Stored.assign(bytes.begin(), bytes.end());
  packed.ValueSize = static_cast<int32_t>(bytes.size());
  return packed;
}

void TSoloDataset::LoadBlobStream(int32_t field_no) {
  CheckVisibleList();
  // With no stored record behind the cursor the stream is left as it is, so a new record's BLOB
  // starts out empty.
  if (State() == data::dsInsert || cursor_pos_ < 0 || cursor_pos_ >= VisibleCount()) return;
  dm_->ReadBLOBValue(blob_streams_.Stream(field_no), field_no, visible_records_[cursor_pos_]);
}

void TSoloDataset::CloseBlob(data::TField* field) {
  const int32_t f = field->FieldNo() - 1;
  uint8_t* rec = GetActiveRecBuf();
  if (rec == nullptr || !blob_streams_.HasSlot(f)) return;
  // The stream stays in its slot with its bytes. Only the record's null flag is settled here, and
  // a slot without a stream leaves the flag alone.
  if (base::TMemoryStream* s = blob_streams_.Stream(f)) SetNullBit(rec, f, s->Size() == 0);
}

void TSoloDataset::WriteBlobStreams(int32_t phys_rec_no, uint8_t* rec) {
  for (int32_t f = 0; f < static_cast<int32_t>(blob_streams_.SlotCount()); ++f) {
    base::TMemoryStream* s = blob_streams_.Stream(f);
    // A slot without a stream was not opened for this record, so its stored value and null flag
    // stay untouched. The others are written, even when they were only read.
    if (s == nullptr) continue;
    dm_->WriteBLOBValue(s, f, phys_rec_no);
    SetNullBit(rec, f, s->Size() == 0);
  }
}

void TSoloDataset::FreeBlobStreams() {
  // Pointers that open views hold into these streams must not be used after this.
  blob_streams_.ReleaseAll();
}

}  // namespace engine
