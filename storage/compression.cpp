#include "storage/compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/base/exception.h"
#include "storage/ppmd.h"

namespace storage {
namespace {

constexpr int kZlibLevel = 1;
constexpr int kZlibWindowBits = 15;
constexpr int kZlibMemoryLevel = 8;

bool DeflateLevel1(const uint8_t* in, int32_t in_size, std::vector<uint8_t>& out,
                   int32_t& out_size) {
  z_stream z{};
  if (deflateInit2(&z, kZlibLevel, Z_DEFLATED, kZlibWindowBits, kZlibMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  const uLong bound = deflateBound(&z, static_cast<uLong>(in_size));
  bool done = false;
  if (bound <= static_cast<uLong>(INT32_MAX)) {
    out.assign(bound, 0);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(in_size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(bound);
    done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  }
  const uLong written = z.total_out;
  deflateEnd(&z);
  if (!done) return false;
  out.resize(written);
  out_size = static_cast<int32_t>(written);
  return true;
}

// Inflates into the expected size and no further: output beyond it (a
// decompression bomb or a wrong size) is a failure, as is a stream that
// does not end.
bool InflateBounded(const uint8_t* in, int32_t in_size, std::vector<uint8_t>& out,
                    int32_t& out_size) {
  z_stream z{};
  if (inflateInit2(&z, kZlibWindowBits) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&z, Z_FINISH);
  if (result != Z_STREAM_END && z.avail_out == 0) {
    // Full: only an end of stream with no further byte is acceptable.
    uint8_t extra;
    z.next_out = &extra;
    z.avail_out = 1;
    result = inflate(&z, Z_FINISH);
    if (z.avail_out == 0) result = Z_DATA_ERROR;
  }
  const uLong produced = std::min<uLong>(z.total_out, out.size());
  inflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  out_size = static_cast<int32_t>(produced);
  return out_size > 0;
}

}  // namespace

bool slCompressBuffer(const void* in, int32_t in_size, std::vector<uint8_t>& out,
                      TCompressionLevel mode, int32_t& out_size) {
  out_size = 0;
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

}  // namespace storage
