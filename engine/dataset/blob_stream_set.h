// A dataset's memory streams of the current record's BLOB values: one slot
// per table field, filled on first use and kept until the record changes,
// the edit ends or the table closes. Released streams go to a small spare
// pool of the thread, so the stream of the next photo reuses memory that is
// already mapped instead of faulting in fresh pages for every value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/stream.h"
#include "platform/data/data_types.h"

namespace engine {

class TBlobStreamSet {
 public:
  // field_count slots (0: a table without BLOB fields), all empty.
  void Reset(size_t field_count);
  size_t SlotCount() const { return slots_.size(); }
  bool HasSlot(int32_t field_no) const {
    return field_no >= 0 && static_cast<size_t>(field_no) < slots_.size();
  }
  // The slot's stream, nullptr when it has none.
  base::TMemoryStream* Stream(int32_t field_no) const {
    return slots_[static_cast<size_t>(field_no)].stream.get();
  }
  // An empty stream in the slot, replacing the one it had.
  base::TMemoryStream& Renew(int32_t field_no);
  // The slot's stream, an empty one when it had none.
  base::TMemoryStream& Ensure(int32_t field_no);
  void SetMode(int32_t field_no, data::TBlobStreamMode mode) {
    slots_[static_cast<size_t>(field_no)].mode = mode;
  }
  // Releases the slot's stream; the slot stays.
  void Release(int32_t field_no);
  // Releases every slot's stream; the slots stay.
  void ReleaseAll();

 private:
  struct TSlot {
    std::unique_ptr<base::TMemoryStream> stream;
    data::TBlobStreamMode mode = data::bmRead;
  };
  std::vector<TSlot> slots_;
};

}  // namespace engine
