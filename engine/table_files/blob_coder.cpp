/*
 * Provides a reusable scratch buffer and a zlib coder for values handled one at a time. The
 * deflate and inflate streams are set up on first use and reset for each later value. Deflate
 * relies on an output buffer of Bound(size) bytes, and Inflate on knowing the exact plain size
 * beforehand.
 */
#include "engine/table_files/blob_coder.h"

#include <zlib.h>

#include <limits>

namespace engine {

uint8_t* TScratch::Get(size_t size) {
  // Growing discards the old contents and invalidates pointers handed out earlier.
  if (size > capacity_) {
    data_.reset(new uint8_t[size]);
    capacity_ = size;
  }
  return data_.get();
}

namespace {

constexpr int kLevel = 1;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr size_t kMaxChunk = std::numeric_limits<uInt>::max();

}  // namespace

struct TZlibLevel1::Streams {
  z_stream deflater{};
  z_stream inflater{};
  bool deflater_ready = false;
  bool inflater_ready = false;
  ~Streams() {
    if (deflater_ready) deflateEnd(&deflater);
    if (inflater_ready) inflateEnd(&inflater);
  }
};

TZlibLevel1::TZlibLevel1() : z_(std::make_unique<Streams>()) {}
TZlibLevel1::~TZlibLevel1() = default;

size_t TZlibLevel1::Bound(size_t size) { return compressBound(static_cast<uLong>(size)) + 64; }

bool TZlibLevel1::Deflate(const uint8_t* in, size_t size, uint8_t* out, size_t& out_size) {
  z_stream& z = z_->deflater;
  // Half the range leaves room for Bound(size), which must also fit zlib's uInt counter.
  if (size > kMaxChunk / 2) return false;
  if (!z_->deflater_ready) {
    if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK)
      return false;
    z_->deflater_ready = true;
  } else if (deflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(Bound(size));
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out_size = z.total_out;
  return done;
}

bool TZlibLevel1::Inflate(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  z_stream& z = z_->inflater;
  if (in_size > kMaxChunk || out_size > kMaxChunk || out_size == 0) return false;
  if (!z_->inflater_ready) {
    if (inflateInit2(&z, kWindowBits) != Z_OK) return false;
    z_->inflater_ready = true;
  } else if (inflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(out_size);
  int result = inflate(&z, Z_FINISH);
  // For an out_size of 100, a stream holding a 101st byte fills the probe byte and is refused.
  if (result != Z_STREAM_END && z.avail_out == 0) {
    // Full: only an end of stream with no further byte is acceptable.
    uint8_t extra;
    z.next_out = &extra;
    z.avail_out = 1;
    result = inflate(&z, Z_FINISH);
    if (z.avail_out == 0) result = Z_DATA_ERROR;
  }
  // A stream that ends early is refused too, as total_out then falls short of out_size.
  return result == Z_STREAM_END && z.total_out == out_size;
}

}  // namespace engine
