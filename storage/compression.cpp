/*
 * Turns byte buffers into compressed blocks and back, choosing zlib for level 1 and PPMd for
 * levels 2 and 3. The two free functions check their arguments, size the output vector and turn a
 * failed allocation into false. For level 1 they build a coder for that single call, while a
 * longer-lived coder resets its zlib streams between buffers. Both wrapped and raw inflating end
 * in one bounded routine, which enforces the output limit.
 */
#include "storage/compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/base/exception.h"
#include "storage/ppmd/ppmd.h"

namespace storage {
namespace {

constexpr int kZlibLevel = 1;
constexpr int kZlibWindowBits = 15;
constexpr int kZlibMemoryLevel = 8;
constexpr size_t kMaxChunk = std::numeric_limits<uInt>::max();

bool DeflateLevel1(const uint8_t* in, int32_t in_size, std::vector<uint8_t>& out,
                   int32_t& out_size) {
  TZlibLevel1 coder;
  const size_t bound = coder.Bound(size_t(in_size));
  // The result is reported as int32_t, so a worst case above INT32_MAX is refused before anything
  // is allocated.
  if (bound > size_t(INT32_MAX)) return false;
  out.assign(bound, 0);
  size_t written = 0;
  if (!coder.Deflate(in, size_t(in_size), out.data(), written)) return false;
  out.resize(written);
  out_size = static_cast<int32_t>(written);
  return true;
}

// Inflates into the expected size and no further: output beyond it (a
// decompression bomb or a wrong size) is a failure, as is a stream that
// does not end.
bool InflateBounded(const uint8_t* in, int32_t in_size, std::vector<uint8_t>& out,
                    int32_t& out_size) {
  TZlibLevel1 coder;
  size_t produced = 0;
  if (!coder.InflateWithin(in, size_t(in_size), out.data(), out.size(), produced)) return false;
  out_size = static_cast<int32_t>(produced);
  // A valid stream that decodes to nothing counts as failure. On success `out` keeps its expected
  // length even when fewer bytes were produced.
  return out_size > 0;
}

}  // namespace

bool slCompressBuffer(const void* in, int32_t in_size, std::vector<uint8_t>& out,
                      TCompressionLevel mode, int32_t& out_size) {
  out_size = 0;
  // Checked before size and level, so a null buffer throws even with level 0.
  if (in == nullptr) throw base::Exception("slCompressBuffer - inBuf = nil");
  if (in_size < 0 || mode == clNone || mode > clMax) return false;
  const auto* bytes = static_cast<const uint8_t*>(in);
  try {
    if (mode == clFastest) return DeflateLevel1(bytes, in_size, out, out_size);
    return PpmdCompressBuffer(bytes, in_size, static_cast<int>(mode), out, out_size);
  } catch (const std::bad_alloc&) {
    out_size = 0;
    return false;
  }
}

bool slDecompressBuffer(const void* in, int32_t in_size, std::vector<uint8_t>& out,
                        TCompressionLevel mode, int32_t& out_size) {
  if (out_size <= 0 || mode == clNone || mode > clMax) return false;
  const auto* bytes = static_cast<const uint8_t*>(in);
  try {
    // From here the expected size survives only as out.size(); out_size is cleared next so that
    // every later failure reports 0 bytes.
    out.assign(static_cast<size_t>(out_size), 0);
    out_size = 0;
    if (bytes == nullptr || in_size <= 0) return false;
    if (mode == clFastest) return InflateBounded(bytes, in_size, out, out_size);
    return PpmdDecompressBuffer(bytes, in_size, out, out_size) && out_size > 0;
  } catch (const std::bad_alloc&) {
    out_size = 0;
    return false;
  }
}

// Growing drops the old contents and invalidates earlier pointers. After Get(100), Get(40) returns
// the same block, while Get(200) replaces it.
uint8_t* TScratch::Get(size_t size) {
  if (size > capacity_) {
    data_.reset(new uint8_t[size]);
    capacity_ = size;
  }
  return data_.get();
}

// Each stream is set up on first use, and its flag is set only once zlib's init succeeded, so the
// destructor ends just those that were initialised.
struct TZlibLevel1::Streams {
  z_stream deflater{};
  z_stream inflater{};
  z_stream raw_inflater{};
  bool deflater_ready = false;
  bool inflater_ready = false;
  bool raw_inflater_ready = false;
  ~Streams() {
    if (deflater_ready) deflateEnd(&deflater);
    if (inflater_ready) inflateEnd(&inflater);
    if (raw_inflater_ready) inflateEnd(&raw_inflater);
  }
};

TZlibLevel1::TZlibLevel1() : z_(std::make_unique<Streams>()) {}
TZlibLevel1::~TZlibLevel1() = default;

size_t TZlibLevel1::Bound(size_t size) { return compressBound(static_cast<uLong>(size)) + 64; }

bool TZlibLevel1::Deflate(const uint8_t* in, size_t size, uint8_t* out, size_t& out_size) {
  z_stream& z = z_->deflater;
  // Half the uInt range leaves room for Bound(size) to fit avail_out without truncation.
  if (size > kMaxChunk / 2) return false;
  if (!z_->deflater_ready) {
    if (deflateInit2(&z, kZlibLevel, Z_DEFLATED, kZlibWindowBits, kZlibMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      return false;
    z_->deflater_ready = true;
  } else if (deflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(Bound(size));
  // All input and the full worst-case space are supplied at once, so a single finishing call must
  // reach the end of the stream.
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out_size = z.total_out;
  return done;
}

bool TZlibLevel1::InflateInto(bool raw, const uint8_t* in, size_t in_size, uint8_t* out,
                              size_t capacity, size_t& produced, size_t& unused) {
  z_stream& z = raw ? z_->raw_inflater : z_->inflater;
  bool& ready = raw ? z_->raw_inflater_ready : z_->inflater_ready;
  produced = 0;
  unused = 0;
  if (in_size > kMaxChunk || capacity > kMaxChunk || capacity == 0) return false;
  if (!ready) {
    // Negative window bits make zlib expect bare deflate data, with no header or checksum.
    if (inflateInit2(&z, raw ? -kZlibWindowBits : kZlibWindowBits) != Z_OK) return false;
    ready = true;
  } else if (inflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(capacity);
  int result = inflate(&z, Z_FINISH);
  if (result != Z_STREAM_END && z.avail_out == 0) {
    // Full: only an end of stream with no further byte is acceptable.
    uint8_t extra;
    // The output may be full before the end marker or checksum has been read, so decoding goes on
    // with one spare byte. With capacity 10, a 10-byte stream ends and leaves the spare unused; an
    // 11-byte one fills it and fails.
    z.next_out = &extra;
    z.avail_out = 1;
    result = inflate(&z, Z_FINISH);
    if (z.avail_out == 0) result = Z_DATA_ERROR;
  }
  // total_out also counts the spare byte, hence the cap.
  produced = std::min<size_t>(z.total_out, capacity);
  unused = z.avail_in;
  return result == Z_STREAM_END;
}

bool TZlibLevel1::InflateWithin(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                                size_t& produced) {
  size_t unused = 0;
  return InflateInto(false, in, in_size, out, capacity, produced, unused);
}

bool TZlibLevel1::Inflate(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  size_t produced = 0;
  return InflateWithin(in, in_size, out, out_size, produced) && produced == out_size;
}

// The zlib wrapper (RFC 1950): CMF (method 8, window at most 32 KB), FLG (no
// preset dictionary, the pair a multiple of 31), the deflate data, then the
// Adler-32 in four bytes.
bool TZlibLevel1::InflateUnchecked(const uint8_t* in, size_t in_size, uint8_t* out,
                                   size_t out_size) {
  // Two header bytes plus four checksum bytes are the least a wrapped stream can have.
  if (in_size < 6) return false;
  const unsigned cmf = in[0], flg = in[1];
  // For example 0x78 0x01 passes: method 8, window code 7, and 30721 = 31 * 991.
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0)
    return false;
  size_t produced = 0, unused = 0;
  // The raw decoder stops after the deflate data, so the four Adler-32 bytes must remain as unused
  // input; they are counted, not compared.
  return InflateInto(true, in + 2, in_size - 2, out, out_size, produced, unused) &&
         produced == out_size && unused >= 4;
}

}  // namespace storage
