/*
 * Keeps the list of open files that the store kinds share: lookup by name, removal, and a final
 * freeing that deletes from the back until the list is empty.
 */
#include "storage/files/plain_file_system.h"

#include <algorithm>

namespace storage {

TAbstractPlainFileSystem::~TAbstractPlainFileSystem() { FreeOpenFiles(); }

void TAbstractPlainFileSystem::FreeOpenFiles() {
  while (!open_files_.empty()) delete open_files_.back();  // each takes itself out
}

TAbstractFile* TAbstractPlainFileSystem::FindOpenFile(const std::string& file_name) const {
  for (TAbstractFile* f : open_files_)
    if (NamesEqual(f->Name(), file_name)) return f;
  return nullptr;
}

void TAbstractPlainFileSystem::RemoveOpenFile(TAbstractFile* f) {
  // A pointer that is not in the list changes nothing.
  auto it = std::find(open_files_.begin(), open_files_.end(), f);
  if (it != open_files_.end()) open_files_.erase(it);
}

}  // namespace storage
