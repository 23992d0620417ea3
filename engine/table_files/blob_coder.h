// The coding of BLOB values between their plain bytes and the bytes their
// blocks keep, with the working memory kept from one value to the next:
// one table manager writes and reads its values one at a time, so a single
// scratch area and one coder pair serve them all without an allocation or a
// coder set-up per value.
//
// Level 1 output is exactly what storage::slCompressBuffer makes (one zlib
// stream: deflate level 1, window bits 15, memory level 8, default
// strategy); a reset coder makes the same bytes as a fresh one. Reading
// takes any conforming inflater, as every one makes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

// Memory that keeps its largest size; its bytes are not cleared.
class TScratch {
 public:
  uint8_t* Get(size_t size);
  uint8_t* Data() { return data_.get(); }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

class TZlibLevel1 {
 public:
  TZlibLevel1();
  ~TZlibLevel1();
  TZlibLevel1(const TZlibLevel1&) = delete;
  TZlibLevel1& operator=(const TZlibLevel1&) = delete;

  // The most bytes Deflate can make of size bytes.
  size_t Bound(size_t size);
  // Compresses into out (at least Bound(size) bytes); false on a coder
  // failure.
  bool Deflate(const uint8_t* in, size_t size, uint8_t* out, size_t& out_size);
  // Decodes a whole stream into exactly out_size bytes: a stream that makes
  // fewer or more bytes, or does not end, is false. Never writes past out.
  bool Inflate(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);

 private:
  struct Streams;
  std::unique_ptr<Streams> z_;
};

// A table manager's working memory for its BLOB values: the bytes of the
// blocks, a plain value read from a stream that is not in memory, the coder.
struct TBlobCoding {
  TScratch packed;
  TScratch plain;
  TZlibLevel1 zlib;
};

}  // namespace engine
