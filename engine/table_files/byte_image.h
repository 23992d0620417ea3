// Little-endian byte images of stored structures: a writer that zero-fills
// everything it skips, and a reader that refuses to run past its end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/exception.h"

namespace engine {

class TImageWriter {
 public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  void Zeros(size_t n) { data_.insert(data_.end(), n, 0); }
  void U8(uint8_t v) { data_.push_back(v); }
  void I32(int32_t v) { Bytes(&v, 4); }  // the target is little-endian
  void F64(double v) { Bytes(&v, 8); }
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
  int32_t I32() {
    int32_t v;
    std::memcpy(&v, Take(4), 4);
    return v;
  }
  double F64() {
    double v;
    std::memcpy(&v, Take(8), 8);
    return v;
  }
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

}  // namespace engine
