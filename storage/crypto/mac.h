// A message-authentication code built on a hash: chained to a hash, it xors
// the digest of its password into the hash's fresh initial state, and lets
// its own chained protection process the finished digest.
#pragma once

#include <memory>
#include <string>

#include "storage/crypto/hash.h"

namespace storage {

class TMAC : public TProtection {
 public:
  explicit TMAC(std::string password = "", std::shared_ptr<TProtection> protection = nullptr);
  ~TMAC() override;

  const std::string& Password() const { return password_; }
  void SetPassword(std::string password);

  // Run by a chained hash's Init and Finish.
  virtual void KeyHash(THash& hash);
  virtual void FinishHash(THash& hash);

 private:
  std::string password_;
};

}  // namespace storage
