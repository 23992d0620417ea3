/*
 * Uses the open-file list as the store itself: a file exists for as long as it is listed. OpenFile
 * hands out a listed object again or adds a new one, and DeleteFile destroys the object, whose
 * destructor takes it off the list.
 */
#include "storage/files/memory_plain_file_system.h"

#include <memory>

#include "platform/base/strings.h"
#include "storage/files/memory_file.h"

namespace storage {

bool TMemoryPlainFileSystem::NamesEqual(const std::string& a, const std::string& b) const {
  return base::SameText(a, b);
}

TAbstractFile* TMemoryPlainFileSystem::OpenFile(const std::string& file_name, bool create,
                                                bool exclusive, bool read_only) {
  // Repeated opens return the same object, so its users share one position and one read-only flag.
  if (TAbstractFile* f = FindOpenFile(file_name)) {
    if (create) f->SetSize(0);
    f->SetPosition(0);
    f->SetReadOnly(read_only);
    return f;
  }
  auto f = std::make_unique<TMemoryFile>(this, file_name, read_only, exclusive);
  // For an unlisted name without create this raises, and the unique_ptr frees the unused object.
  f->Open(create);
  AddOpenFile(f.get());
  return f.release();
}

bool TMemoryPlainFileSystem::DeleteFile(const std::string& file_name) {
  TAbstractFile* f = FindOpenFile(file_name);
  delete f;
  return f != nullptr;
}

bool TMemoryPlainFileSystem::RenameFile(const std::string& old_name,
                                        const std::string& new_name) {
  TAbstractFile* f = FindOpenFile(old_name);
  if (f == nullptr) return false;
  TAbstractFile* other = FindOpenFile(new_name);
  // Finding the file itself is allowed, so "a.dat" can become "A.dat".
  if (other != nullptr && other != f) return false;
  f->SetName(new_name);
  return true;
}

void TMemoryPlainFileSystem::GetFileList(const std::string& extension,
                                         std::vector<std::string>& list) {
  list.clear();
  const std::string ext = base::LowerCase(extension);
  for (TAbstractFile* f : OpenFiles()) {
    const std::string& n = f->Name();
    // The length test comes first because the unsigned subtraction would wrap for a name shorter
    // than the extension.
    if (n.size() >= ext.size() && base::LowerCase(n.substr(n.size() - ext.size())) == ext)
      list.push_back(n.substr(0, n.size() - ext.size()));
  }
}

}  // namespace storage
