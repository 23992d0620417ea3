// Record images for the key, index and record-write tests: values set field
// by field into a layout, nulls by their flag bits; and time stamps as the
// stored milliseconds of a date-time field.
#pragma once

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/table_files/index_header.h"
#include "engine/table_files/table_format.h"

namespace engine_test {

class Rec {
 public:
  explicit Rec(const engine::TRecordLayout& l) : l_(l), b_(static_cast<size_t>(l.RecordSize), 0) {}
  Rec& Str(int f, const std::string& s) {
    std::memcpy(At(f), s.c_str(), s.size() + 1);
    return *this;
  }
  Rec& Wide(int f, const std::u16string& s) {
    std::memcpy(At(f), s.c_str(), 2 * (s.size() + 1));
    return *this;
  }
  template <typename T>
  Rec& Put(int f, T v) {
    std::memcpy(At(f), &v, sizeof v);
    return *this;
  }
  Rec& Null(int f) {
    b_[static_cast<size_t>(l_.NullOffset + f / 8)] |= static_cast<uint8_t>(1u << (f % 8));
    return *this;
  }
  Rec& Id(int32_t id) {
    std::memcpy(b_.data() + l_.DataSize, &id, 4);
    return *this;
  }
  const uint8_t* Data() const { return b_.data(); }
  uint8_t* Raw() { return b_.data(); }
  const std::vector<uint8_t>& Bytes() const { return b_; }

 private:
  uint8_t* At(int f) { return b_.data() + l_.FieldOffsets[static_cast<size_t>(f)]; }
  engine::TRecordLayout l_;
  std::vector<uint8_t> b_;
};

// The stored value of a date-time field: milliseconds since 0001-01-01
// with 0001-01-01 as day 1.
inline double StampMs(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0,
                      int ms = 0) {
  using namespace std::chrono;
  const auto days = sys_days(year(y) / month(m) / std::chrono::day(d)) - sys_days(year(1) / January / 1);
  const int64_t date = days.count() + 1;
  return static_cast<double>(date * 86400000 + ((h * 60 + mi) * 60 + s) * 1000 + ms);
}

// An index over the given field numbers (-1: the record id).
inline engine::IndexHeaderType MakeIndex(std::vector<int32_t> fields) {
  engine::IndexHeaderType ix;
  ix.IndexName = "ix";
  ix.FieldCount = static_cast<int32_t>(fields.size());
  ix.FieldNumbers = std::move(fields);
  ix.AscendingBits.assign((ix.FieldNumbers.size() + 7) / 8, 0xFF);
  ix.CaseInsensitiveBits.assign(ix.AscendingBits.size(), 0);
  return ix;
}

}  // namespace engine_test
