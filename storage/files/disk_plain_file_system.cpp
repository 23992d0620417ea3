/*
 * Maps table names to paths by putting root_ in front, and tracks the files opened through it.
 * OpenFile lists each new TDiskFile, and CloseFile merely deletes it because the base destructor
 * takes it off the list. That list is consulted before a name is opened or deleted.
 */
#include "storage/files/disk_plain_file_system.h"

#include <memory>

#include "platform/base/exception.h"
#include "platform/base/fs.h"
#include "platform/base/strings.h"
#include "storage/files/disk_file.h"

namespace storage {

TDiskPlainFileSystem::TDiskPlainFileSystem(const std::string& name, TFileStoreMode store_mode)
    : TAbstractPlainFileSystem(name, store_mode),
      root_(name.empty() ? name : base::IncludeTrailingSlash(name)) {}

TAbstractFile* TDiskPlainFileSystem::OpenFile(const std::string& file_name, bool create,
                                              bool exclusive, bool read_only) {
  if (FindOpenFile(file_name) != nullptr)
    throw base::Exception("TDiskPlainFileSystem.OpenFile - File \"" + FullName(file_name) +
                          "\" is already open.");
  // The unique_ptr frees the file if Open raises; RemoveOpenFile then runs for a file that was not
  // yet listed.
  auto f = std::make_unique<TDiskFile>(this, root_, file_name, read_only, exclusive);
  f->Open(create);
  AddOpenFile(f.get());
  return f.release();
}

void TDiskPlainFileSystem::CloseFile(TAbstractFile* f) { delete f; }

bool TDiskPlainFileSystem::DeleteFile(const std::string& file_name) {
  if (FindOpenFile(file_name) != nullptr) return false;
  return base::DeleteFile(FullName(file_name));
}

bool TDiskPlainFileSystem::RenameFile(const std::string& old_name, const std::string& new_name) {
  return base::RenameFileNoReplace(FullName(old_name), FullName(new_name));
}

bool TDiskPlainFileSystem::FileExists(const std::string& file_name) {
  return base::FileExists(FullName(file_name));
}

void TDiskPlainFileSystem::GetFileList(const std::string& extension,
                                       std::vector<std::string>& list) {
  list.clear();
  for (const base::DirEntry& e : base::ListDirectory(root_.empty() ? "." : root_)) {
    // With extension ".dat", "A.dat" is listed as "A", while a file named just ".dat" is skipped
    // because nothing would remain.
    if (e.is_directory || !base::EndsWith(e.name, extension) || e.name.size() == extension.size())
      continue;
    list.push_back(e.name.substr(0, e.name.size() - extension.size()));
  }
}

}  // namespace storage
