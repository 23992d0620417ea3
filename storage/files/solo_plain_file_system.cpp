/*
 * Presents one container as a file system of the engine: the constructor creates or opens the
 * container, and later calls are passed on to it, with files handed out as TSoloFile objects.
 * OpenFile checks the base class's open list and refuses a name that is already there. Each
 * TSoloFile keeps a reference to the container, so the files must be gone before container_ is
 * destroyed. The factory at the end gives the registry such stores through the base class pointer.
 */
#include "storage/files/solo_plain_file_system.h"

#include <algorithm>

#include "platform/base/exception.h"
#include "storage/collation.h"
#include "storage/container/solo_file_system.h"
#include "storage/files/solo_file.h"

namespace storage {

namespace {

constexpr int32_t kAnyFile = 0x3F;

// The mode of the container as a whole; TSoloFile chooses the modes of the files inside it.
// Creation takes precedence over read_only.
uint16_t ContainerMode(bool read_only, bool create) {
  if (create) return omCreate;
  return read_only ? omRead | omShareDenyNone : omReadWrite | omShareDenyWrite;
}

}  // namespace

// An extent thus spans 1,200 bytes for compact, 32,768 for normal and 131,072 for large. A value
// outside the enumeration gets the normal geometry.
TContainerGeometry GeometryOf(TDatabaseFileMode mode) {
  switch (mode) {
    case TDatabaseFileMode::dfmCompact: return {600, 2};
    case TDatabaseFileMode::dfmLarge: return {8192, 16};
    case TDatabaseFileMode::dfmNormal: break;
  }
  return {4096, 8};
}

TSoloPlainFileSystem::TSoloPlainFileSystem(const std::string& file_name,
                                           const std::string& password,
                                           TFileStoreMode store_mode, TDatabaseFileMode file_mode,
                                           bool read_only, bool in_memory, bool create)
    : TAbstractPlainFileSystem(file_name, store_mode), in_memory_(in_memory) {
  const TContainerGeometry geometry = GeometryOf(file_mode);
  container_ = std::make_unique<TSoloFileSystem>(
      file_name, ContainerMode(read_only, create),
      TContainerOptions{.password = password,
                        .in_memory = in_memory,
                        .page_size = geometry.page_size,
                        .extent_page_count = geometry.extent_page_count});
  // Taken from the header and not from `geometry`, since an existing container may have been
  // created with another file mode.
  container_->Directory().SetExtentThreshold(container_->PageFile().Header().ExtentSize());
}

TSoloPlainFileSystem::~TSoloPlainFileSystem() {
  // The files close their handles through the container: they go first.
  FreeOpenFiles();
}

bool TSoloPlainFileSystem::ReadOnly() const { return container_->ReadOnly(); }

bool TSoloPlainFileSystem::Encrypted() const { return container_->IsEncrypted(); }

bool TSoloPlainFileSystem::PasswordMatches(const std::string& password) const {
  return !container_->IsEncrypted() || password == container_->Password();
}

bool TSoloPlainFileSystem::NamesEqual(const std::string& a, const std::string& b) const {
  // FindOpenFile compares through this override, so OpenFile also refuses a spelling that the
  // collation holds equal to an open name.
  return CollateCompareText(a.c_str(), b.c_str()) == 0;
}

TAbstractFile* TSoloPlainFileSystem::OpenFile(const std::string& file_name, bool create,
                                              bool exclusive, bool read_only) {
  if (FindOpenFile(file_name) != nullptr)
    throw base::Exception("TSoloPlainFileSystem.OpenFile - File \"" + file_name +
                          "\" is already open.");
  // The unique_ptr keeps ownership until the file is open and listed; an exception from either
  // step deletes the object.
  auto f = std::make_unique<TSoloFile>(*container_, this, file_name, read_only, exclusive);
  f->Open(create);
  AddOpenFile(f.get());
  return f.release();
}

// Deleting is enough, as the destructor of TSoloFile closes the handle; the caller's pointer is
// dead afterwards.
void TSoloPlainFileSystem::CloseFile(TAbstractFile* f) { delete f; }

bool TSoloPlainFileSystem::DeleteFile(const std::string& file_name) {
  return container_->DeleteFile(file_name);
}

bool TSoloPlainFileSystem::RenameFile(const std::string& old_name, const std::string& new_name) {
  return container_->RenameFile(old_name, new_name);
}

bool TSoloPlainFileSystem::FileExists(const std::string& file_name) {
  return container_->FileExists(file_name);
}

void TSoloPlainFileSystem::GetFileList(const std::string& extension,
                                       std::vector<std::string>& list) {
  list.clear();
  TSearchRec sr;
  // The extension joins the pattern as it stands, so a dot has to come from the caller.
  for (int32_t found = container_->FindFirst("\\*" + extension, kAnyFile, sr); found == 0;
       found = container_->FindNext(sr)) {
    // The length test keeps the subtraction below from wrapping around. With ".dat", "orders.dat"
    // is listed as "orders".
    if ((sr.Attr & faDirectory) != 0 || sr.Name.size() < extension.size()) continue;
    const std::string name = sr.Name.substr(0, sr.Name.size() - extension.size());
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  }
  container_->FindClose(sr);
}

TContainerFactory SoloContainerFactory() {
  return [](const TContainerRequest& r) -> std::unique_ptr<TAbstractPlainFileSystem> {
    return std::make_unique<TSoloPlainFileSystem>(r.file_name, r.password, fsmContainer,
                                                  r.file_mode, r.read_only, r.in_memory,
                                                  r.create);
  };
}

void RegisterSoloContainerStore() { SetDefaultContainerFactory(SoloContainerFactory()); }

}  // namespace storage
