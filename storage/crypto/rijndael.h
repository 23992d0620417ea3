// Rijndael: the AES block function of FIPS-197 with 10, 12 or 14 rounds, and
// the system's own key expansion, which for 32-byte keys differs from
// AES-256 from round-key word 12 on (every stored key is 32 bytes). The
// expansion is bound by the container and table formats: keep it bit-exact.
//
// Key setup: the key bytes, zero-padded to 32, are read as little-endian
// words T0..T7; Nk = 4, 6 or 8. W starts with T0..T(Nk-1); each further pass
//   T0 ^= SubWord(RotWord(T(Nk-1))) ^ Rcon[pass]
//   Nk 4, 6: Tj ^= T(j-1), j = 1..Nk-1
//   Nk 8:    Tj ^= T(j-1), j = 1..7; T4 ^= SubWord(T3); Tj ^= T(j-1), j = 5..7
// appends T0..T(Nk-1) until W holds 4 x (rounds + 1) words.
//
// User area (480 bytes): the encryption round keys W0.. as little-endian
// words (240 bytes), then the decryption round keys of the equivalent
// inverse cipher (240 bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/crypto/cipher.h"

namespace storage {

class TCipher_Rijndael : public TCipher {
 public:
  // A non-empty password keys the cipher (InitKey with no IV); an empty one
  // leaves it unkeyed.
  explicit TCipher_Rijndael(const std::string& password = "",
                            std::shared_ptr<TProtection> protection = nullptr);
  ~TCipher_Rijndael() override;

  static void GetSizes(int32_t& block_size, int32_t& key_size, int32_t& user_size);

  std::string ClassName() const override { return "TCipher_Rijndael"; }
  void Init(const void* key, int32_t size, const void* iv) override;
  void EncodeBlock(uint8_t* block) override;
  void DecodeBlock(uint8_t* block) override;
  int32_t Rounds() const { return rounds_; }

  void Wipe() override;

  // Encodes `count` buffers of `size` bytes each in place, every one from
  // the start vector: the bytes of ResetFeedback and EncodeBuffer for one
  // buffer after the other, with the chains of several buffers interleaved.
  // The feedback is left undefined: ResetFeedback before the next use.
  void EncodeBuffersFromStart(uint8_t* const* buffers, int32_t count, int32_t size);
  static constexpr int kMaxChains = 8;

  // The encryption round-key word i (0 <= i < 4 x (Rounds() + 1)).
  uint32_t RoundKeyWord(int index) const;

 protected:
  void EncodeChain(const uint8_t* in, uint8_t* out, int32_t blocks) override;
  void DecodeChain(const uint8_t* in, uint8_t* out, int32_t blocks) override;

 private:
  int32_t rounds_ = 14;
  // Word copies of the two halves of User for the table path.
  alignas(16) uint32_t encode_keys_[60] = {};
  alignas(16) uint32_t decode_keys_[60] = {};
};

// The block function runs on AES-NI where the processor has it, else on
// lookup tables; both give the same bytes. Tests and benchmarks may force
// the table path.
bool RijndaelHasAesNi();
void RijndaelUseAesNi(bool use);

// The cipher registry: classes by name without "T" and the part up to the
// first underscore ("Rijndael"). Nothing in the system looks one up.
std::unique_ptr<TCipher> CreateCipherByName(const std::string& name, const std::string& password);

}  // namespace storage
