/*
 * Implements the AES block cipher with 10, 12 or 14 rounds and its chaining over whole blocks, in
 * a portable table form and in AES-NI and VAES forms. Init expands the key into encryption round
 * keys and a second, inverted set for decryption; both are kept as bytes in the User area for the
 * vector code and as words for the tables. Block and chain calls then pick a form by the
 * process-wide g_use_aesni, and the forms give the same bytes. Chain calls carry their state to
 * the next call in the feedback.
 */
#include "storage/crypto/rijndael.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/base/cpu.h"
#include "platform/base/le_bytes.h"

#if TARVEL_X86
#include <cpuid.h>
#include <immintrin.h>
#endif
#include "platform/base/strings.h"

namespace storage {
namespace {

constexpr int kBlockSize = 16;
constexpr int kKeySize = 32;
// Two schedules of 240 bytes each: 15 round keys of 16 bytes for the longest case, 14 rounds. With
// fewer rounds the tail of each half stays unused.
constexpr int kUserSize = 480;
constexpr int kDecodeKeys = 240;  // offset of the decryption round keys in User

// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t XTime(uint8_t a) {
  // Doubling: 0x40 gives 0x80, while 0x80 shifts to 0x100, and after the xor with 0x1B the cast
  // drops the ninth bit and leaves 0x1B.
  return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}
constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  // Adds up a doubled once per bit position, for the set bits of b. For b = 3 the result is a ^
  // XTime(a): 0x63 gives 0x63 ^ 0xC6 = 0xA5.
  for (; b != 0; b >>= 1, a = XTime(a)) {
    if (b & 1) product ^= a;
  }
  return product;
}

constexpr uint8_t Rotl8(uint8_t v, int n) {
  return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

// p runs through the powers of the generator 3 and q through those of its
// inverse, so q = 1 / p; the S-box is the affine map of the inverse.
constexpr std::array<uint8_t, 256> MakeSBox() {
  std::array<uint8_t, 256> box{};
  uint8_t p = 1;
  uint8_t q = 1;
  do {
    // p ^ XTime(p) is 3p, and the three shifts with the 0x09 correction divide q by 3. In the
    // first pass p becomes 3 and q 0xF6, its inverse, which yields box[3] = 0x7B.
    p = static_cast<uint8_t>(p ^ XTime(p));
    q = static_cast<uint8_t>(q ^ (q << 1));
    q = static_cast<uint8_t>(q ^ (q << 2));
    q = static_cast<uint8_t>(q ^ (q << 4));
    if (q & 0x80) q ^= 0x09;
    box[p] = static_cast<uint8_t>(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4) ^ 0x63);
  } while (p != 1);
  // Zero has no inverse and is not a power of 3, so the loop, which visits the other 255 values,
  // leaves it out.
  box[0] = 0x63;
  return box;
}

constexpr std::array<uint8_t, 256> MakeInverse(const std::array<uint8_t, 256>& box) {
  std::array<uint8_t, 256> inverse{};
  for (int x = 0; x < 256; ++x) inverse[box[x]] = static_cast<uint8_t>(x);
  return inverse;
}

constexpr uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Round tables on little-endian column words (byte 0 = row 0):
// kEncode[r][x] is the MixColumns column of S(x) standing in row r;
// kDecode[r][x] the InvMixColumns column of InvS(x) standing in row r.
using Tables = std::array<std::array<uint32_t, 256>, 4>;

constexpr Tables MakeTables(const std::array<uint8_t, 256>& box, bool inverse) {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = box[x];
    // The four factors are one column of the MixColumns matrix or its inverse. For encoding with x
    // = 0, s is 0x63 and m is C6 63 63 A5, hence word 0xA56363C6; row 1 holds it rotated by 8 as
    // 0x6363C6A5.
    const uint8_t m[4] = {Multiply(s, inverse ? 14 : 2), Multiply(s, inverse ? 9 : 1),
                          Multiply(s, inverse ? 13 : 1), Multiply(s, inverse ? 11 : 3)};
    const uint32_t word = base::le::U32(m);
    // Rotl by 0 would shift right by 32, undefined for a 32-bit word, so row 0 takes word
    // directly.
    for (int r = 0; r < 4; ++r) t[r][x] = r == 0 ? word : Rotl(word, 8 * r);
  }
  return t;
}

