// The dataset's filter switch and its test of one record's visibility, a
// record shown as the current one, and the condition services it offers
// its parser and its parts (condition_values.h holds their rules).
#include <cstring>

#include "engine/dataset/condition_values.h"
#include "engine/dataset/solo_dataset.h"
#include "engine/table_manager/data_manager.h"

namespace engine {

// --- the filter switch and the one-record test ---

void TSoloDataset::SetFiltered(bool value) {
  // This runs before the base class flips the flag, so a pending edit is dealt with while the old
  // filter setting is still in force.
  if (Active()) CheckBrowseMode();
  data::TDataSet::SetFiltered(value);
  if (!Active()) return;
  TDatasetLock l(*this);
  // Must come before the rebuild: ParseText parses again only when the text differs, so changed
  // FilterOptions with the same text would otherwise go unnoticed. Switching off needs no such
  // step, since an inactive filter accepts every record.
  if (value) filter_.SwitchedOn();
  RebuildVisibleRecords();
  First();
}

// The event is asked last, and only about a record that the master link and the filter text both
// accept. Code that maintains the visible list passes false, so a record the event would reject
// still gets its place there.
bool TSoloDataset::IsRecordVisible(const uint8_t* record, bool check_on_filter_record) {
  bool accept = true;
  if (master_detail_.IsMasterLinkUsable()) accept = master_detail_.Matches(record);
  if (accept) accept = filter_.Matches(record);
  return accept && (!check_on_filter_record || filter_.AcceptedByEvent(record));
}

void TSoloDataset::WithRecordAsCurrent(const uint8_t* record, const std::function<void()>& fn) {
  // Bytes the record image does not fill stay zero, and GetFieldData reads a zero flag byte as a
  // null calculated field. Whatever fn writes lands in this copy, not in the record.
  std::vector<uint8_t> buffer(static_cast<size_t>(GetRecordSize()), 0);
  std::memcpy(buffer.data(), record, static_cast<size_t>(RecordSize()));
  ClearCalcFields(buffer.data());
  WithBufferAsCurrent(buffer.data(), fn);
}

void TSoloDataset::WithBufferAsCurrent(uint8_t* buffer, const std::function<void()>& fn) {
  uint8_t* saved_buffer = CalcBuffer();
  const data::TDataSetState saved = SetTempState(data::dsFilter);
  SetCalcBuffer(buffer);
  // State and buffer are put back on both paths. Without that, an exception from fn would leave
  // the dataset in dsFilter, pointing at a buffer that WithRecordAsCurrent frees as it unwinds.
  try {
    fn();
  } catch (...) {
    SetCalcBuffer(saved_buffer);
    RestoreState(saved);
    throw;
  }
  SetCalcBuffer(saved_buffer);
  RestoreState(saved);
}

// --- services of the parser ---

TConditionTable TSoloDataset::ConditionTable() const { return {dm_->Layout(), dm_->Fields()}; }

int32_t TSoloDataset::SearchFieldNo(const std::string& name) { return dm_->InternalGetFieldNo(name, true); }

int32_t TSoloDataset::SearchRecordCount() { return dm_ == nullptr ? 0 : dm_->Header().RecordCount; }

bool TSoloDataset::IsFieldNull(int32_t rec_no, int32_t field_no) {
  // The record id (-1) has no null bit, and a negative number must not reach NullBit.
  if (field_no < 0) return false;
  return NullBit(dm_->Records().GetRecordPtr(rec_no), field_no);
}

void TSoloDataset::PrepareValueBuffer(int32_t field_no, uint8_t& operation, const std::string& value,
                                      std::vector<uint8_t>& value_buffer) {
  PrepareConditionValue(ConditionTable(), field_no, operation, value, value_buffer);
}

bool TSoloDataset::IsTextField(int32_t field_no) const {
  // The sign is tested first, so a negative number is answered without touching dm_.
  return field_no >= 0 && ConditionFieldIsText(ConditionTable(), field_no);
}

void TSoloDataset::PrepareKeyBuffer(int32_t field_no, const base::Variant& key,
                                    std::vector<uint8_t>& value_buffer) {
  PrepareConditionKey(ConditionTable(), field_no, key, value_buffer);
}

bool TSoloDataset::IsRecordMatches(const TSearchOperation& condition, TFilterOptions options,
                                   const uint8_t* record) {
  return RecordMatchesCondition(ConditionTable(), condition, options, record);
}

void TSoloDataset::GetMatchedRecordsArray(const TSearchOperation& condition, TFilterOptions options,
                                          int32_t& count, std::vector<int32_t>& records,
                                          uint8_t mode) {
  search_.GetMatchedRecordsArray(condition, options, count, records, mode);
}

void TSoloDataset::MarkMatchedRecords(const TSearchOperation& condition, TFilterOptions options,
                                      TBitsArray& bits) {
  search_.MarkMatchedRecords(condition, options, bits);
}

}  // namespace engine
