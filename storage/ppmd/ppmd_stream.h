// One PPMd stream: the coding of one piece under one model.
//
//   offset  size  meaning
//   0       4     head, u32 little-endian: bits 0-3 model order - 1,
//                 bits 4-11 model memory in MiB - 1, bits 12-15 variant 6,
//                 bits 16-31 zero
//   4       n     range coder output, ending with its 4 flush bytes
//
// The stream ends with the end symbol: an escape out of the order-0 context.
#pragma once

#include <cstdint>

namespace storage {

inline constexpr uint32_t kPpmdVariantG = 6;

struct TPpmdStreamStats {
  int restarts = 0;  // times the heap ran out and the model started afresh
};

uint32_t PpmdStreamHead(int order, uint32_t memory_mib);

// Codes `size` bytes into out[0, capacity). false when the stream would not
// fit or the heap cannot be had; `written` is the stream's length.
bool PpmdEncodeStream(const uint8_t* in, uint32_t size, int order, uint32_t memory_mib, uint8_t* out,
                      uint32_t capacity, uint32_t& written, TPpmdStreamStats* stats = nullptr);

// Decodes one stream of exactly `size` bytes into out[0, capacity). false
// for a head of another variant, a stream that does not end, ends early or
// late, codes no byte at all, would decode past `capacity`, or whose heap
// cannot be had.
bool PpmdDecodeStream(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t capacity, uint32_t& produced,
                      TPpmdStreamStats* stats = nullptr);

}  // namespace storage
