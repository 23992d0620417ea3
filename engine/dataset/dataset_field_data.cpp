// Field values between the record buffer and the native data formats of
// the dataset interface (platform/data/field.h). An empty string, a day
// number 0 and a date-time on day 0 are stored as null.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dataset/solo_dataset.h"
#include "engine/engine_messages.h"
#include "engine/table_manager/data_manager.h"
#include "engine/tbl_exception.h"
#include "platform/base/exception.h"

namespace engine {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Truncation goes toward zero: noon on day 0 is 43200000 ms, which gives 0.5 and so day 0, while
// 86400000 ms gives day 1. The value is copied out because p need not be aligned for a double.
bool DayPartZero(const uint8_t* p) {
  double ms;
  std::memcpy(&ms, p, 8);
  return std::trunc(ms / kMsPerDay) == 0;
}

bool DayZero(const uint8_t* p) {
  int32_t day;
  std::memcpy(&day, p, 4);
  return day == 0;
}

}  // namespace

// Returns false for null. A null buffer only asks whether there is a value, so each copy is
// guarded while the result stays the same.
bool TSoloDataset::GetFieldData(const data::TField* field, void* buffer) {
  uint8_t* rec = GetActiveRecBuf();
  if (rec == nullptr || !table_opened_ || dm_ == nullptr) return false;
  if (field->Calculated()) {
    // Calculated fields lie behind the record buffer, each as one flag byte (0 means null)
    // followed by its data.
    const uint8_t* area = rec + dm_->Layout().RecordBufferSize() + field->Offset();
    if (area[0] == 0) return false;
    if (buffer != nullptr)
      std::memcpy(buffer, area + 1, static_cast<size_t>(field->DataSize()));
    return true;
  }
  const int32_t count = dm_->Header().FieldCount;
  const int no = field->FieldNo();
  // The record id poses as the field after the last one: with 5 table fields it is FieldNo 6. It
  // sits right behind the field data and is never null.
  if (no == count + 1 && dm_->Header().RecordIdKind == kRecordIdAutoInc) {
    if (buffer != nullptr) std::memcpy(buffer, rec + dm_->Layout().DataSize, 4);
    return true;
  }
  if (no < 1 || no > count) return false;
  const int32_t f = no - 1;
  if (NullBit(rec, f)) return false;
  const FieldHeaderType& h = dm_->Fields()[static_cast<size_t>(f)];
  const uint8_t* place = rec + dm_->Layout().FieldOffsets[static_cast<size_t>(f)];
  // Day 0 reads as null even when the null bit is clear, matching what SetFieldData stores.
  if (h.FieldType == ftDate && DayZero(place)) return false;
  if (h.FieldType == ftDateTime && DayPartZero(place)) return false;
  // For a BLOB field only the presence of a value is reported; nothing is copied.
  if (buffer != nullptr && !IsBlobFieldType(h.FieldType)) {
    const size_t wanted = static_cast<size_t>(field->DataSize());
    // With a stored size of 21 and a DataSize of 11, 11 bytes are copied and the last becomes the
    // terminator. With a DataSize of 31, 21 are copied and the other 10 stay zero.
    const size_t n = std::min(wanted, static_cast<size_t>(h.FieldSize));
    std::memset(buffer, 0, wanted);
    std::memcpy(buffer, place, n);
    // A persistent field declared shorter than the table's keeps its
    // terminator.
    if (n == wanted && n > 0 && (h.FieldType == ftString || h.FieldType == ftFixedChar))
      static_cast<uint8_t*>(buffer)[n - 1] = 0;
  }
  return true;
}

void TSoloDataset::SetFieldData(data::TField* field, const void* buffer) {
  const data::TDataSetState s = State();
  if (s != data::dsEdit && s != data::dsInsert && s != data::dsCalcFields && s != data::dsFilter &&
      s != data::dsNewValue && s != data::dsInternalCalc)
    throw ETblException(errNotEditing, Name());
  uint8_t* rec = GetActiveRecBuf();
  if (rec == nullptr || dm_ == nullptr) return;
  if (field->Calculated()) {
    uint8_t* area = rec + dm_->Layout().RecordBufferSize() + field->Offset();
    area[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(area + 1, buffer, static_cast<size_t>(field->DataSize()));
    return;
  }
  const int32_t count = dm_->Header().FieldCount;
  const int no = field->FieldNo();
  if (no < 1) return;
  // The record id's number is above count, so assigning to it leaves the record unchanged.
  if (no <= count) {
    // Validation comes before the first write, so if it raises, the record keeps its old value.
    field->Validate(buffer);
    const int32_t f = no - 1;
    const FieldHeaderType& h = dm_->Fields()[static_cast<size_t>(f)];
    const auto* src = static_cast<const uint8_t*>(buffer);
    // The null pointer test must stay first, as the others read through src. A wide string needs
    // both bytes zero, because a character such as U+0100 has one zero byte. An empty ftFixedChar
    // is stored as a value.
    const bool null = src == nullptr || (h.FieldType == ftString && src[0] == 0) ||
                      (h.FieldType == ftWideString && src[0] == 0 && src[1] == 0) ||
                      (h.FieldType == ftDate && DayZero(src)) ||
                      (h.FieldType == ftDateTime && DayPartZero(src));
    uint8_t* place = rec + dm_->Layout().FieldOffsets[static_cast<size_t>(f)];
    // Setting null leaves the old bytes in place, so a reader must check the bit before the data.
    SetNullBit(rec, f, null);
    // A null BLOB holds no value: the post writes an empty stream for it,
    // which deletes the stored value and frees its blocks.
    if (null && IsBlobFieldType(h.FieldType)) InternalCreateBLOBStream(field, data::bmWrite);
    if (!null && !IsBlobFieldType(h.FieldType)) {
      // FieldSize includes the terminator: an ftString of size 21 takes at most 20 bytes, and the
      // cleared last byte ends it.
      size_t n = static_cast<size_t>(h.FieldSize);
      if (h.FieldType == ftString) n -= 1;
      if (h.FieldType == ftWideString) n -= 2;
      std::memset(place, 0, static_cast<size_t>(h.FieldSize));
      std::memcpy(place, src, std::min(n, static_cast<size_t>(field->DataSize())));
    }
  }
  // Values set while calculating, filtering or reading new values are not user edits, so no change
  // event goes out for them.
  if (s != data::dsCalcFields && s != data::dsFilter && s != data::dsNewValue)
    DataEvent(data::deFieldChange, field);
}

}  // namespace engine
