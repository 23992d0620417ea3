// The dataset base: states, one current-record buffer, navigation, editing
// and fields. A table engine derives from it and supplies the hooks.
//
// States and what moves between them:
//
//   dsInactive --Open--> dsBrowse --Edit--> dsEdit   --Post/Cancel--> dsBrowse
//                        dsBrowse --Append/Insert--> dsInsert --Post/Cancel--> dsBrowse
//   any --Close--> dsInactive
//
// Open runs OpenCursor (which calls InternalOpen); when anything raises
// there, the cursor is closed again (InternalClose, CloseCursor) before the
// exception leaves, so a failed open never leaves a half-open dataset.
//
// Navigation keeps one record buffer. Before every relative move the engine
// cursor is put back on the buffer's record (InternalSetToRecord), so Next
// and Prior step from the record the user sees, whatever moved the engine
// cursor meanwhile. Temporary states (dsCalcFields, dsFilter, dsNewValue,
// dsInternalCalc, dsSetKey) are set and restored around the hooks that use
// them (SetTempState / RestoreState).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/stream.h"
#include "platform/base/variant.h"
#include "platform/data/data_source.h"
#include "platform/data/data_types.h"
#include "platform/data/defs.h"
#include "platform/data/field.h"

namespace data {

using TBookmark = std::vector<uint8_t>;

class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // --- life cycle ---
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }

  // --- navigation ---
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return !has_record_ && state_ != dsInsert; }
  virtual int RecNo() { return -1; }
  virtual void SetRecNo(int) {}
  virtual int RecordCount() { return -1; }
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark&) { return false; }
  virtual int CompareBookmarks(const TBookmark&, const TBookmark&) { return 0; }
  // Reads the current record again (after the table changed underneath).
  // exact: the engine cursor was positioned anew (a bookmark, a record
  // number); the engine must not follow the buffer's record first.
  void Resync(bool exact = false);
  void Refresh();

  // --- editing ---
  void Append();
  void Insert();
  // A whole new record in one step: values in field order (Empty leaves a
  // field null), written through InternalAddRecord. A refused record is
  // cancelled and the exception passed on.
  void AppendRecord(const std::vector<base::Variant>& values) { AddRecord(values, true); }
  void InsertRecord(const std::vector<base::Variant>& values) { AddRecord(values, false); }
  void Edit();
  virtual void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();  // posts a pending edit or insert, so the dataset browses
  bool CanModify() { return GetCanModify(); }

  // --- fields ---
  TFieldDefs& FieldDefs() { return field_defs_; }
  TIndexDefs& IndexDefs() { return index_defs_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int i) { return *fields_.at(static_cast<size_t>(i)); }
  TField* FindField(const std::string& name) const;
  // Raises EDatabaseError "Field 'X' not found".
  TField& FieldByName(const std::string& name) const;
  base::Variant FieldValues(const std::string& name) const { return FieldByName(name).Value(); }
  void SetFieldValues(const std::string& name, const base::Variant& value) { FieldByName(name).SetValue(value); }
  // A persistent field, declared before the dataset opens; opening binds it
  // to the field definition of its name.
  TField& AddField(const std::string& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
  bool DefaultFields() const { return default_fields_; }

  // The native data of a field of the current record (see field.h); false
  // when the value is null. `buffer` nullptr only asks for null.
  virtual bool GetFieldData(const TField* field, void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  virtual std::unique_ptr<base::TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) = 0;
  // A field's value to (to_native) and from its native form (field.h).
  // Wide strings: to_native, the std::u16string at source goes into dest
  // (DataSize bytes) cut to the UTF-16 units that fit in Size bytes, never
  // half of a surrogate pair, then a zero unit; from native, the
  // std::u16string at dest receives the text at source up to its zero unit,
  // read no further than DataSize bytes. Every other native form is the
  // value itself: DataSize bytes are copied.
  virtual void DataConvert(const TField& field, const void* source, void* dest, bool to_native);
  // The whole value of a non-null BLOB field of the current record: read
  // through its stream here; a dataset that can decode the stored value
  // straight into the bytes overrides it.
  virtual std::string BlobBytes(TField* field);

  // --- filtering and search ---
  // Filter is a plain text until the engine next builds its view;
  // switching Filtered is the engine's (SetFiltered).
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& text) { filter_ = text; }
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool value) { filtered_ = value; }
  TFilterOptions FilterOptions() const { return filter_options_; }
  void SetFilterOptions(TFilterOptions options) { filter_options_ = options; }
  // KeyFields: names separated by ';' or ','; KeyValues: one value per
  // field (a variant array) or one value for every field.
  virtual bool Locate(const std::string&, const base::Variant&, TLocateOptions) { return false; }
  // The ResultFields values of the first match (an array for several
  // names), Null when none; the cursor stays where it was.
  virtual base::Variant Lookup(const std::string&, const base::Variant&, const std::string&) {
    return base::Variant::Null();
  }

  // The Filter text as a search: the first, last, next or prior record
  // that satisfies it; true when one was found and became current.
  bool FindFirst() { return found_ = FindRecord(true, true); }
  bool FindLast() { return found_ = FindRecord(true, false); }
  bool FindNext() { return found_ = FindRecord(false, true); }
  bool FindPrior() { return found_ = FindRecord(false, false); }
  bool Found() const { return found_; }

  // --- events ---
  std::function<void(TDataSet&)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  std::function<void(TDataSet&)> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  std::function<void(TDataSet&)> BeforePost, AfterPost, BeforeCancel, AfterCancel;
  std::function<void(TDataSet&)> BeforeDelete, AfterDelete, AfterScroll;
  std::function<void(TDataSet&)> OnNewRecord, OnCalcFields;
  // Asked for a record of a Filtered dataset; clearing accept hides it.
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;
  // Data events for whoever shows the data: grids, edits, navigators. The
  // data sources on this dataset hear them too (data_source.h).
  std::function<void(TDataEvent, TField*)> OnDataEvent;

  // --- data sources ---
  // The source this dataset follows itself (a detail's master), or nullptr.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // True when source's dataset is this one, or follows this one through
  // the chain of GetDataSource: following source would close a loop.
  bool IsLinkedTo(const TDataSource* source) const;

 protected:
  // --- hooks of the engine ---
  virtual void OpenCursor();   // calls InternalOpen
  virtual void CloseCursor();  // calls InternalClose
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual int GetRecordSize() = 0;
  virtual TGetResult GetRecord(uint8_t* buffer, TGetMode mode, bool do_check) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalInitRecord(uint8_t* buffer) = 0;
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalPost() = 0;
  // Writes the record of AppendRecord / InsertRecord; by default a post.
  virtual void InternalAddRecord(uint8_t* /*buffer*/, bool /*append*/) { InternalPost(); }
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() {}
  virtual void InternalSetToRecord(uint8_t* buffer) = 0;
  virtual void InternalGotoBookmark(const uint8_t* bookmark) = 0;
  virtual void GetBookmarkData(uint8_t* buffer, uint8_t* data) = 0;
  virtual void SetBookmarkData(uint8_t* buffer, const uint8_t* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(uint8_t* buffer) = 0;
  virtual void SetBookmarkFlag(uint8_t* buffer, TBookmarkFlag flag) = 0;
  virtual void InternalHandleException() {}
  virtual void ClearCalcFields(uint8_t*) {}
  // Restart: from the first (go_forward) or last match; else the next or
  // prior one. The base only moves.
  virtual bool FindRecord(bool restart, bool go_forward);
  virtual void DoOnNewRecord();
  virtual bool GetCanModify() { return true; }
  virtual uint8_t* AllocRecordBuffer();
  virtual void FreeRecordBuffer(uint8_t*& buffer);

  // --- services for the engine ---
  // The buffer of the record the fields show: the current record in browse,
  // edit and insert states.
  uint8_t* ActiveBuffer() { return buffer_.empty() ? nullptr : buffer_.data(); }
  // Set while a hook runs in a temporary state (calculations, filtering).
  uint8_t* CalcBuffer() { return calc_buffer_; }
  void SetCalcBuffer(uint8_t* buffer) { calc_buffer_ = buffer; }
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState saved);
  void DataEvent(TDataEvent event, TField* field = nullptr);
  void CheckActive() const;
  void CheckInactive() const;
  int BookmarkSize() const { return bookmark_size_; }
  void SetBookmarkSize(int size) { bookmark_size_ = size; }
  int CalcFieldsSize() const { return calc_fields_size_; }
  bool HasCurrentRecord() const { return has_record_; }
  // False while a fetch follows a new engine cursor position (First, Last,
  // an exact Resync) rather than the record the buffer shows.
  bool CursorFollowsBuffer() const { return has_record_ && !cursor_changed_; }
  // Field objects from FieldDefs (default fields), and binding of all fields
  // to their definitions; the engine's InternalOpen calls them.
  void CreateFields();
  void BindFields(bool binding);
  void DestroyFields();
  // Calculated fields of the buffer, through OnCalcFields.
  void CalculateFields(uint8_t* buffer);

 private:
  void DoOpen();
  void DoClose();
  // Fetches into the active buffer; false when there is no such record.
  bool Fetch(TGetMode mode, bool do_check = true);
  void StartInsert(bool append);
  void AddRecord(const std::vector<base::Variant>& values, bool append);
  void SetState(TDataSetState state);
  friend class TDataSource;
  void AttachSource(TDataSource* source) { sources_.push_back(source); }
  void DetachSource(TDataSource* source);

  TDataSetState state_ = dsInactive;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> saved_buffer_;  // the record as it was before Edit or Insert
  bool saved_has_record_ = false;
  uint8_t* calc_buffer_ = nullptr;
  bool has_record_ = false;
  bool cursor_changed_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool default_fields_ = true;
  int bookmark_size_ = 0;
  int calc_fields_size_ = 0;
  TFieldDefs field_defs_;
  TIndexDefs index_defs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::string filter_;
  bool filtered_ = false;
  TFilterOptions filter_options_ = 0;
  std::vector<TDataSource*> sources_;
};

}  // namespace data
