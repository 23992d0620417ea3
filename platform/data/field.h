// A field of a dataset: one column of the current record, read and written
// through the dataset in the native data formats:
//
//   type                          native bytes
//   string, fixedchar             Size + 1: UTF-8 text, zero-terminated
//   widestring                    Size (bytes) + 2: UTF-16LE, zero-terminated
//   smallint / word / boolean     2: int16 / uint16 / 0 or 1
//   integer, autoinc              4: int32
//   largeint                      8: int64
//   float, currency, bcd          8: IEEE double
//   date                          4: int32 days, 0001-01-01 = 1
//   time                          4: int32 milliseconds of the day
//   datetime                      8: double, days (as for date) x 86,400,000 + ms
//   bytes / varbytes              Size / Size + 2 (uint16 length first)
//   blob, memo, graphic, fmtmemo  none: values go through blob streams
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/variant.h"
#include "platform/data/data_types.h"

namespace data {

class TDataSet;

constexpr int32_t kDateDelta = 693594;  // days from 0001-01-01 (day 1) to 1899-12-30

class TField {
 public:
  TField(TDataSet* dataset, std::string name, TFieldType type, int size, TFieldKind kind = fkData);
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int FieldNo() const { return field_no_; }
  void SetFieldNo(int no) { field_no_ = no; }
  TFieldKind FieldKind() const { return kind_; }
  bool Calculated() const { return kind_ != fkData; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  // Place of a calculated field within the dataset's calculated-field area.
  int Offset() const { return offset_; }
  void SetOffset(int offset) { offset_ = offset; }
  // Bytes of the native form (0 for BLOB fields).
  int DataSize() const;
  bool IsBlob() const { return IsBlobFieldType(type_); }

  bool IsNull() const;
  // Native data of the current record; false when it is null.
  bool GetData(std::vector<uint8_t>& native) const;
  // Null when `native` is nullptr.
  void SetData(const void* native);
  void Clear() { SetData(nullptr); }

  base::Variant Value() const;
  void SetValue(const base::Variant& value);
  std::string AsString() const;
  void SetAsString(const std::string& value);
  int64_t AsLargeInt() const;
  int32_t AsInteger() const;
  void SetAsInteger(int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  base::TDateTime AsDateTime() const;
  void SetAsDateTime(base::TDateTime value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);

  // Runs before a value is stored; may raise to refuse it.
  std::function<void(TField&)> OnValidate;
  void Validate(const void* native);

  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

 private:
  [[noreturn]] void CannotConvert(const char* to) const;
  void CheckWritable() const;

  TDataSet* dataset_;
  std::string name_;
  TFieldType type_;
  int size_;
  TFieldKind kind_;
  int field_no_ = 0;
  int offset_ = 0;
  bool required_ = false;
  bool read_only_ = false;
  bool modified_ = false;
};

// UTF-8 <-> UTF-16LE for wide-string fields; invalid UTF-8 bytes become
// U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
// The longest prefix of at most `bytes` bytes that ends on a character
// boundary.
std::string CutUtf8(const std::string& text, size_t bytes);

}  // namespace data
