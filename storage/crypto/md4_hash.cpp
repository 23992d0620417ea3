/*
 * Computes MD4 and RIPEMD-256 digests through one shared buffering and padding path. AddData
 * collects input in block_ and hands each full 64 bytes to the virtual Transform, which adds its
 * result into state_; DoFinish pads the rest and runs the last one or two blocks. DoInit must come
 * before the first AddData, and after DoFinish state_ itself is the digest. RIPEMD-256 brings its
 * own start values, compression and digest size, and uses eight state words where MD4 uses four.
 */
#include "storage/crypto/md4_hash.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/le_bytes.h"
#include "storage/crypto/cipher_bytes.h"

namespace storage {
namespace {

// The letters follow their order of use in RIPEMD-256, so MD4 takes G for its first round and F
// for its third.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return (x | ~y) ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }

// RIPEMD-256: word order and rotation of each step, left and right line.
constexpr uint8_t kOrderLeft[64] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7, 4,  13, 1,  10, 6,
    15, 3, 12, 0,  9,  5,  2,  14, 11, 8, 3,  10, 14, 4,  9,  15, 8, 1,  2,  7,  0,  6,
    13, 11, 5, 12, 1,  9,  11, 10, 0,  8, 12, 4,  13, 3,  7,  15, 14, 5, 6,  2};
constexpr uint8_t kOrderRight[64] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3, 12, 6,  11, 3,  7,  0, 13,
    5,  10, 14, 15, 8, 12, 4,  9,  1,  2,  15, 5,  1,  3,  7, 14, 6,  9,  11, 8,  12, 2,
    10, 0,  4,  13, 8, 6,  4,  1,  3,  11, 15, 0,  5,  12, 2, 13, 9,  7,  10, 14};
constexpr uint8_t kShiftLeft[64] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,
    7,  15, 7,  12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,
    5,  12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12};
constexpr uint8_t kShiftRight[64] = {
    8, 9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9, 13, 15, 7,  12, 8,
    9, 11, 7,  7,  12, 7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6, 14, 12, 13, 5,  14,
    13, 13, 7, 5,  15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5, 15, 8};
constexpr uint32_t kConstLeft[4] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu};
constexpr uint32_t kConstRight[4] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x00000000u};

inline uint32_t RoundFunction(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0: return F(x, y, z);
    case 1: return G(x, y, z);
    case 2: return H(x, y, z);
    default: return I(x, y, z);
  }
}

}  // namespace

THash_MD4::~THash_MD4() {
  state_.fill(0);
  block_.fill(0);
}

void THash_MD4::DoInit() {
  block_.fill(0);
  count_ = 0;
  state_.fill(0);
  state_[0] = 0x67452301u;
  state_[1] = 0xEFCDAB89u;
  state_[2] = 0x98BADCFEu;
  state_[3] = 0x10325476u;
}

void THash_RipeMD256::DoInit() {
  // The base call must come first: it zeroes the whole state, which would erase words 4 to 7 if it
  // ran after them.
  THash_MD4::DoInit();
  state_[4] = 0x76543210u;
  state_[5] = 0xFEDCBA98u;
  state_[6] = 0x89ABCDEFu;
  state_[7] = 0x01234567u;
}

void THash_MD4::AddData(const void* data, int32_t size) {
  if (data == nullptr || size < 1) return;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t filled = count_ % 64;
  count_ += static_cast<uint32_t>(size);
  while (size > 0) {
    const int32_t n = std::min<int32_t>(size, static_cast<int32_t>(64 - filled));
    std::memcpy(block_.data() + filled, p, static_cast<size_t>(n));
    filled += static_cast<uint32_t>(n);
    p += n;
    size -= n;
    // A full block is compressed at once, so on return fewer than 64 bytes wait; DoFinish relies
    // on that room for its 0x80 byte. With 60 waiting and 10 added, 4 complete the block and 6
    // start the next.
    if (filled == 64) {
      Transform(block_.data());
      filled = 0;
    }
  }
}

