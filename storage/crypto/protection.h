// The common base of every cipher, hash and message-authentication object:
// a chain of protection objects that act together on a buffer, a stream, a
// file or a string.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/exception.h"

namespace base {
class TStream;
}

namespace storage {

class EProtection : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Action codes of the generic operations. Ciphers encrypt (0), decrypt (1) or
// encrypt (2) the data in place; hashes xor it with a hash chain (0, 1),
// replace it by digests of it (2) or only digest it (3). Wipe (4) first
// scrambles the object's own work area, then acts as 2.
enum TPAction : uint8_t {
  paEncode = 0,
  paDecode = 1,
  paScramble = 2,
  paCalc = 3,
  paWipe = 4,
};

// Bit n set = action n is carried out.
constexpr uint8_t kAllMethods = 0x1F;

class TProtection {
 public:
  explicit TProtection(std::shared_ptr<TProtection> protection = nullptr);
  virtual ~TProtection();
  TProtection(const TProtection&) = delete;
  TProtection& operator=(const TProtection&) = delete;

  // The object chained behind this one; every generic operation is
  // forwarded to it. Setting an object whose chain leads back to this one
  // raises EProtection and changes nothing.
  const std::shared_ptr<TProtection>& Protection() const { return protection_; }
  void SetProtection(std::shared_ptr<TProtection> protection);

  uint8_t Methods() const { return methods_; }
  void SetMethods(uint8_t methods) { methods_ = methods; }
  bool HasMethod(TPAction action) const { return (methods_ >> action) & 1; }

  virtual void BeginAction(TPAction action);
  virtual void EndAction(TPAction action);
  virtual void ProcessChunk(void* buffer, int32_t size, TPAction action);
  // A null dest means the source itself; a negative data_size means the
  // whole source from its start. Source and dest may be one stream.
  virtual void ProcessStream(base::TStream* source, base::TStream* dest, int32_t data_size,
                             TPAction action);
  // Processes in place when both names denote one file or dest is blank.
  virtual void ProcessFile(const std::string& source_name, const std::string& dest_name,
                           TPAction action);
  // Action 1 decodes the text from `format` first and returns raw bytes;
  // the others take the text as bytes and encode the result into `format`.
  virtual std::string ProcessText(const std::string& source, TPAction action, int32_t format);
  virtual int32_t ProcessBuffer(void* buffer, int32_t size, TPAction action);

 private:
  std::shared_ptr<TProtection> protection_;
  uint8_t methods_ = kAllMethods;
};

// Optional progress hook of ProcessStream (bytes done, total); none is
// installed by the system.
using TProtectionProgress = std::function<void(int64_t done, int64_t total)>;
void SetProtectionProgress(TProtectionProgress hook);

}  // namespace storage
