/*
 * Compresses and inflates whole buffers as zlib streams: Deflate goes through zlib at level 1,
 * Inflate through libdeflate. Both codec states live in one Streams object, are made on first use
 * and kept for later calls, so threads must not share an instance without a lock. The caller sizes
 * Deflate's output with Bound and must know the exact plain size to inflate.
 */
#include "engine/blob_coder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <limits>

namespace engine {

uint8_t* TScratch::Get(size_t size) {
  if (size > capacity_) {
    // Growing does not carry the old bytes over, and earlier pointers from Get die here.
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
  libdeflate_decompressor* inflater = nullptr;
  bool deflater_ready = false;
  ~Streams() {
    if (deflater_ready) deflateEnd(&deflater);
    if (inflater != nullptr) libdeflate_free_decompressor(inflater);
  }
};

TZlibLevel1::TZlibLevel1() : z_(std::make_unique<Streams>()) {}
// Defined here, where Streams is complete, as unique_ptr needs to delete it.
TZlibLevel1::~TZlibLevel1() = default;

size_t TZlibLevel1::Bound(size_t size) { return compressBound(static_cast<uLong>(size)) + 64; }

bool TZlibLevel1::Deflate(const uint8_t* in, size_t size, uint8_t* out, size_t& out_size) {
  z_stream& z = z_->deflater;
  // Half of uInt's range leaves room for Bound(size), so both casts below are exact.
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
  // out must hold Bound(size) bytes: out_size is a result and is not consulted as a limit.
  z.avail_out = static_cast<uInt>(Bound(size));
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out_size = z.total_out;
  return done;
}

// Any conforming inflater makes the same bytes of a stream; libdeflate's
// whole-buffer one is the fastest at hand. It checks the Adler-32 and
// answers success only for exactly out_size bytes.
bool TZlibLevel1::Inflate(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  if (out_size == 0) return false;
  if (z_->inflater == nullptr) {
    z_->inflater = libdeflate_alloc_decompressor();
    if (z_->inflater == nullptr) return false;
  }
  return libdeflate_zlib_decompress(z_->inflater, in, in_size, out, out_size, nullptr) ==
         LIBDEFLATE_SUCCESS;
}

}  // namespace engine