constexpr auto kSBox = MakeSBox();
constexpr auto kInvSBox = MakeInverse(kSBox);
constexpr Tables kEncode = MakeTables(kSBox, false);
constexpr Tables kDecode = MakeTables(kInvSBox, true);
// Ten constants cover the longest need: a 16-byte key takes ten passes after the key itself, 24
// bytes take eight and 32 bytes seven.
constexpr uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

#if TARVEL_X86
bool CpuHasAesNi() { return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1"); }
#else
bool CpuHasAesNi() { return false; }
#endif

// Shared by all cipher objects. It may change between calls on one object, since Init fills the
// keys for both forms whatever its value.
std::atomic<bool> g_use_aesni{CpuHasAesNi()};

inline uint32_t Byte(uint32_t w, int n) { return (w >> (8 * n)) & 0xFF; }

uint32_t SubWord(uint32_t w) {
  return kSBox[Byte(w, 0)] | static_cast<uint32_t>(kSBox[Byte(w, 1)]) << 8 |
         static_cast<uint32_t>(kSBox[Byte(w, 2)]) << 16 |
         static_cast<uint32_t>(kSBox[Byte(w, 3)]) << 24;
}

// kDecode applies InvS before the column product, so feeding it S(x) cancels the substitution and
// leaves InvMixColumns alone.
uint32_t InvMixColumn(uint32_t w) {
  return kDecode[0][kSBox[Byte(w, 0)]] ^ kDecode[1][kSBox[Byte(w, 1)]] ^
         kDecode[2][kSBox[Byte(w, 2)]] ^ kDecode[3][kSBox[Byte(w, 3)]];
}

// Equivalent inverse cipher: the round keys in reverse order, those of
// rounds 1 .. rounds-1 through InvMixColumns.
void InverseKeysTable(const uint32_t* w, int rounds, uint8_t* out) {
  for (int r = 0; r <= rounds; ++r) {
    for (int c = 0; c < 4; ++c) {
      uint32_t k = w[4 * (rounds - r) + c];
      // The inner keys are transformed because decoding adds them after InvMixColumns rather than
      // before it; the outer two meet no such step. With 10 rounds, r = 0 copies words 40 to 43, r
      // = 1 transforms words 36 to 39 and r = 10 copies words 0 to 3.
      if (r != 0 && r != rounds) k = InvMixColumn(k);
      base::le::PutU32(out + 16 * r + 4 * c, k);
    }
  }
}

#if TARVEL_X86
__attribute__((target("aes,sse4.1"))) void InverseKeysAesNi(const uint8_t* keys, int rounds,
                                                             uint8_t* out) {
  // The two ranges must not overlap, or early writes would destroy keys still to be read. Init
  // passes halves of one buffer that lie 240 bytes apart, room for the full 15 keys.
  const auto* rk = reinterpret_cast<const __m128i*>(keys);
  auto* dk = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(dk, _mm_loadu_si128(rk + rounds));
  for (int r = 1; r < rounds; ++r) {
    _mm_storeu_si128(dk + r, _mm_aesimc_si128(_mm_loadu_si128(rk + rounds - r)));
  }
  _mm_storeu_si128(dk + rounds, _mm_loadu_si128(rk));
}
#endif

// One key-material pass over T0..T(nk-1).
void NextKeyMaterial(uint32_t* t, int nk, int pass) {
  // On little-endian words a rotation left by 24 moves byte 1 to byte 0, the RotWord of the key
  // schedule, and the constant lands in row 0. Rotating after SubWord equals rotating before it,
  // as SubWord works byte by byte.
  t[0] ^= Rotl(SubWord(t[nk - 1]), 24) ^ kRcon[pass];
  if (nk != 8) {
    for (int j = 1; j < nk; ++j) t[j] ^= t[j - 1];
    return;
  }
  for (int j = 1; j < 8; ++j) t[j] ^= t[j - 1];
  // A 32-byte key gets a second substitution halfway through, without rotation or constant; t[3]
  // must already have its new value.
  t[4] ^= SubWord(t[3]);
  for (int j = 5; j < 8; ++j) t[j] ^= t[j - 1];
}

void EncodeTable(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  // The whole input is read into locals before out is written, so in and out may be the same
  // block, as EncodeBlock passes them.
  uint32_t s0 = base::le::U32(in) ^ rk[0], s1 = base::le::U32(in + 4) ^ rk[1];
  uint32_t s2 = base::le::U32(in + 8) ^ rk[2], s3 = base::le::U32(in + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    // Row r of new column c comes from column c + r, which is ShiftRows; the tables add
    // substitution and MixColumns in the same lookup.
    const uint32_t t0 = kEncode[0][Byte(s0, 0)] ^ kEncode[1][Byte(s1, 1)] ^
                        kEncode[2][Byte(s2, 2)] ^ kEncode[3][Byte(s3, 3)] ^ rk[0];
    const uint32_t t1 = kEncode[0][Byte(s1, 0)] ^ kEncode[1][Byte(s2, 1)] ^
                        kEncode[2][Byte(s3, 2)] ^ kEncode[3][Byte(s0, 3)] ^ rk[1];
    const uint32_t t2 = kEncode[0][Byte(s2, 0)] ^ kEncode[1][Byte(s3, 1)] ^
                        kEncode[2][Byte(s0, 2)] ^ kEncode[3][Byte(s1, 3)] ^ rk[2];
    const uint32_t t3 = kEncode[0][Byte(s3, 0)] ^ kEncode[1][Byte(s0, 1)] ^
                        kEncode[2][Byte(s1, 2)] ^ kEncode[3][Byte(s2, 3)] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const uint32_t s[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    // The last round has no MixColumns, so it reads the plain S-box instead of kEncode.
    const uint32_t w = kSBox[Byte(s[c], 0)] | static_cast<uint32_t>(kSBox[Byte(s[(c + 1) & 3], 1)]) << 8 |
                       static_cast<uint32_t>(kSBox[Byte(s[(c + 2) & 3], 2)]) << 16 |
                       static_cast<uint32_t>(kSBox[Byte(s[(c + 3) & 3], 3)]) << 24;
    base::le::PutU32(out + 4 * c, w ^ rk[c]);
  }
}

void DecodeTable(const uint32_t* dk, int rounds, const uint8_t* in, uint8_t* out) {
  uint32_t s0 = base::le::U32(in) ^ dk[0], s1 = base::le::U32(in + 4) ^ dk[1];
  uint32_t s2 = base::le::U32(in + 8) ^ dk[2], s3 = base::le::U32(in + 12) ^ dk[3];
  for (int r = 1; r < rounds; ++r) {
    dk += 4;
    // InvShiftRows goes the other way: row r comes from column c - r, so new column 0 draws on s0,
    // s3, s2 and s1.
    const uint32_t t0 = kDecode[0][Byte(s0, 0)] ^ kDecode[1][Byte(s3, 1)] ^
                        kDecode[2][Byte(s2, 2)] ^ kDecode[3][Byte(s1, 3)] ^ dk[0];
    const uint32_t t1 = kDecode[0][Byte(s1, 0)] ^ kDecode[1][Byte(s0, 1)] ^
                        kDecode[2][Byte(s3, 2)] ^ kDecode[3][Byte(s2, 3)] ^ dk[1];
    const uint32_t t2 = kDecode[0][Byte(s2, 0)] ^ kDecode[1][Byte(s1, 1)] ^
                        kDecode[2][Byte(s0, 2)] ^ kDecode[3][Byte(s3, 3)] ^ dk[2];
    const uint32_t t3 = kDecode[0][Byte(s3, 0)] ^ kDecode[1][Byte(s2, 1)] ^
                        kDecode[2][Byte(s1, 2)] ^ kDecode[3][Byte(s0, 3)] ^ dk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  dk += 4;
  const uint32_t s[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; ++c) {
    const uint32_t w = kInvSBox[Byte(s[c], 0)] |
                       static_cast<uint32_t>(kInvSBox[Byte(s[(c + 3) & 3], 1)]) << 8 |
                       static_cast<uint32_t>(kInvSBox[Byte(s[(c + 2) & 3], 2)]) << 16 |
                       static_cast<uint32_t>(kInvSBox[Byte(s[(c + 1) & 3], 3)]) << 24;
    base::le::PutU32(out + 4 * c, w ^ dk[c]);
  }
}

#if TARVEL_X86
// AES-NI forms of the same block function: the round keys as stored are the
// byte layout the instructions expect.
__attribute__((target("aes,sse4.1"))) void EncodeAesNi(const uint8_t* keys, int rounds,
                                                        const uint8_t* in, uint8_t* out) {
  const auto* rk = reinterpret_cast<const __m128i*>(keys);
  __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                            _mm_loadu_si128(rk));
  for (int r = 1; r < rounds; ++r) s = _mm_aesenc_si128(s, _mm_loadu_si128(rk + r));
  s = _mm_aesenclast_si128(s, _mm_loadu_si128(rk + rounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

__attribute__((target("aes,sse4.1"))) void DecodeAesNi(const uint8_t* keys, int rounds,
                                                        const uint8_t* in, uint8_t* out) {
  const auto* dk = reinterpret_cast<const __m128i*>(keys);
  __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                            _mm_loadu_si128(dk));
  for (int r = 1; r < rounds; ++r) s = _mm_aesdec_si128(s, _mm_loadu_si128(dk + r));
  s = _mm_aesdeclast_si128(s, _mm_loadu_si128(dk + rounds));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

// The chaining mode on AES-NI. Encoding is serial (each block needs the
// previous ciphertext); decoding runs eight blocks at once, since the
// feedback of block i is the start feedback xor the ciphertexts before it.
__attribute__((target("aes,sse4.1"))) void EncodeChainAesNi(const uint8_t* keys, int rounds,
                                                             const uint8_t* in, uint8_t* out,
                                                             int32_t blocks, uint8_t* feedback) {
  __m128i rk[15];
  for (int r = 0; r <= rounds; ++r) rk[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys) + r);
  __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(feedback));
  for (int32_t i = 0; i < blocks; ++i, in += kBlockSize, out += kBlockSize) {
    __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), f);
    s = _mm_xor_si128(s, rk[0]);
    for (int r = 1; r < rounds; ++r) s = _mm_aesenc_si128(s, rk[r]);
    s = _mm_aesenclast_si128(s, rk[rounds]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
    // The feedback is the running xor of the start value and all ciphertexts so far: C1 = E(P1 ^
    // F), then C2 = E(P2 ^ F ^ C1). This differs from CBC, where only the previous ciphertext
    // enters.
    f = _mm_xor_si128(f, s);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(feedback), f);
}

__attribute__((target("aes,sse4.1"))) void DecodeChainAesNi(const uint8_t* keys, int rounds,
                                                             const uint8_t* in, uint8_t* out,
                                                             int32_t blocks, uint8_t* feedback) {
  constexpr int kLanes = 8;
  const auto* dk = reinterpret_cast<const __m128i*>(keys);
  const auto* src = reinterpret_cast<const __m128i*>(in);
  auto* dst = reinterpret_cast<__m128i*>(out);
  __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(feedback));
  for (; blocks >= kLanes; blocks -= kLanes, src += kLanes, dst += kLanes) {
    __m128i s[kLanes];
    const __m128i first = _mm_loadu_si128(dk);
#pragma GCC unroll 8
    for (int k = 0; k < kLanes; ++k) s[k] = _mm_xor_si128(_mm_loadu_si128(src + k), first);
    for (int r = 1; r < rounds; ++r) {
      const __m128i key = _mm_loadu_si128(dk + r);
#pragma GCC unroll 8
      for (int k = 0; k < kLanes; ++k) s[k] = _mm_aesdec_si128(s[k], key);
    }
    const __m128i last = _mm_loadu_si128(dk + rounds);
    // Each ciphertext block is read again before its plaintext replaces it.
#pragma GCC unroll 8
    for (int k = 0; k < kLanes; ++k) {
      const __m128i plain = _mm_xor_si128(_mm_aesdeclast_si128(s[k], last), f);
      f = _mm_xor_si128(f, _mm_loadu_si128(src + k));
      _mm_storeu_si128(dst + k, plain);
    }
  }
  for (; blocks > 0; --blocks, ++src, ++dst) {
    const __m128i c = _mm_loadu_si128(src);
    __m128i s = _mm_xor_si128(c, _mm_loadu_si128(dk));
    for (int r = 1; r < rounds; ++r) s = _mm_aesdec_si128(s, _mm_loadu_si128(dk + r));
    s = _mm_xor_si128(_mm_aesdeclast_si128(s, _mm_loadu_si128(dk + rounds)), f);
    f = _mm_xor_si128(f, c);
    _mm_storeu_si128(dst, s);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(feedback), f);
}

// Decoding on VAES, two blocks per instruction and sixteen at a time; the
// feedback of the second block of a pair is the first's xor its
// ciphertext. Answers the blocks done; the rest is left to the eight-block
// form.
__attribute__((target("vaes,avx2,aes,sse4.1"))) int32_t DecodeChainVaes(
    const uint8_t* keys, int rounds, const uint8_t* in, uint8_t* out, int32_t blocks,
    uint8_t* feedback) {
  constexpr int kPairs = 8;
  const auto* dk = reinterpret_cast<const __m128i*>(keys);
  __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(feedback));
  int32_t done = 0;
  // Stops when fewer than 16 blocks are left: of 37 blocks it does 32 and returns 32, and the
  // feedback it stores is the one the 33rd block needs.
  for (; blocks - done >= 2 * kPairs; done += 2 * kPairs) {
    const auto* src = reinterpret_cast<const __m256i*>(in + size_t(done) * kBlockSize);
    auto* dst = reinterpret_cast<__m256i*>(out + size_t(done) * kBlockSize);
    __m256i s[kPairs];
    const __m256i first = _mm256_broadcastsi128_si256(_mm_loadu_si128(dk));
#pragma GCC unroll 8
    for (int k = 0; k < kPairs; ++k) s[k] = _mm256_xor_si256(_mm256_loadu_si256(src + k), first);
    for (int r = 1; r < rounds; ++r) {
      const __m256i key = _mm256_broadcastsi128_si256(_mm_loadu_si128(dk + r));
#pragma GCC unroll 8
      for (int k = 0; k < kPairs; ++k) s[k] = _mm256_aesdec_epi128(s[k], key);
    }
    const __m256i last = _mm256_broadcastsi128_si256(_mm_loadu_si128(dk + rounds));
    // Each ciphertext pair is read again before its plaintext replaces it.
#pragma GCC unroll 8
    for (int k = 0; k < kPairs; ++k) {
      const __m256i c = _mm256_loadu_si256(src + k);
      const __m128i second = _mm_xor_si128(f, _mm256_castsi256_si128(c));
      // The low half gets f and the high half second, the feedbacks of the two blocks; f then
      // moves past both ciphertexts, so the next pair continues the chain.
      const __m256i pair = _mm256_inserti128_si256(_mm256_castsi128_si256(f), second, 1);
      f = _mm_xor_si128(second, _mm256_extracti128_si256(c, 1));
      _mm256_storeu_si256(dst + k, _mm256_xor_si256(_mm256_aesdeclast_epi128(s[k], last), pair));
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(feedback), f);
  return done;
}

// VAES and AVX2 from CPUID leaf 7, with the operating system saving the
// 256-bit registers (XCR0 bits 1 and 2); asked directly because not every
// compiler knows "vaes" as a feature name.
bool CpuHasVaes() {
  unsigned a, b, c, d;
  // OSXSAVE must be confirmed before xgetbv runs, since that instruction faults when the system
  // has not enabled it.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_AVX2) && (c & (1u << 9));
}

// Consulted only inside the AES-NI branch of DecodeChain, so switching AES-NI off also switches
// this form off.
const bool g_has_vaes = CpuHasVaes();

// Up to eight separate chains from one start feedback, a block of each per
// step: the chains do not wait on each other, so the block functions of
// all of them run at once.
template <int kChains>
__attribute__((target("aes,sse4.1"))) void EncodeChainsAesNi(const uint8_t* keys, int rounds,
                                                              uint8_t* const* buffers,
                                                              int32_t blocks,
                                                              const uint8_t* start) {
  const auto* rk = reinterpret_cast<const __m128i*>(keys);
  // One feedback per chain, all starting alike and then diverging with their ciphertexts. They are
  // not written back, so the feedback of the cipher object is untouched.
  __m128i f[kChains];
#pragma GCC unroll 8
  for (int k = 0; k < kChains; ++k) f[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
  for (int32_t i = 0; i < blocks; ++i) {
    __m128i s[kChains];
    const __m128i first = _mm_loadu_si128(rk);
#pragma GCC unroll 8
    for (int k = 0; k < kChains; ++k) {
      // Each buffer is read and written in place at block i, so the buffers must not overlap each
      // other.
      const auto* in = reinterpret_cast<const __m128i*>(buffers[k]) + i;
      s[k] = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(in), f[k]), first);
    }
    for (int r = 1; r < rounds; ++r) {
      const __m128i key = _mm_loadu_si128(rk + r);
#pragma GCC unroll 8
      for (int k = 0; k < kChains; ++k) s[k] = _mm_aesenc_si128(s[k], key);
    }
    const __m128i last = _mm_loadu_si128(rk + rounds);
#pragma GCC unroll 8
    for (int k = 0; k < kChains; ++k) {
      s[k] = _mm_aesenclast_si128(s[k], last);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buffers[k]) + i, s[k]);
      f[k] = _mm_xor_si128(f[k], s[k]);
    }
  }
}

