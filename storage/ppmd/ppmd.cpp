/*
 * Splits a buffer into pieces and codes each as a length prefix and a stream, or walks such
 * records and joins the decoded pieces again. The stream coding itself lies in PpmdEncodeStream
 * and PpmdDecodeStream. The two public calls check the arguments, answer false when memory runs
 * out, and set out_size only on success, so it is 0 after any failure.
 */
#include "storage/ppmd/ppmd.h"

#include <algorithm>
#include <new>

#include "platform/base/le_bytes.h"
#include "storage/ppmd/ppmd_stream.h"

namespace storage {

namespace {

struct TPpmdLevel {
  uint32_t piece_size;
  int order;
  uint32_t memory_mib;
};

// Indexed by level - 2: the first row serves level 2, the second level 3.
constexpr TPpmdLevel kLevels[2] = {{819200, 5, 20}, {1638400, 16, 50}};
constexpr uint32_t kLengthSize = 4;

bool CompressPieces(const uint8_t* in, uint32_t in_size, const TPpmdLevel& level, std::vector<uint8_t>& out,
                    uint32_t& out_size) {
  const uint32_t capacity = static_cast<uint32_t>(out.size());
  for (uint32_t pos = 0; pos < in_size;) {
    const uint32_t n = std::min(in_size - pos, level.piece_size);
    // Tested first because the unsigned room passed to the encoder below would otherwise wrap
    // around.
    if (capacity - out_size < kLengthSize) return false;
    uint32_t written = 0;
    if (!PpmdEncodeStream(in + pos, n, level.order, level.memory_mib, out.data() + out_size + kLengthSize,
                          capacity - out_size - kLengthSize, written))
      return false;
    // The length is known only after coding, so the stream is written 4 bytes further on and the
    // prefix filled in now.
    base::le::PutU32(out.data() + out_size, written);
    out_size += kLengthSize + written;
    pos += n;
  }
  return out_size > 0;
}

}  // namespace

bool PpmdCompressBuffer(const uint8_t* in, int32_t in_size, int level, std::vector<uint8_t>& out,
                        int32_t& out_size) {
  out_size = 0;
  out.clear();
  if ((level != 2 && level != 3) || in_size < 0 || (in == nullptr && in_size > 0)) return false;
  try {
    const uint32_t size = static_cast<uint32_t>(in_size);
    // For 1,000 input bytes this gives 1,000 + 50 + 50 = 1,100.
    out.assign(size_t{size} + size / 20 + 50, 0);
    uint32_t written = 0;
    if (!CompressPieces(in, size, kLevels[level - 2], out, written)) return false;
    out_size = static_cast<int32_t>(written);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool PpmdDecompressBuffer(const uint8_t* in, int32_t in_size, std::vector<uint8_t>& out, int32_t& out_size) {
  out_size = 0;
  if (in_size < 0 || (in == nullptr && in_size > 0)) return false;
  try {
    const uint32_t size = static_cast<uint32_t>(in_size);
    const uint32_t capacity = static_cast<uint32_t>(out.size());
    uint32_t produced = 0;
    for (uint32_t pos = 0; pos < size;) {
      // pos never passes size, so the difference cannot wrap; comparing the length with what
      // remains avoids an overflowing pos + length.
      if (size - pos < kLengthSize) return false;
      const uint32_t length = base::le::U32(in + pos);
      pos += kLengthSize;
      // L counts the stream's head; a negative L reads as a huge one here.
      if (length < 4 || length > size - pos) return false;
      uint32_t piece = 0;
      // Each piece gets only the room still left in `out`. After a failure earlier pieces remain
      // there, though out_size says 0.
      if (!PpmdDecodeStream(in + pos, length, out.data() + produced, capacity - produced, piece)) return false;
      produced += piece;
      pos += length;
    }
    out_size = static_cast<int32_t>(produced);
    return produced > 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace storage
