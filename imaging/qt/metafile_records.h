// A bounded view of one metafile record: every field is read through it, and
// a field outside the record raises ERecordShort, which makes the player
// skip that record.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>

#include "platform/base/le_bytes.h"

namespace imaging {

class ERecordShort : public std::exception {
 public:
  const char* what() const noexcept override { return "metafile record too short"; }
};

class TRecordView {
 public:
  TRecordView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Size() const { return size_; }
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  // The address of count bytes at offset, after checking they lie inside.
  const uint8_t* Bytes(size_t offset, size_t count) const {
    if (!Has(offset, count)) throw ERecordShort();
    return data_ + offset;
  }
  uint32_t U32(size_t at) const { return base::le::U32(Bytes(at, 4)); }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  uint16_t U16(size_t at) const { return base::le::U16(Bytes(at, 2)); }
  int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint8_t U8(size_t at) const { return *Bytes(at, 1); }
  float F32(size_t at) const {
    const uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A count of items of item_size bytes starting at offset, refused when
  // they do not fit in the record.
  size_t CheckedCount(uint32_t count, size_t offset, size_t item_size) const {
    if (offset > size_ || count > (size_ - offset) / item_size) throw ERecordShort();
    return count;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace imaging
