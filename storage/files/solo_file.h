// A table file inside a container: the file operations of the engine mapped
// onto the container's own file handles.
//
// Open modes handed to the container (TOpenMode): omReadWrite or omRead,
// plus omShareExclusive or omShareDenyNone; omCreate creates, replacing a
// file of that name. Files lie in the container's root directory.
//
// Write with a count of 0 cuts the file at the position, as every table file
// does; engine code truncates with SetSize.
#pragma once

#include <cstdint>
#include <string>

#include "storage/files/abstract_file.h"

namespace storage {

class TSoloFileSystem;

class TSoloFile : public TAbstractFile {
 public:
  TSoloFile(TSoloFileSystem& container, TAbstractPlainFileSystem* owner, std::string file_name,
            bool read_only, bool exclusive);
  ~TSoloFile() override;

  TSoloFileSystem& Container() const { return container_; }
  int32_t FileHandle() const { return file_handle_; }  // -1 while closed
  const std::string& PathPrefix() const { return path_prefix_; }

  void SetExclusive(bool value) override;
  void SetReadOnly(bool value) override;
  // Raises "TSoloFile.SetSize - Cannot set the size of file "<path>"".
  void SetSize(int64_t size) override;
  void Close() override;
  void Flush() override;
  // Raises "Cannot create file "<path>"" or "Cannot open file "<path>"". An
  // existing file that cannot be opened for writing (the container is
  // read-only) opens read-only and reports ReadOnly() afterwards.
  void Open(bool create) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, base::TSeekOrigin origin) override;
  int64_t Write(const void* buffer, int64_t count) override;

 private:
  std::string Path() const { return path_prefix_ + Name(); }
  bool TryOpen(bool create, bool read_only);

  TSoloFileSystem& container_;
  int32_t file_handle_ = -1;
  std::string path_prefix_;
};

}  // namespace storage