// Turns the run-time count into a template argument: the fold compares count with 1, 2 and so on
// and runs the one version that matches. A count of 0, or one above the sequence length, runs
// none.
template <int... kCounts>
void EncodeChainsAesNi(int count, const uint8_t* keys, int rounds, uint8_t* const* buffers,
                       int32_t blocks, const uint8_t* start, std::integer_sequence<int, kCounts...>) {
  ((count == kCounts + 1 ? EncodeChainsAesNi<kCounts + 1>(keys, rounds, buffers, blocks, start)
                         : void()),
   ...);
}
#endif  // TARVEL_X86

}  // namespace

bool RijndaelHasAesNi() { return CpuHasAesNi(); }

// Asking for AES-NI on a processor without it leaves the table form in use.
void RijndaelUseAesNi(bool use) { g_use_aesni = use && RijndaelHasAesNi(); }

TCipher_Rijndael::TCipher_Rijndael(const std::string& password,
                                   std::shared_ptr<TProtection> protection)
    : TCipher(kBlockSize, kKeySize, kUserSize, std::move(protection)) {
  if (!password.empty()) InitKey(password, nullptr);
}

TCipher_Rijndael::~TCipher_Rijndael() = default;

void TCipher_Rijndael::GetSizes(int32_t& block_size, int32_t& key_size, int32_t& user_size) {
  block_size = kBlockSize;
  key_size = kKeySize;
  user_size = kUserSize;
}