// The padding of the MD4 family: 0x80, zeros up to 56 % 64, then the bit
// length (8 x count, modulo 2^32) as a 64-bit little-endian number.
void THash_MD4::DoFinish() {
  const uint32_t bits = count_ * 8;
  uint32_t filled = count_ % 64;
  block_[filled++] = 0x80;
  // The length needs bytes 56 to 63. A rest of 55 bytes makes filled 56 and still fits; a rest of
  // 56 makes it 57, so this block is zero-filled and compressed and the length goes into another.
  if (filled > 56) {
    std::memset(block_.data() + filled, 0, 64 - filled);
    Transform(block_.data());
    filled = 0;
  }
  std::memset(block_.data() + filled, 0, 64 - filled);
  for (int i = 0; i < 4; ++i) block_[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
  Transform(block_.data());
  block_.fill(0);
}

void THash_MD4::Transform(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = base::le::U32(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  static constexpr int kShift[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
  static constexpr int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int i = 0; i < 48; ++i) {
    const int round = i / 16;
    const int j = i % 16;
    uint32_t f;
    int word;
    if (round == 0) {
      f = G(b, c, d);
      word = j;
    } else if (round == 1) {
      f = (b & c) | (b & d) | (c & d);
      // Reads the 4 x 4 word grid by columns: j = 0, 1, 2, 3 gives words 0, 4, 8, 12, and j = 4
      // gives word 1.
      word = (j % 4) * 4 + j / 4;
      f += 0x5A827999u;
    } else {
      f = F(b, c, d);
      word = kOrder3[j];
      f += 0x6ED9EBA1u;
    }
    const uint32_t t = RotateLeft(a + f + x[word], kShift[round][j % 4]);
    // The roles of the four words rotate with each step; after 48 steps, a multiple of four, each
    // is back in its own place for the additions below.
    a = d;
    d = c;
    c = b;
    b = t;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

// Two lines of four rounds; after round r the r-th chaining words of the two
// lines (A, B, C, D) are exchanged.
void THash_RipeMD256::Transform(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = base::le::U32(block + 4 * i);
  uint32_t left[4] = {state_[0], state_[1], state_[2], state_[3]};
  uint32_t right[4] = {state_[4], state_[5], state_[6], state_[7]};
  for (int round = 0; round < 4; ++round) {
    for (int j = 16 * round; j < 16 * round + 16; ++j) {
      uint32_t t = RotateLeft(left[0] + RoundFunction(round, left[1], left[2], left[3]) +
                                  x[kOrderLeft[j]] + kConstLeft[round],
                              kShiftLeft[j]);
      left[0] = left[3];
      left[3] = left[2];
      left[2] = left[1];
      left[1] = t;
      t = RotateLeft(right[0] + RoundFunction(3 - round, right[1], right[2], right[3]) +
                         x[kOrderRight[j]] + kConstRight[round],
                     kShiftRight[j]);
      right[0] = right[3];
      right[3] = right[2];
      right[2] = right[1];
      right[1] = t;
    }
    // Sixteen steps bring every word back to its index, so left[round] is A after round 0 and B
    // after round 1. Without the swap the two lines would run independently of each other.
    std::swap(left[round], right[round]);
  }
  for (int i = 0; i < 4; ++i) {
    state_[i] += left[i];
    state_[4 + i] += right[i];
  }
}

std::unique_ptr<THash> THash_MD4::NewInstance(std::shared_ptr<TProtection> protection) const {
  return std::make_unique<THash_MD4>(std::move(protection));
}

// Needs its own override: KeyHash takes the password digest from this instance, and the inherited
// version would deliver a 16-byte MD4 digest.
std::unique_ptr<THash> THash_RipeMD256::NewInstance(std::shared_ptr<TProtection> protection) const {
  return std::make_unique<THash_RipeMD256>(std::move(protection));
}

}  // namespace storage
