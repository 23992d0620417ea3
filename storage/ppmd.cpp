#include "storage/ppmd.h"

namespace storage {

// The coder is not written yet: both levels answer False, which callers treat
// as a failed compression or read.
bool PpmdCompressBuffer(const uint8_t*, int32_t, int, std::vector<uint8_t>& out, int32_t& out_size) {
  out.clear();
  out_size = 0;
  return false;
}

bool PpmdDecompressBuffer(const uint8_t*, int32_t, std::vector<uint8_t>&, int32_t& out_size) {
  out_size = 0;
  return false;
}

}  // namespace storage
