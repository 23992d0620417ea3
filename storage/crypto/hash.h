// The hash base class and the two checksums built on it: THash_XOR32 (the
// library's own 16-bit-step XOR) and THash_CRC32 (the CRC-32 of zlib).
//
// A hash is ready after Init, accumulates with AddData, and holds its digest
// after Finish until the next Init. Init and Finish notify the chained
// protection: a TMAC keys the fresh state and finishes the digest; any other
// chained object processes the finished digest in place with action 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "storage/crypto/protection.h"
#include "storage/crypto/string_format.h"

namespace storage {

class THash : public TProtection {
 public:
  explicit THash(std::shared_ptr<TProtection> protection = nullptr);

  void Init();
  virtual void AddData(const void* data, int32_t size) = 0;
  void Finish();
  // The digest area: the state words while hashing, the digest after Finish.
  virtual uint8_t* Digest() = 0;
  virtual int32_t DigestSize() const = 0;
  virtual std::string ClassName() const = 0;
  // A new object of the same class, for keying steps that must hash with it.
  virtual std::unique_ptr<THash> NewInstance(std::shared_ptr<TProtection> protection) const = 0;

  // Init, AddData, Finish, then the digest in the format (-1: Base64).
  std::string DigestOf(const void* buffer, int32_t size, int32_t format = fmtDEFAULT);

  // The class operations: a new hash of class H over the bytes, e.g.
  // THash::CalcBuffer<THash_CRC32>(data, size) is the engine's CRC string.
  template <class H>
  static std::string CalcBuffer(const void* buffer, int32_t size,
                                std::shared_ptr<TProtection> protection = nullptr,
                                int32_t format = fmtDEFAULT) {
    H hash(std::move(protection));
    return hash.DigestOf(buffer, size, format);
  }
  template <class H>
  static std::string CalcText(const std::string& value,
                              std::shared_ptr<TProtection> protection = nullptr,
                              int32_t format = fmtDEFAULT) {
    return CalcBuffer<H>(value.data(), static_cast<int32_t>(value.size()), std::move(protection),
                         format);
  }

  void BeginAction(TPAction action) override;
  void EndAction(TPAction action) override;
  void ProcessChunk(void* buffer, int32_t size, TPAction action) override;

 protected:
  virtual void DoInit() = 0;
  virtual void DoFinish() {}
};

using THashClass = std::unique_ptr<THash> (*)(std::shared_ptr<TProtection> protection);

template <class H>
std::unique_ptr<THash> MakeHash(std::shared_ptr<TProtection> protection) {
  return std::make_unique<H>(std::move(protection));
}

// Marker base of the checksums.
class TChecksum : public THash {
 public:
  using THash::THash;
};

// Init: 0. AddData: an odd size first xors the first two bytes (LE, a
// missing second byte as 0) into the low 16 bits and advances one byte; then
// per 16-bit LE value the word is rotated left by 5 and its low 16 bits
// xored with the value.
class THash_XOR32 : public TChecksum {
 public:
  using TChecksum::TChecksum;
  ~THash_XOR32() override;
  void AddData(const void* data, int32_t size) override;
  uint8_t* Digest() override { return reinterpret_cast<uint8_t*>(&word_); }
  int32_t DigestSize() const override { return 4; }
  std::string ClassName() const override { return "THash_XOR32"; }
  std::unique_ptr<THash> NewInstance(std::shared_ptr<TProtection> protection) const override;

 protected:
  void DoInit() override { word_ = 0; }
  // Little-endian word; this target is little-endian.
  uint32_t word_ = 0;
};

// The standard CRC-32 (start 0xFFFFFFFF, final inversion), digest as 4
// little-endian bytes.
class THash_CRC32 : public THash_XOR32 {
 public:
  using THash_XOR32::THash_XOR32;
  void AddData(const void* data, int32_t size) override;
  std::string ClassName() const override { return "THash_CRC32"; }
  std::unique_ptr<THash> NewInstance(std::shared_ptr<TProtection> protection) const override;

 protected:
  void DoInit() override { word_ = 0xFFFFFFFFu; }
  void DoFinish() override { word_ = ~word_; }
};

}  // namespace storage
