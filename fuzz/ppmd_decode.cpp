// Arbitrary bytes as PPMd piece records: the first two bytes choose the
// expected size (at most 64 KiB), the rest is the compressed buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/ppmd/ppmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const size_t expected = (size_t{data[0]} | size_t{data[1]} << 8) + 1;
  std::vector<uint8_t> out(expected);
  int32_t out_size = 0;
  const bool ok = storage::PpmdDecompressBuffer(data + 2, static_cast<int32_t>(size - 2), out, out_size);
  if (out_size < 0 || static_cast<size_t>(out_size) > expected || (ok && out_size == 0)) __builtin_trap();
  return 0;
}
