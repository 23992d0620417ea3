// PPMd (variant G) block compression: the levels clDefault (2) and clMax (3)
// of the engine's block compression.
//
// A compressed buffer is a run of piece records, one per piece of the input
// (819,200 bytes at level 2, 1,638,400 at level 3; the last may be shorter):
//
//   offset  size  meaning
//   0       4     Int32 L, little-endian: length of the stream that follows
//   4       4     stream head: bits 0-3 order-1, 4-11 memory MiB-1, 12-15 variant 6
//   8       L-4   range coder output, ending with its 4 flush bytes
#pragma once

#include <cstdint>
#include <vector>

namespace storage {

// Compresses in_size bytes at level 2 or 3. `out` becomes a zero-filled
// buffer of in_size + in_size / 20 + 50 bytes whose first `out_size` bytes are
// the piece records. false (out_size 0) for another level, for an empty
// input (no piece record), or when the records would not fit that buffer:
// room is checked before every byte is written.
bool PpmdCompressBuffer(const uint8_t* in, int32_t in_size, int level,
                        std::vector<uint8_t>& out, int32_t& out_size);

// Decodes piece records into `out`, which the caller sizes to the expected
// uncompressed length; `out_size` is the number of bytes decoded, never more
// than out.size(). true when something was decoded; the caller compares
// out_size with the expected length. false for damaged input: a length L
// outside 4 to the bytes remaining, a head of another variant, a stream that
// reads past its piece, codes nothing or does not end where its piece ends,
// or more output than expected. The order and memory of each piece come
// from its head.
bool PpmdDecompressBuffer(const uint8_t* in, int32_t in_size, std::vector<uint8_t>& out,
                          int32_t& out_size);

}  // namespace storage