void TCipher_Rijndael::Init(const void* key, int32_t size, const void* iv) {
  SetFlag(1, false);
  // Clears the former schedule first; with a shorter new key its last round keys would otherwise
  // remain.
  Wipe();
  size = std::clamp(size, 0, kKeySize);
  // Sizes between the standard ones are rounded up and zero-padded: 20 bytes give 12 rounds, nk =
  // 6 and 24 bytes of material, the last four zero. The clamp cuts longer keys to 32 bytes and
  // counts negative sizes as 0.
  rounds_ = size <= 16 ? 10 : size <= 24 ? 12 : 14;
  const int nk = rounds_ - 6;
  uint8_t material[kKeySize] = {};
  if (size > 0) std::memcpy(material, key, static_cast<size_t>(size));
  uint32_t t[8];
  for (int i = 0; i < 8; ++i) t[i] = base::le::U32(material + 4 * i);

  const int words = 4 * (rounds_ + 1);
  uint32_t w[60];
  int filled = 0;
  // Pass 0 emits the key itself. The inner bound can stop a pass midway: 14 rounds need 60 words,
  // so seven passes of eight give 56 and the eighth adds four.
  for (int pass = 0; filled < words; ++pass) {
    if (pass > 0) NextKeyMaterial(t, nk, pass - 1);
    for (int j = 0; j < nk && filled < words; ++j) w[filled++] = t[j];
  }
  uint8_t* user = MutableUser();
  // The vector code reads these bytes and the table code the words in encode_keys_, so both copies
  // must stay equal.
  std::memcpy(user, w, 4 * static_cast<size_t>(words));  // little-endian target
  std::memcpy(encode_keys_, w, 4 * static_cast<size_t>(words));
#if TARVEL_X86
  if (g_use_aesni.load(std::memory_order_relaxed))
    InverseKeysAesNi(user, rounds_, user + kDecodeKeys);
  else
#endif
    InverseKeysTable(w, rounds_, user + kDecodeKeys);
  std::memcpy(decode_keys_, user + kDecodeKeys, 16 * static_cast<size_t>(rounds_ + 1));
  std::memset(material, 0, sizeof material);
  std::memset(t, 0, sizeof t);
  std::memset(w, 0, sizeof w);
  SetStartVector(iv);
}

