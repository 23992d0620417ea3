// MD4 (RFC 1320) and RIPEMD-256, the hashes of the MD4 family. RIPEMD-256
// turns every password string into a 32-byte cipher key; the containers'
// keys depend on it bit for bit.
#pragma once

#include <array>
#include <cstdint>

#include "storage/crypto/hash.h"

namespace storage {

class THash_MD4 : public THash {
 public:
  using THash::THash;
  ~THash_MD4() override;
  void AddData(const void* data, int32_t size) override;
  uint8_t* Digest() override { return reinterpret_cast<uint8_t*>(state_.data()); }
  int32_t DigestSize() const override { return 16; }
  std::string ClassName() const override { return "THash_MD4"; }
  std::unique_ptr<THash> NewInstance(std::shared_ptr<TProtection> protection) const override;

  // The compression function over one 64-byte block.
  virtual void Transform(const uint8_t* block);

 protected:
  void DoInit() override;
  void DoFinish() override;

  uint32_t count_ = 0;  // bytes hashed, modulo 2^32
  std::array<uint8_t, 64> block_{};
  std::array<uint32_t, 10> state_{};
};

class THash_RipeMD256 : public THash_MD4 {
 public:
  using THash_MD4::THash_MD4;
  int32_t DigestSize() const override { return 32; }
  std::string ClassName() const override { return "THash_RipeMD256"; }
  std::unique_ptr<THash> NewInstance(std::shared_ptr<TProtection> protection) const override;
  void Transform(const uint8_t* block) override;

 protected:
  void DoInit() override;
};

}  // namespace storage
