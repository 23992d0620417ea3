// Block compression of BLOB values and BLOB maps.
//
// Level 1 (clFastest): exactly one zlib stream (RFC 1950) of deflate level 1,
// window bits 15, memory level 8, default strategy; nothing around it.
// Levels 2 and 3 (clDefault, clMax): PPMd piece records, see ppmd.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace storage {

enum TCompressionLevel : uint8_t {
  clNone = 0,
  clFastest = 1,
  clDefault = 2,
  clMax = 3,
};

// Compresses in_size bytes. out_size is set to 0 first; on success `out`
// holds the compressed bytes in its first out_size bytes (level 1: `out` is
// exactly as long; levels 2 and 3: `out` is a zero-filled buffer of
// in_size + in_size / 20 + 50 bytes) and the result is true. false for level
// 0, a level above 3, a negative size, any failure of the coder, and at
// levels 2 and 3 for an empty input. A null `in` raises base::Exception
// "slCompressBuffer - inBuf = nil".
bool slCompressBuffer(const void* in, int32_t in_size, std::vector<uint8_t>& out,
                      TCompressionLevel mode, int32_t& out_size);

// out_size comes in as the expected uncompressed size. 0 (or less) answers
// false at once with `out` and out_size untouched; so does level 0 or a
// level above 3. Otherwise `out` becomes a zero-filled buffer of the
// expected size, out_size the number of bytes decoded into it, and the
// result says whether anything was decoded; the caller compares out_size
// with the expected size. Never writes past the expected size: a stream that
// would produce more, a damaged or unfinished stream, answers false.
bool slDecompressBuffer(const void* in, int32_t in_size, std::vector<uint8_t>& out,
                        TCompressionLevel mode, int32_t& out_size);

// Memory that keeps its largest size; its bytes are not cleared.
class TScratch {
 public:
  uint8_t* Get(size_t size);
  uint8_t* Data() { return data_.get(); }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

// The level 1 coder, kept from one buffer to the next: a reset coder makes
// the same bytes as a fresh one, so a caller that codes many values one at
// a time (a table manager) keeps one and saves the coder set-up per value.
// slCompressBuffer and slDecompressBuffer use a fresh one per call.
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
  // As Inflate, but the stream's Adler-32 is left unchecked (its header must
  // be sound and its four bytes there): for callers that check the bytes
  // by a checksum of their own, as summing them again costs about as much
  // as inflating them.
  bool InflateUnchecked(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
  // Decodes a whole stream that ends within capacity bytes; `produced` is
  // what it made. A stream that would make more, or does not end, is false.
  bool InflateWithin(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                     size_t& produced);

 private:
  struct Streams;
  // Decodes deflate data (with the zlib wrapper or without it) that end
  // within capacity bytes.
  bool InflateInto(bool raw, const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                   size_t& produced, size_t& unused);
  std::unique_ptr<Streams> z_;
};

}  // namespace storage