uint32_t TCipher_Rijndael::RoundKeyWord(int index) const {
  // Indexes 0 to 59 reach the encryption half and 60 to 119 the decryption half, as that starts at
  // byte 240.
  return base::le::U32(User() + 4 * index);
}

void TCipher_Rijndael::Wipe() {
  TCipher::Wipe();
  std::memset(encode_keys_, 0, sizeof encode_keys_);
  std::memset(decode_keys_, 0, sizeof decode_keys_);
}

void TCipher_Rijndael::EncodeBlock(uint8_t* block) {
#if TARVEL_X86
  if (g_use_aesni.load(std::memory_order_relaxed)) {
    EncodeAesNi(User(), rounds_, block, block);
    return;
  }
#endif
  EncodeTable(encode_keys_, rounds_, block, block);
}

void TCipher_Rijndael::DecodeBlock(uint8_t* block) {
#if TARVEL_X86
  if (g_use_aesni.load(std::memory_order_relaxed)) {
    DecodeAesNi(User() + kDecodeKeys, rounds_, block, block);
    return;
  }
#endif
  DecodeTable(decode_keys_, rounds_, block, block);
}

void TCipher_Rijndael::EncodeChain(const uint8_t* in, uint8_t* out, int32_t blocks) {
#if TARVEL_X86
  if (g_use_aesni.load(std::memory_order_relaxed)) {
    EncodeChainAesNi(User(), rounds_, in, out, blocks, MutableFeedback());
    return;
  }
#endif
  TCipher::EncodeChain(in, out, blocks);
}

