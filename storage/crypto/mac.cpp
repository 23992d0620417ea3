/*
 * Keys a hash with a password: KeyHash lets the hash create a fresh instance of itself, digests
 * the password with it and folds the result into the starting state, so all later blocks depend on
 * it; FinishHash then processes the finished digest in place.
 */
#include "storage/crypto/mac.h"

#include <algorithm>

#include "storage/crypto/cipher_bytes.h"

namespace storage {

TMAC::TMAC(std::string password, std::shared_ptr<TProtection> protection)
    : TProtection(std::move(protection)), password_(std::move(password)) {}

TMAC::~TMAC() { WipeString(password_); }

void TMAC::SetPassword(std::string password) {
  WipeString(password_);
  password_ = std::move(password);
}

void TMAC::KeyHash(THash& hash) {
  if (password_.empty()) return;
  std::unique_ptr<THash> keyed = hash.NewInstance(Protection());
  std::string digest =
      keyed->DigestOf(password_.data(), static_cast<int32_t>(password_.size()), fmtCOPY);
  // The smaller of both sizes bounds the xor, so neither buffer is overrun.
  const int32_t n = std::min(hash.DigestSize(), static_cast<int32_t>(digest.size()));
  XorBuffers(hash.Digest(), digest.data(), n, hash.Digest());
  WipeString(digest);
}

void TMAC::FinishHash(THash& hash) {
  if (Protection()) Protection()->ProcessBuffer(hash.Digest(), hash.DigestSize(), paScramble);
}

}  // namespace storage
