// A table file held in memory. Its contents exist only while it is open; the
// memory store keeps it open until the file is deleted or the store freed.
#pragma once

#include <memory>

#include "platform/base/stream.h"
#include "storage/files/abstract_file.h"

namespace storage {

class TMemoryFile : public TAbstractFile {
 public:
  using TAbstractFile::TAbstractFile;
  ~TMemoryFile() override;

  base::TMemoryStream* Stream() const { return stream_.get(); }  // nullptr while closed

  void SetSize(int64_t size) override;
  void Close() override;
  void Flush() override {}
  // Only creation exists: Open(false) raises "TMemoryFile.Open - File cannot
  // be open, only creation is available.".
  void Open(bool create) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override;
  int64_t Write(const void* buffer, int64_t count) override;

 private:
  base::TMemoryStream& Checked() const;

  std::unique_ptr<base::TMemoryStream> stream_;
};

}  // namespace storage
