// The memory store (store mode 3): table files held in memory for the life
// of the store. CloseFile leaves a file open, so its contents last until the
// file is deleted or the store freed. Names compare ignoring ASCII case.
#pragma once

#include "storage/files/plain_file_system.h"

namespace storage {

class TMemoryPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  TMemoryPlainFileSystem(const std::string& name, TFileStoreMode store_mode = fsmMemory)
      : TAbstractPlainFileSystem(name, store_mode) {}

  // An open file of that name is handed out again, rewound (emptied with
  // create) and with the requested ReadOnly.
  TAbstractFile* OpenFile(const std::string& file_name, bool create, bool exclusive,
                          bool read_only) override;
  void CloseFile(TAbstractFile*) override {}
  bool DeleteFile(const std::string& file_name) override;
  // Refuses a new name that another file already has.
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
  bool FileExists(const std::string& file_name) override { return FindOpenFile(file_name) != nullptr; }
  void GetFileList(const std::string& extension, std::vector<std::string>& list) override;
  bool NamesEqual(const std::string& a, const std::string& b) const override;
};

}  // namespace storage
