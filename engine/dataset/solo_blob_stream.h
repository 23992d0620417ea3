// The stream a caller gets for a BLOB field of the current record: a
// short-lived view of the dataset's own memory stream for that field, which
// lives until the record changes, the edit is cancelled or posted, or the
// table closes. Writing marks the field modified; releasing the view sets
// the field's null flag by the stream's size (empty = null).
#pragma once

#include <cstdint>

#include "platform/base/stream.h"
#include "platform/data/data_types.h"

namespace data {
class TField;
}

namespace engine {

class TSoloDataset;

class TSoloBlobStream : public base::TStream {
 public:
  // Raises "Error in TSoloBlobStream.Create - Dataset is read only!" for a
  // writing mode on a read-only dataset.
  TSoloBlobStream(TSoloDataset& dataset, data::TField* field, data::TBlobStreamMode mode);
  ~TSoloBlobStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t new_size) override;
  void Truncate();
  bool Opened() const { return stream_ != nullptr; }

 private:
  TSoloDataset& dataset_;
  data::TField* field_;
  data::TBlobStreamMode mode_;
  base::TMemoryStream* stream_ = nullptr;  // the dataset's; nullptr: no record
  bool modified_ = false;
};

}  // namespace engine
