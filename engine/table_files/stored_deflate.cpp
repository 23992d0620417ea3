#include "engine/table_files/stored_deflate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "platform/base/le_bytes.h"
#endif

namespace engine {

namespace {

constexpr uint32_t kAdlerBase = 65521;

#if defined(__SSE2__)
// Sixteen bytes a step over n bytes (a multiple of 16, at most
// kVectorRun): per chunk b gains 16 a plus the bytes weighted 16..1, and a
// gains the bytes. The lanes keep the byte sums, the sums of a before each
// chunk and the weighted sums; the totals go to 64 bits before the modulo.
constexpr size_t kVectorRun = 5536;

uint32_t LaneSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

void AdlerRun(const uint8_t* data, size_t n, uint32_t& a, uint32_t& b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i high_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  __m128i sums = zero, prefixes = zero, weighted = zero;
  for (size_t i = 0; i < n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    prefixes = _mm_add_epi32(prefixes, sums);
    sums = _mm_add_epi32(sums, _mm_sad_epu8(x, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), low_weights));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), high_weights));
  }
  const uint64_t chunks = n / 16;
  b = static_cast<uint32_t>((b + 16 * chunks * a + 16 * uint64_t(LaneSum(prefixes)) +
                             LaneSum(weighted)) % kAdlerBase);
  a = static_cast<uint32_t>((a + uint64_t(LaneSum(sums))) % kAdlerBase);
}
#endif

}  // namespace

uint32_t Adler32(const uint8_t* data, size_t size) {
  constexpr size_t kMax = 5552;  // the longest run whose sums cannot overflow
  uint32_t a = 1, b = 0;
#if defined(__SSE2__)
  while (size >= 16) {
    const size_t n = std::min(size, kVectorRun) & ~size_t(15);
    AdlerRun(data, n, a, b);
    data += n;
    size -= n;
  }
#endif
  while (size > 0) {
    const size_t n = std::min(size, kMax);
    for (size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
    data += n;
    size -= n;
  }
  return (b << 16) | a;
}

namespace {

constexpr size_t kBlock = 65535;

size_t BlockCount(size_t size) { return size == 0 ? 1 : (size + kBlock - 1) / kBlock; }

}  // namespace

size_t StoredZlibSize(size_t size) { return 2 + BlockCount(size) * 5 + size + 4; }

void WriteStoredZlibStream(const uint8_t* data, size_t size, uint8_t* p) {
  *p++ = 0x78;
  *p++ = 0x01;
  const size_t blocks = BlockCount(size);
  size_t done = 0;
  for (size_t k = 0; k < blocks; ++k) {
    const auto n = static_cast<uint16_t>(std::min(size - done, kBlock));
    const auto nn = static_cast<uint16_t>(~n);
    *p++ = k + 1 == blocks ? 1 : 0;
    *p++ = static_cast<uint8_t>(n);
    *p++ = static_cast<uint8_t>(n >> 8);
    *p++ = static_cast<uint8_t>(nn);
    *p++ = static_cast<uint8_t>(nn >> 8);
    if (n > 0) std::memcpy(p, data + done, n);
    p += n;
    done += n;
  }
  const uint32_t adler = Adler32(data, size);
  for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(adler >> shift);
}

bool ReadStoredZlibStream(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                          bool check_adler) {
  if (in_size < 6 || in[0] != 0x78 || (in[0] * 256 + in[1]) % 31 != 0 || (in[1] & 0x20) != 0)
    return false;
  size_t at = 2, done = 0;
  for (bool last = false; !last;) {
    if (at + 5 > in_size || (in[at] & 0xFE) != 0) return false;  // only stored blocks
    last = (in[at] & 1) != 0;
    const size_t n = base::le::U16(in + at + 1);
    const size_t nn = base::le::U16(in + at + 3);
    at += 5;
    if ((n ^ nn) != 0xFFFF || at + n > in_size || done + n > out_size) return false;
    if (n > 0) std::memcpy(out + done, in + at, n);
    at += n;
    done += n;
  }
  if (done != out_size || at + 4 > in_size) return false;
  const uint32_t adler = uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 |
                         uint32_t(in[at + 2]) << 8 | in[at + 3];
  return !check_adler || adler == Adler32(out, out_size);
}

// Huffman coding cannot save more than 8 - H bits a byte of data whose
// byte entropy is H; such data hardly ever has repeats for LZ77 either.
bool LooksIncompressible(const uint8_t* data, int32_t size) {
  constexpr int32_t kSample = 16 * 1024;
  constexpr double kBitsPerByte = 7.9;
  if (size < 4 * kSample) return false;  // small values: compressing costs little
  uint32_t counts[256] = {};
  for (int32_t i = 0; i < kSample; ++i) ++counts[data[i]];
  double bits = 0;
  for (uint32_t c : counts)
    if (c != 0) bits -= c * std::log2(static_cast<double>(c) / kSample);
  return bits / kSample > kBitsPerByte;
}

}  // namespace engine
