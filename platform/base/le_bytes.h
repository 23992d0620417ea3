// Little-endian loads and stores of stored structures, whatever the target's
// byte order, and the bounded byte images built on them: a writer that
// zero-fills everything it skips, and a reader that refuses to run past its
// end.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/exception.h"

namespace base {

namespace le {

constexpr uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }
constexpr int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
constexpr int64_t I64(const uint8_t* p) { return static_cast<int64_t>(U64(p)); }
constexpr double F64(const uint8_t* p) { return std::bit_cast<double>(U64(p)); }

constexpr void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
constexpr void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
constexpr void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
constexpr void PutI64(uint8_t* p, int64_t v) { PutU64(p, static_cast<uint64_t>(v)); }
constexpr void PutF64(uint8_t* p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }

}  // namespace le

class TImageWriter {
 public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  void Zeros(size_t n) { data_.insert(data_.end(), n, 0); }
  void U8(uint8_t v) { data_.push_back(v); }
  void I32(int32_t v) { le::PutI32(Grow(4), v); }
  void F64(double v) { le::PutF64(Grow(8), v); }
  // A short string of width bytes: length byte, text, zero slack. A text
  // longer than width - 1 bytes is cut at a UTF-8 character boundary.
  void ShortString(const std::string& s, size_t width) {
    size_t n = std::min(s.size(), width - 1);
    if (n < s.size())
      while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
    U8(static_cast<uint8_t>(n));
    Bytes(s.data(), n);
    Zeros(width - 1 - n);
  }
  std::vector<uint8_t>& Data() { return data_; }
  size_t Size() const { return data_.size(); }

 private:
  uint8_t* Grow(size_t n) {
    data_.resize(data_.size() + n);
    return data_.data() + data_.size() - n;
  }

  std::vector<uint8_t> data_;
};

// Every read past the end raises the reader's message.
class TImageReader {
 public:
  TImageReader(const uint8_t* data, size_t size, std::string error)
      : data_(data), size_(size), error_(std::move(error)) {}
  size_t Left() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  void Skip(size_t n) { Take(n); }
  void Bytes(void* out, size_t n) { std::memcpy(out, Take(n), n); }
  uint8_t U8() { return *Take(1); }
  int32_t I32() { return le::I32(Take(4)); }
  double F64() { return le::F64(Take(8)); }
  std::string ShortString(size_t width) {
    const uint8_t* p = Take(width);
    const size_t n = std::min<size_t>(p[0], width - 1);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
  }

 private:
  const uint8_t* Take(size_t n) {
    if (n > Left()) throw base::Exception(error_);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace base
