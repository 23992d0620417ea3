#include "storage/crypto/crc.h"

#include <array>
#include <cstring>

#include "platform/base/cpu.h"
#include "platform/base/le_bytes.h"

#if TARVEL_X86
#include <immintrin.h>
#endif

namespace storage {
namespace {

// kCrc32[k][b]: the CRC of byte b followed by k zero bytes, for reading
// eight bytes per step (slicing by 8).
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc32Tables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][b] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (int b = 0; b < 256; ++b) {
      const uint32_t prev = tables[k - 1][b];
      tables[k][b] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[b] = static_cast<uint16_t>(c);
  }
  return table;
}

constexpr auto kCrc32 = MakeCrc32Tables();
constexpr auto kCrc16 = MakeCrc16Table();

inline uint32_t Crc32Byte(uint32_t crc, uint8_t byte) {
  return kCrc32[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Slicing by 8 over whole words, then byte by byte.
uint32_t Crc32Tables(uint32_t crc, const uint8_t* p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    const uint32_t lo = base::le::U32(p) ^ crc;
    const uint32_t hi = base::le::U32(p + 4);
    crc = kCrc32[7][lo & 0xFF] ^ kCrc32[6][(lo >> 8) & 0xFF] ^ kCrc32[5][(lo >> 16) & 0xFF] ^
          kCrc32[4][lo >> 24] ^ kCrc32[3][hi & 0xFF] ^ kCrc32[2][(hi >> 8) & 0xFF] ^
          kCrc32[1][(hi >> 16) & 0xFF] ^ kCrc32[0][hi >> 24];
  }
  for (; n > 0; --n) crc = Crc32Byte(crc, *p++);
  return crc;
}

#if TARVEL_X86
__attribute__((target("pclmul,sse4.1"))) inline __m128i Load128(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the folding constants (low and high halves), xor the next block.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folding with carry-less multiplication (Intel, "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ"), for the reflected polynomial: four
// 128-bit lanes folded by 512 bits, then by 128 bits, then a Barrett
// reduction to 32 bits. Needs n >= 64 and takes a multiple of 16 bytes;
// answers the bytes it took in `taken`.
__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32Folded(uint32_t crc, const uint8_t* p,
                                                              size_t n, size_t& taken) {
  alignas(16) static const uint64_t k1k2[2] = {0x0154442bd4ull, 0x01c6e41596ull};
  alignas(16) static const uint64_t k3k4[2] = {0x01751997d0ull, 0x00ccaa009eull};
  alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124ull, 0};
  alignas(16) static const uint64_t poly[2] = {0x01db710641ull, 0x01f7011641ull};
  const uint8_t* start = p;
  __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load128(p + 16);
  __m128i x3 = Load128(p + 32);
  __m128i x4 = Load128(p + 48);
  p += 64;
  n -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  for (; n >= 64; p += 64, n -= 64) {
    x1 = Fold(x1, k, Load128(p));
    x2 = Fold(x2, k, Load128(p + 16));
    x3 = Fold(x3, k, Load128(p + 32));
    x4 = Fold(x4, k, Load128(p + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = Fold(x1, k, Load128(p));

  // 128 -> 64 bits.
  __m128i x2r = _mm_clmulepi64_si128(x1, k, 0x10);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2r = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2r);
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2r);
  taken = static_cast<size_t>(p - start);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

}  // namespace

uint16_t CRC16(uint16_t crc, const void* buffer, int32_t size) {
  if (buffer == nullptr || size < 1) return crc;
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < size; ++i) crc = kCrc16[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t CRC32(uint32_t crc, const void* buffer, int32_t size) {
  if (buffer == nullptr || size < 1) return crc;
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t n = static_cast<size_t>(size);
#if TARVEL_X86
  if (kHasClmul && n >= 64) {
    size_t taken = 0;
    crc = Crc32Folded(crc, p, n, taken);
    p += taken;
    n -= taken;
  }
#endif
  return Crc32Tables(crc, p, n);
}

}  // namespace storage
