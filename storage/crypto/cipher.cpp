/*
 * Holds the state of a block cipher, chains blocks through a feedback block and fits the result
 * into the chunk actions of TProtection. InitKey hashes the key and passes the digest to Init; the
 * cipher is usable once SetStartVector has set flag bit 1. EncodeBuffer and DecodeBuffer both go
 * through Chain, which moves Feedback on, so calls continue one stream until ResetFeedback returns
 * it to the start vector. The block functions here change nothing; a real cipher overrides them.
 */
#include "storage/crypto/cipher.h"

#include <algorithm>
#include <cstring>

#include "storage/crypto/cipher_bytes.h"
#include "storage/crypto/md4_hash.h"

namespace storage {

// The four areas share one allocation: with a block size of 16 and a user size of 100 it has 148
// bytes and User starts at 48. The pointers refer into storage_, so it must not be resized
// afterwards.
TCipher::TCipher(int32_t block_size, int32_t key_size, int32_t user_size,
                 std::shared_ptr<TProtection> protection)
    : TProtection(std::move(protection)),
      block_size_(block_size),
      key_size_(key_size),
      user_size_(user_size),
      storage_(static_cast<size_t>(3 * block_size + user_size)),
      vector_(storage_.data()),
      feedback_(vector_ + block_size),
      buffer_(feedback_ + block_size),
      user_(buffer_ + block_size),
      hash_class_(&MakeHash<THash_RipeMD256>) {
  TCipher::Wipe();
}

// An override of Wipe in a derived class is not reached from here, so secrets kept outside
// storage_ must be cleared by the class that owns them.
TCipher::~TCipher() { TCipher::Wipe(); }

void TCipher::SetHashClass(THashClass hash_class) {
  hash_class_ = hash_class;
  hash_object_.reset();
}

THash& TCipher::HashObject() {
  if (!hash_object_) hash_object_ = hash_class_(nullptr);
  return *hash_object_;
}

void TCipher::InitKey(const std::string& key, const void* iv) {
  THash& hash = HashObject();
  hash.Init();
  hash.AddData(key.data(), static_cast<int32_t>(key.size()));
  hash.Finish();
  const int32_t size = std::min(hash.DigestSize(), key_size_);
  Init(hash.Digest(), size, iv);
  // Init must have initialized the cipher by now, or this call raises. It also moves Feedback,
  // which is why the reset follows.
  EncodeBuffer(hash.Digest(), hash.Digest(), hash.DigestSize());
  ResetFeedback();
  SetFlag(0, true);
}

void TCipher::Init(const void*, int32_t, const void*) {}

void TCipher::EncodeBlock(uint8_t*) {}
void TCipher::DecodeBlock(uint8_t*) {}

void TCipher::SetFlag(int index, bool value) {
  const auto bit = static_cast<uint8_t>(1u << index);
  flags_ = value ? static_cast<uint8_t>(flags_ | bit) : static_cast<uint8_t>(flags_ & ~bit);
}

void TCipher::SetStartVector(const void* iv) {
  if (iv != nullptr) {
    std::memcpy(vector_, iv, static_cast<size_t>(block_size_));
  } else {
    // The block function must already be keyed. After a Wipe, Vector holds 0xFF bytes and the
    // result depends on the key alone; a repeated call without a Wipe encrypts the previous vector
    // and gives another one.
    EncodeBlock(vector_);
  }
  std::memcpy(feedback_, vector_, static_cast<size_t>(block_size_));
  SetFlag(1, true);
}

void TCipher::ResetFeedback() {
  // Buffer receives the last Feedback only if the stream has moved, so a second reset in a row
  // does not overwrite the value saved by the first.
  if (std::memcmp(feedback_, vector_, static_cast<size_t>(block_size_)) != 0) {
    std::memcpy(buffer_, feedback_, static_cast<size_t>(block_size_));
    std::memcpy(feedback_, vector_, static_cast<size_t>(block_size_));
  }
}

// One pass of the final values: the secrets are overwritten before the
// memory is reused or freed.
void TCipher::Wipe() {
  SetFlag(0, false);
  SetFlag(1, false);
  const size_t blocks = 2 * static_cast<size_t>(block_size_);
  std::memset(vector_, 0xFF, blocks);                        // Vector, Feedback
  std::memset(buffer_, 0x00, storage_.size() - blocks);      // Buffer, User
  // The empty asm counts as a reader of the memory, so the compiler cannot drop the fills as dead
  // stores.
  asm volatile("" : : "r"(storage_.data()) : "memory");
}

void TCipher::RaiseNotInitialized() const {
  throw ECipherException(ClassName() + " is not initialized call Init() or InitKey() before.",
                         errCipherNotInitialized);
}

void TCipher::CheckInitialized() const {
  if (!Initialized()) RaiseNotInitialized();
}

void TCipher::EncodeChain(const uint8_t* in, uint8_t* out, int32_t blocks) {
  const auto b = static_cast<size_t>(block_size_);
  for (int32_t i = 0; i < blocks; ++i, in += b, out += b) {
    XorBuffers(in, feedback_, block_size_, out);
    EncodeBlock(out);
    // Feedback gathers every ciphertext block: after two blocks it is F0 ^ C1 ^ C2, not just C2.
    XorBuffers(feedback_, out, block_size_, feedback_);
  }
}

void TCipher::DecodeChain(const uint8_t* in, uint8_t* out, int32_t blocks) {
  const auto b = static_cast<size_t>(block_size_);
  for (int32_t i = 0; i < blocks; ++i, in += b, out += b) {
    // Decoding in place overwrites the ciphertext, which the feedback step below still needs.
    std::memcpy(buffer_, in, b);
    std::memcpy(out, in, b);
    DecodeBlock(out);
    XorBuffers(out, feedback_, block_size_, out);
    XorBuffers(feedback_, buffer_, block_size_, feedback_);
  }
}

// A part shorter than a block is always a last part: T = E(F), out = in ^ T,
// F ^= T, and Buffer keeps T.
void TCipher::EncodeTail(const uint8_t* in, uint8_t* out, int32_t size) {
  std::memcpy(buffer_, feedback_, static_cast<size_t>(block_size_));
  EncodeBlock(buffer_);
  XorBuffers(in, buffer_, size, out);
  XorBuffers(feedback_, buffer_, block_size_, feedback_);
}

void TCipher::Chain(const void* source, void* dest, int32_t data_size, bool encode) {
  CheckInitialized();
  // The block size test also guards the division below. Empty data on a cipher that is not
  // initialized still raises, because the check comes first.
  if (data_size <= 0 || block_size_ <= 0) return;
  const auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(dest);
  const int32_t blocks = data_size / block_size_;
  if (encode) {
    EncodeChain(in, out, blocks);
  } else {
    DecodeChain(in, out, blocks);
  }
  const int32_t done = blocks * block_size_;
  // With 16-byte blocks, 40 bytes make two whole blocks and a tail of 8. The tail step serves
  // decoding too, as a second xor with the same T restores the input. Two calls of 20 bytes differ
  // from one of 40, so every part but the last must be a multiple of the block size.
  if (done < data_size) EncodeTail(in + done, out + done, data_size - done);
}

void TCipher::EncodeBuffer(const void* source, void* dest, int32_t data_size) {
  Chain(source, dest, data_size, true);
}

void TCipher::DecodeBuffer(const void* source, void* dest, int32_t data_size) {
  Chain(source, dest, data_size, false);
}

void TCipher::PrepareAction(TPAction action) {
  if (!Initialized()) RaiseNotInitialized();
  // Feedback stays where the data left it, so it can still be read after a paCalc pass.
  if (action == paCalc) return;
  if (action == paWipe) {
    ScrambleBuffer(TimeSeed(), buffer_, block_size_);
  } else {
    ResetFeedback();
  }
}

void TCipher::BeginAction(TPAction action) {
  PrepareAction(action);
  TProtection::BeginAction(action);
}

void TCipher::EndAction(TPAction action) {
  TProtection::EndAction(action);
  PrepareAction(action);
}

void TCipher::ProcessChunk(void* buffer, int32_t size, TPAction action) {
  // Layers come off in the reverse of the order they went on: decoding runs this cipher before the
  // base step, the other actions run it after.
  if (action == paDecode) {
    if (HasMethod(action)) DecodeBuffer(buffer, buffer, size);
    TProtection::ProcessChunk(buffer, size, action);
    return;
  }
  TProtection::ProcessChunk(buffer, size, action);
  if (HasMethod(action)) EncodeBuffer(buffer, buffer, size);
}

}  // namespace storage
