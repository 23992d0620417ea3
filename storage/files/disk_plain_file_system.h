// The directory store (store mode 1): table files in one directory on disk.
//
// An empty root means the process's current directory. Names are the
// file system's own: case-sensitive, so "A.dat" and "a.dat" are two files.
#pragma once

#include "storage/files/plain_file_system.h"

namespace storage {

class TDiskPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  TDiskPlainFileSystem(const std::string& name, TFileStoreMode store_mode = fsmDirectory);

  const std::string& Root() const { return root_; }  // empty or ending in '/'
  std::string FullName(const std::string& file_name) const { return root_ + file_name; }

  // Raises "TDiskPlainFileSystem.OpenFile - File "<full name>" is already
  // open." for a name already open here.
  TAbstractFile* OpenFile(const std::string& file_name, bool create, bool exclusive,
                          bool read_only) override;
  void CloseFile(TAbstractFile* f) override;
  // Refuses a file that is open here: unlinking it would lose later writes.
  bool DeleteFile(const std::string& file_name) override;
  // Never replaces an existing file.
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
  bool FileExists(const std::string& file_name) override;
  void GetFileList(const std::string& extension, std::vector<std::string>& list) override;

 private:
  std::string root_;
};

}  // namespace storage
