// Little-endian loads and stores for the container's stored structures.
#pragma once

#include <cstdint>
#include <cstring>

namespace storage::le {

// Built from single bytes, so neither the alignment of p nor the machine's byte order matters: 10
// 27 00 00 (hex) gives 10,000.
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
inline int64_t I64(const uint8_t* p) {
  // The low half must stay unsigned; sign extension would fill the upper 32 bits with ones.
  return static_cast<int64_t>(uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutI64(uint8_t* p, int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  PutU32(p, static_cast<uint32_t>(u));
  PutU32(p + 4, static_cast<uint32_t>(u >> 32));
}

}  // namespace storage::le
