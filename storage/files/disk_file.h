// A table file in a directory on disk.
//
// Open binds: read-write unless ReadOnly; no sharing when Exclusive, shared
// reading and writing otherwise; CreateAlways with create, else OpenExisting.
// An existing file that cannot be opened for writing (no write permission
// bit at all, a read-only volume, or another handle denying writes) opens
// read-only and reports ReadOnly() afterwards.
#pragma once

#include <string>

#include "platform/base/file.h"
#include "storage/files/abstract_file.h"

namespace storage {

class TDiskFile : public TAbstractFile {
 public:
  // directory: the owning directory store's root, empty or ending in '/'.
  TDiskFile(TAbstractPlainFileSystem* owner, std::string directory, std::string file_name,
            bool read_only, bool exclusive);
  ~TDiskFile() override;

  int Handle() const { return file_.Descriptor(); }  // -1 while closed
  const std::string& Directory() const { return directory_; }
  std::string FullPath() const { return directory_ + Name(); }

  void SetExclusive(bool value) override;
  void SetReadOnly(bool value) override;
  void SetSize(int64_t size) override;
  void Close() override;
  void Flush() override;
  // Raises "Cannot create file "<path>"" or "Cannot open file "<path>"".
  void Open(bool create) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override;
  int64_t Write(const void* buffer, int64_t count) override;

 private:
  bool TryOpen(bool create, bool read_only);

  std::string directory_;
  base::File file_;
  int64_t position_ = 0;
};

}  // namespace storage
