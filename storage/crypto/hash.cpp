/*
 * Drives a hash through Init, AddData and Finish, lets the chained protection take part at both
 * ends, and fits hashing into the chunk actions of TProtection. Init and Finish wrap the virtual
 * DoInit and DoFinish, while ProcessChunk calls the bare pair for its inner digests. Both uses
 * share one digest area, so a chunk pass that transforms data replaces a hash in progress. The
 * checksums at the end supply their own state and update step.
 */
#include "storage/crypto/hash.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/crypto/cipher_bytes.h"
#include "storage/crypto/crc.h"
#include "storage/crypto/mac.h"

namespace storage {

THash::THash(std::shared_ptr<TProtection> protection) : TProtection(std::move(protection)) {}

void THash::Init() {
  DoInit();
  // Keying must follow DoInit, which would otherwise reset the keyed state.
  if (auto* mac = dynamic_cast<TMAC*>(Protection().get())) mac->KeyHash(*this);
}

void THash::Finish() {
  DoFinish();
  // TMAC is tested first because the second branch accepts any chained object.
  if (auto* mac = dynamic_cast<TMAC*>(Protection().get())) {
    mac->FinishHash(*this);
  } else if (Protection()) {
    Protection()->ProcessBuffer(Digest(), DigestSize(), paScramble);
  }
}

std::string THash::DigestOf(const void* buffer, int32_t size, int32_t format) {
  Init();
  AddData(buffer, size);
  Finish();
  return BytesToFormat(Digest(), DigestSize(), format);
}

void THash::BeginAction(TPAction action) {
  Init();
  if (action == paWipe) ScrambleBuffer(TimeSeed(), Digest(), DigestSize());
  TProtection::BeginAction(action);
}

void THash::EndAction(TPAction action) {
  TProtection::EndAction(action);
  // Only paCalc leaves a finished digest to read; the other actions end with a fresh state.
  if (action == paCalc) {
    Finish();
  } else {
    Init();
  }
}

// Actions 2 and 4 replace each digest-sized piece by the start of its own
// digest; actions 0 and 1 xor each piece with a hash chain (the digest
// replaced by the digest of itself before each piece). These digests are
// raw: the chained object takes no part in them.
void THash::ProcessChunk(void* buffer, int32_t size, TPAction action) {
  if (action != paDecode) TProtection::ProcessChunk(buffer, size, action);
  if (buffer != nullptr && HasMethod(action)) {
    auto* p = static_cast<uint8_t*>(buffer);
    const int32_t digest_size = DigestSize();
    if (action == paCalc) {
      AddData(p, size);
    } else {
      std::vector<uint8_t> piece(static_cast<size_t>(digest_size));
      for (int32_t at = 0; at < size; at += digest_size) {
        // With a 4-byte digest, 10 bytes are taken as 4, 4 and 2, and the last piece uses only the
        // first two digest bytes.
        const int32_t n = std::min(digest_size, size - at);
        const bool replace = action == paScramble || action == paWipe;
        if (replace) {
          DoInit();
          AddData(p + at, n);
        } else {
          // The copy is needed because DoInit resets the area that holds the previous digest. The
          // chain never takes in the data, so the same pass from the same starting digest undoes
          // the xor; Init in BeginAction sets that start.
          std::memcpy(piece.data(), Digest(), piece.size());
          DoInit();
          AddData(piece.data(), digest_size);
        }
        DoFinish();
        if (replace) {
          std::memcpy(p + at, Digest(), static_cast<size_t>(n));
        } else {
          XorBuffers(p + at, Digest(), n, p + at);
        }
      }
    }
  }
  if (action == paDecode) TProtection::ProcessChunk(buffer, size, action);
}

// checksums -----------------------------------------------------------------

THash_XOR32::~THash_XOR32() { word_ = 0; }

void THash_XOR32::AddData(const void* data, int32_t size) {
  if (data == nullptr || size < 1) return;
  const auto* p = static_cast<const uint8_t*>(data);
  int32_t pairs = size / 2;
  // The bytes 01 02 03 on a zero word give 0x0201 here; the loop then reads 02 03, rotates to
  // 0x4020 and ends at 0x4322. The middle byte counts twice, and since oddness is judged per call,
  // splitting the data differently can change the result.
  if (size % 2 != 0) {
    const uint32_t second = size > 1 ? p[1] : 0;
    word_ ^= static_cast<uint32_t>(p[0]) | second << 8;
    ++p;
  }
  for (; pairs > 0; --pairs, p += 2) {
    word_ = RotateLeft(word_, 5) ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8);
  }
}

std::unique_ptr<THash> THash_XOR32::NewInstance(std::shared_ptr<TProtection> protection) const {
  return std::make_unique<THash_XOR32>(std::move(protection));
}

void THash_CRC32::AddData(const void* data, int32_t size) { word_ = CRC32(word_, data, size); }

// Without this override the inherited one would hand out a THash_XOR32.
std::unique_ptr<THash> THash_CRC32::NewInstance(std::shared_ptr<TProtection> protection) const {
  return std::make_unique<THash_CRC32>(std::move(protection));
}

}  // namespace storage
