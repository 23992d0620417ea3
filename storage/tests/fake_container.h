// A stand-in for the container store in tests: a memory store that knows
// the password it was opened with and whether it was opened read-only. A
// created container leaves a small file behind, so the name exists on disk.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "storage/files/memory_plain_file_system.h"
#include "storage/files/pfs_manager.h"

namespace storage_test {

class FakeContainer : public storage::TMemoryPlainFileSystem {
 public:
  explicit FakeContainer(const storage::TContainerRequest& r)
      : TMemoryPlainFileSystem(r.file_name, storage::fsmContainer),
        password_(r.password),
        read_only_(r.read_only) {}
  bool ReadOnly() const override { return read_only_; }
  bool Encrypted() const override { return !password_.empty(); }
  bool PasswordMatches(const std::string& p) const override { return p == password_; }

  static std::unique_ptr<storage::TAbstractPlainFileSystem> Make(
      const storage::TContainerRequest& r) {
    if (r.create) std::ofstream(r.file_name, std::ios::binary).write("SOLO", 4);
    return std::make_unique<FakeContainer>(r);
  }

 private:
  std::string password_;
  bool read_only_;
};

}  // namespace storage_test
