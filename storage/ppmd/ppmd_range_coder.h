// The carry-less range coder of the PPMd streams (32-bit low and range).
//
// After each coded symbol the coder normalises: while the top byte of low
// and of low + range agree, or while range is below 2^15 (range then first
// becomes (-low) % 2^15), the top byte of low goes out and low and range
// shift left by 8 bits. The encoder ends with 4 flush bytes: low, most
// significant byte first. The decoder starts by reading 4 bytes.
#pragma once

#include <cstdint>

namespace storage {

inline constexpr uint32_t kPpmdRangeTop = 1u << 24;
inline constexpr uint32_t kPpmdRangeBottom = 1u << 15;

// Writes into a buffer of fixed capacity; a byte that does not fit sets
// Overflow() and is dropped.
class TPpmdRangeEncoder {
 public:
  TPpmdRangeEncoder(uint8_t* out, uint32_t capacity) : out_(out), capacity_(capacity) {}

  // false when the total is too large for the current range: the model
  // must never ask for that.
  bool Encode(uint32_t start, uint32_t size, uint32_t total) {
    range_ /= total;
    if (range_ == 0) return false;
    low_ += start * range_;
    range_ *= size;
    return true;
  }
  void EncodeShift(uint32_t start, uint32_t size, int bits) {
    range_ >>= bits;
    low_ += start * range_;
    range_ *= size;
  }
  void Normalize() {
    while ((low_ ^ (low_ + range_)) < kPpmdRangeTop ||
           (range_ < kPpmdRangeBottom && ((range_ = (0u - low_) & (kPpmdRangeBottom - 1)), true))) {
      Put(static_cast<uint8_t>(low_ >> 24));
      range_ <<= 8;
      low_ <<= 8;
    }
  }
  void Flush() {
    for (int i = 0; i < 4; ++i) {
      Put(static_cast<uint8_t>(low_ >> 24));
      low_ <<= 8;
    }
  }
  bool Overflow() const { return overflow_; }
  uint32_t Written() const { return written_; }

 private:
  void Put(uint8_t byte) {
    if (written_ < capacity_)
      out_[written_++] = byte;
    else
      overflow_ = true;
  }

  uint8_t* out_;
  uint32_t capacity_;
  uint32_t written_ = 0;
  bool overflow_ = false;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
};

// Reads a bounded stream; past its end it reads zeros and sets Overrun().
class TPpmdRangeDecoder {
 public:
  TPpmdRangeDecoder(const uint8_t* in, uint32_t size) : in_(in), size_(size) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | Get();
  }

  // The count of the next symbol in [0, total), or `total` or more for a
  // damaged stream (also when the total does not fit the range).
  uint32_t GetCount(uint32_t total) {
    range_ /= total;
    if (range_ == 0) return total;
    return (code_ - low_) / range_;
  }
  uint32_t GetCountShift(int bits) {
    range_ >>= bits;
    return (code_ - low_) / range_;
  }
  void Decode(uint32_t start, uint32_t size) {
    low_ += start * range_;
    range_ *= size;
  }
  void Normalize() {
    while ((low_ ^ (low_ + range_)) < kPpmdRangeTop ||
           (range_ < kPpmdRangeBottom && ((range_ = (0u - low_) & (kPpmdRangeBottom - 1)), true))) {
      code_ = (code_ << 8) | Get();
      range_ <<= 8;
      low_ <<= 8;
    }
  }
  bool Overrun() const { return overrun_; }
  uint32_t Consumed() const { return pos_; }

 private:
  uint8_t Get() {
    if (pos_ < size_) return in_[pos_++];
    overrun_ = true;
    return 0;
  }

  const uint8_t* in_;
  uint32_t size_;
  uint32_t pos_ = 0;
  bool overrun_ = false;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
};

}  // namespace storage
