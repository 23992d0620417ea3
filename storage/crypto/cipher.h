// The block-cipher base with the system's only chaining mode.
//
// Every stored encrypted byte uses this mode with a new cipher per buffer:
// the start vector is E(16 x 0xFF) under the key, so it is constant per key
// and equal plaintext prefixes give equal ciphertext prefixes. The mode is
// bound by the container and table formats and must stay bit-exact; it gives
// secrecy only, no integrity.
//
// Chaining (B = block size, F = feedback, E/D = EncodeBlock/DecodeBlock):
//   encode, whole block P:   C = E(P ^ F); F ^= C
//   decode, whole block C:   P = D(C) ^ F; F ^= C
//   last part of n < B bytes, both ways: T = E(F); out = in ^ T[0..n); F ^= T
// The output has as many bytes as the input; nothing is padded. Consecutive
// calls on one object continue one chained stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exception.h"
#include "storage/crypto/hash.h"
#include "storage/crypto/protection.h"

namespace storage {

class ECipherException : public base::Exception {
 public:
  ECipherException(std::string message, int32_t error_code)
      : base::Exception(std::move(message)), error_code_(error_code) {}
  int32_t ErrorCode() const { return error_code_; }

 private:
  int32_t error_code_;
};

// ErrorCode of a cipher used before it was keyed.
constexpr int32_t errCipherNotInitialized = 3;

class TCipher : public TProtection {
 public:
  ~TCipher() override;

  virtual std::string ClassName() const { return "TCipher"; }

  // Hashes every byte of `key` (zero bytes included) with the hash class and
  // keys the cipher with the digest cut to KeySize(). The digest is then
  // destroyed by encrypting it with the new key.
  void InitKey(const std::string& key, const void* iv = nullptr);
  // Key setup from raw key bytes; the base does nothing.
  virtual void Init(const void* key, int32_t size, const void* iv);

  // Source and dest may be the same memory. Raise ECipherException (code 3)
  // when the cipher is not initialized.
  void EncodeBuffer(const void* source, void* dest, int32_t data_size);
  void DecodeBuffer(const void* source, void* dest, int32_t data_size);

  // One block in place; the base leaves it as it is.
  virtual void EncodeBlock(uint8_t* block);
  virtual void DecodeBlock(uint8_t* block);

  // Flags bit 0: keyed through InitKey; bit 1: initialized.
  virtual void SetFlag(int index, bool value);
  uint8_t Flags() const { return flags_; }
  bool Initialized() const { return (flags_ & 2) != 0; }

  // With an IV, Vector = its bytes; without, Vector = E(Vector). Then
  // Feedback = Vector and the cipher is initialized.
  virtual void SetStartVector(const void* iv);
  virtual void ResetFeedback();
  // Unkeys: Vector and Feedback become 0xFF bytes, Buffer and User zeros.
  virtual void Wipe();

  int32_t CipherBlockSize() const { return block_size_; }
  int32_t KeySize() const { return key_size_; }
  int32_t UserSize() const { return user_size_; }
  const uint8_t* Vector() const { return vector_; }
  const uint8_t* Feedback() const { return feedback_; }
  const uint8_t* Buffer() const { return buffer_; }
  const uint8_t* User() const { return user_; }

  THashClass HashClass() const { return hash_class_; }
  void SetHashClass(THashClass hash_class);
  THash& HashObject();

  void BeginAction(TPAction action) override;
  void EndAction(TPAction action) override;
  void ProcessChunk(void* buffer, int32_t size, TPAction action) override;

 protected:
  TCipher(int32_t block_size, int32_t key_size, int32_t user_size,
          std::shared_ptr<TProtection> protection);
  uint8_t* MutableUser() { return user_; }
  uint8_t* MutableFeedback() { return feedback_; }
  // The whole blocks of the mode, moving the feedback on; `in` and `out`
  // may be the same memory. Classes with a faster block function override
  // these; the results must stay those of EncodeBlock and DecodeBlock.
  virtual void EncodeChain(const uint8_t* in, uint8_t* out, int32_t blocks);
  virtual void DecodeChain(const uint8_t* in, uint8_t* out, int32_t blocks);
  [[noreturn]] void RaiseNotInitialized() const;
  void CheckInitialized() const;

 private:
  void PrepareAction(TPAction action);
  void Chain(const void* source, void* dest, int32_t data_size, bool encode);
  void EncodeTail(const uint8_t* in, uint8_t* out, int32_t size);

  int32_t block_size_;
  int32_t key_size_;
  int32_t user_size_;
  std::vector<uint8_t> storage_;  // Vector, Feedback, Buffer, User
  uint8_t* vector_;
  uint8_t* feedback_;
  uint8_t* buffer_;
  uint8_t* user_;
  uint8_t flags_ = 0;
  THashClass hash_class_;
  std::unique_ptr<THash> hash_object_;
};

}  // namespace storage