void TCipher_Rijndael::DecodeChain(const uint8_t* in, uint8_t* out, int32_t blocks) {
#if TARVEL_X86
  if (g_use_aesni.load(std::memory_order_relaxed)) {
    if (g_has_vaes) {
      // The VAES call advances the stored feedback, so DecodeChainAesNi can take over at the next
      // block; done is 0 for fewer than 16 blocks.
      const int32_t done =
          DecodeChainVaes(User() + kDecodeKeys, rounds_, in, out, blocks, MutableFeedback());
      in += size_t(done) * kBlockSize;
      out += size_t(done) * kBlockSize;
      blocks -= done;
    }
    DecodeChainAesNi(User() + kDecodeKeys, rounds_, in, out, blocks, MutableFeedback());
    return;
  }
#endif
  TCipher::DecodeChain(in, out, blocks);
}

void TCipher_Rijndael::EncodeBuffersFromStart(uint8_t* const* buffers, int32_t count,
                                              int32_t size) {
  // Checked here because the vector path below does not go through EncodeBuffer.
  CheckInitialized();
#if TARVEL_X86
  // The parallel form knows whole blocks only; other sizes go through EncodeBuffer, one buffer
  // after the other.
  if (g_use_aesni.load(std::memory_order_relaxed) && size % kBlockSize == 0) {
    for (int32_t done = 0; done < count;) {
      const int n = std::min(count - done, kMaxChains);
      EncodeChainsAesNi(n, User(), rounds_, buffers + done, size / kBlockSize, Vector(),
                        std::make_integer_sequence<int, kMaxChains>());
      done += n;
    }
    return;
  }
#endif
  for (int32_t k = 0; k < count; ++k) {
    ResetFeedback();
    EncodeBuffer(buffers[k], buffers[k], size);
  }
}

std::unique_ptr<TCipher> CreateCipherByName(const std::string& name, const std::string& password) {
  // Rijndael is the one name known; others give null, which the caller must test for.
  if (base::SameText(name, "Rijndael")) return std::make_unique<TCipher_Rijndael>(password);
  return nullptr;
}

}  // namespace storage
