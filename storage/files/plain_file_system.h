// A named set of table files of one store mode, and the store facts the
// registry and the engine share.
//
// A plain file system owns every file it hands out: OpenFile returns a plain
// pointer that stays valid until CloseFile (or the system's destruction).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/files/abstract_file.h"

namespace storage {

// Store modes, passed as a byte; any other value is unknown.
using TFileStoreMode = uint8_t;
constexpr TFileStoreMode fsmDirectory = 1;
constexpr TFileStoreMode fsmContainer = 2;
constexpr TFileStoreMode fsmMemory = 3;

// Page geometry class of a new container: 600, 4096 or 8192 bytes a page.
enum class TDatabaseFileMode : uint8_t { dfmCompact, dfmNormal, dfmLarge };

class TAbstractPlainFileSystem {
 public:
  TAbstractPlainFileSystem(std::string name, TFileStoreMode store_mode)
      : name_(std::move(name)), store_mode_(store_mode) {}
  // Frees every file still open.
  virtual ~TAbstractPlainFileSystem();
  TAbstractPlainFileSystem(const TAbstractPlainFileSystem&) = delete;
  TAbstractPlainFileSystem& operator=(const TAbstractPlainFileSystem&) = delete;

  const std::string& Name() const { return name_; }
  TFileStoreMode StoreMode() const { return store_mode_; }
  const std::vector<TAbstractFile*>& OpenFiles() const { return open_files_; }

  virtual TAbstractFile* OpenFile(const std::string& file_name, bool create, bool exclusive,
                                  bool read_only) = 0;
  virtual void CloseFile(TAbstractFile* f) = 0;
  virtual bool DeleteFile(const std::string& file_name) = 0;
  virtual bool RenameFile(const std::string& old_name, const std::string& new_name) = 0;
  virtual bool FileExists(const std::string& file_name) = 0;
  // The names (without extension) of the store's files with that extension.
  virtual void GetFileList(const std::string& extension, std::vector<std::string>& list) = 0;

  // Container stores answer these; directory and memory stores are never
  // read-only as a whole and never encrypted.
  virtual bool ReadOnly() const { return false; }
  virtual bool Encrypted() const { return false; }
  // true when password is the one the store was opened with (always for a
  // store without encryption).
  virtual bool PasswordMatches(const std::string& /*password*/) const { return true; }

  // The first open file of that name, or nullptr; names compare as the store
  // compares them (NamesEqual).
  TAbstractFile* FindOpenFile(const std::string& file_name) const;
  virtual bool NamesEqual(const std::string& a, const std::string& b) const { return a == b; }

  void AddOpenFile(TAbstractFile* f) { open_files_.push_back(f); }
  void RemoveOpenFile(TAbstractFile* f);

 protected:
  // Frees the files still open; a kind whose files need its own state to
  // close calls it from its destructor.
  void FreeOpenFiles();

 private:
  std::string name_;
  TFileStoreMode store_mode_;
  std::vector<TAbstractFile*> open_files_;
};

}  // namespace storage
