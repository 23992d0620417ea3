// A small in-memory dataset over the base class: each record holds the
// native bytes of its fields with a null byte in front, then its id.
#pragma once

#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/data/dataset.h"

namespace data::testing {

// The cursor is an index into rows with two resting places outside it: -1 before the first record
// and rows.size() after the last. Bookmarks and edits find a record by its stored id instead,
// because indexes shift when a row is deleted.
class FakeDataset : public TDataSet {
 public:
  struct Column {
    std::string name;
    TFieldType type;
    int size;
  };
  explicit FakeDataset(std::vector<Column> columns) : columns_(std::move(columns)) {
    SetBookmarkSize(4);
  }
  // Closing has to happen here: once the base destructor runs, virtual calls no longer reach this
  // class's InternalClose.
  ~FakeDataset() override { Close(); }

  bool fail_open = false;
  int closes = 0;
  std::vector<std::vector<uint8_t>> rows;  // physical records
  std::map<int, std::string> blobs;        // "id:field" -> value, keyed by id * 100 + field

  bool GetFieldData(const TField* field, void* buffer) override {
    // While calculated fields are worked out, the record in question is in the calculation buffer,
    // not the active one.
    uint8_t* rec = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (!rec || !HasCurrentRecordOrEditing()) return false;
    const size_t at = OffsetOf(field->FieldNo());
    // A zero marker means null, and the caller's buffer is left untouched. With a null buffer the
    // method only tells whether the field has a value.
    if (rec[at] == 0) return false;
    if (buffer && field->DataSize() > 0) std::memcpy(buffer, rec + at + 1, static_cast<size_t>(field->DataSize()));
    return true;
  }
  void SetFieldData(TField* field, const void* buffer) override {
    if (State() != dsEdit && State() != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
    uint8_t* rec = ActiveBuffer();
    const size_t at = OffsetOf(field->FieldNo());
    // An empty string is stored as null, so reading it back returns false. Clearing a field resets
    // only the marker; the old value bytes stay behind it.
    const bool empty_text = buffer && field->DataType() == ftString && *static_cast<const char*>(buffer) == 0;
    rec[at] = buffer && !empty_text ? 1 : 0;
    if (rec[at] && field->DataSize() > 0) std::memcpy(rec + at + 1, buffer, static_cast<size_t>(field->DataSize()));
  }
  std::unique_ptr<base::TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;

  int RecordCount() override { return static_cast<int>(rows.size()); }

 protected:
  void InternalOpen() override {
    InternalInitFieldDefs();
    // Fails after the field definitions are filled but before fields are created or open_ is set,
    // so IsCursorOpen still answers false.
    if (fail_open) throw base::Exception("open failed");
    if (DefaultFields()) CreateFields();
    BindFields(true);
    open_ = true;
  }
  void InternalClose() override {
    ++closes;
    BindFields(false);
    DestroyFields();
    open_ = false;
  }
  bool IsCursorOpen() override { return open_; }
  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    for (const auto& c : columns_) FieldDefs().Add(c.name, c.type, c.size);
  }
  int GetRecordSize() override { return static_cast<int>(OffsetOf(static_cast<int>(columns_.size()) + 1) + 4 + 1); }
  // Moves first and checks afterwards, pinning the cursor just outside the rows. With 3 rows,
  // gmNext from index 2 stops at 3 and returns grEOF however often it is repeated, and a following
  // gmPrior reads index 2 again.
  TGetResult GetRecord(uint8_t* buffer, TGetMode mode, bool) override {
    if (mode == gmNext) ++cursor_;
    if (mode == gmPrior) --cursor_;
    if (cursor_ < 0) {
      cursor_ = -1;
      return grBOF;
    }
    if (cursor_ >= static_cast<int>(rows.size())) {
      cursor_ = static_cast<int>(rows.size());
      return grEOF;
    }
    std::memcpy(buffer, rows[static_cast<size_t>(cursor_)].data(), rows[static_cast<size_t>(cursor_)].size());
    return grOK;
  }
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows.size()); }
  // The id is taken when the record is initialised, so a record that is never posted still uses
  // one up.
  void InternalInitRecord(uint8_t* buffer) override { WriteId(buffer, next_id_++); }
  void InternalPost() override {
    // A new record goes to the end of rows wherever the cursor was, and the cursor follows it. An
    // edited record is looked up by the id in its buffer.
    if (State() == dsInsert) {
      rows.push_back(std::vector<uint8_t>(ActiveBuffer(), ActiveBuffer() + GetRecordSize()));
      cursor_ = static_cast<int>(rows.size()) - 1;
    } else {
      rows[static_cast<size_t>(FindId(IdOf(ActiveBuffer())))].assign(ActiveBuffer(), ActiveBuffer() + GetRecordSize());
    }
  }
  void InternalDelete() override {
    if (rows.empty()) throw base::Exception("no records in table.");
    // The cursor keeps its index, which now belongs to the record that followed the deleted one.
    rows.erase(rows.begin() + cursor_);
  }
  void InternalSetToRecord(uint8_t* buffer) override { cursor_ = FindId(IdOf(buffer)); }
  void InternalGotoBookmark(const uint8_t* bookmark) override {
    int32_t id;
    std::memcpy(&id, bookmark, 4);
    cursor_ = FindId(id);
  }
  void GetBookmarkData(uint8_t* buffer, uint8_t* data) override {
    const int32_t id = IdOf(buffer);
    std::memcpy(data, &id, 4);
  }
  void SetBookmarkData(uint8_t*, const uint8_t*) override {}
  TBookmarkFlag GetBookmarkFlag(uint8_t*) override { return bfCurrent; }
  void SetBookmarkFlag(uint8_t*, TBookmarkFlag) override {}

 private:
  bool HasCurrentRecordOrEditing() { return HasCurrentRecord() || State() == dsInsert || State() == dsCalcFields; }
  // Field numbers start at 1, and each earlier field takes its DataSize plus the marker byte. With
  // two columns of DataSize 4, the fields start at 0 and 5; asking for field 3 gives 10, where the
  // id is, and GetRecordSize returns 15.
  size_t OffsetOf(int field_no) const {
    size_t at = 0;
    for (int i = 1; i < field_no; ++i) {
      TField probe(nullptr, "", columns_[static_cast<size_t>(i - 1)].type, columns_[static_cast<size_t>(i - 1)].size);
      at += 1 + static_cast<size_t>(probe.DataSize());
    }
    return at;
  }
  size_t IdOffset() const { return OffsetOf(static_cast<int>(columns_.size()) + 1); }
  int32_t IdOf(const uint8_t* buffer) const {
    int32_t id;
    // The id can fall on an unaligned address, hence the byte copy.
    std::memcpy(&id, buffer + IdOffset(), 4);
    return id;
  }
  void WriteId(uint8_t* buffer, int32_t id) const { std::memcpy(buffer + IdOffset(), &id, 4); }
  // Returns the first match, or -1, which as a cursor value means before the first record.
  int FindId(int32_t id) const {
    for (size_t i = 0; i < rows.size(); ++i)
      if (IdOf(rows[i].data()) == id) return static_cast<int>(i);
    return -1;
  }

  std::vector<Column> columns_;
  bool open_ = false;
  int cursor_ = -1;
  int32_t next_id_ = 1;
};

}  // namespace data::testing
