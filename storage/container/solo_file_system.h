// The file system inside one container: directories and files in the
// container's pages, reached through integer handles.
//
// Results: handles and counts are >= 0; a negative result or false is a
// failure whose code is in LastError(). The public methods are the
// boundary where the layers' TStorageError (storage_error.h) becomes that
// code; every other exception passes them as raised.
//   -6   the handle is not open (FileSetSize)
//   -7 .. -13 page input and output (see page_file.h)
//   -16  a file to be created exists and cannot be deleted (it is open)
//   -17  no space (OnOutOfSpace fires each time)
//   -18  writing refused: the container is read-only or the handle was
//        opened for reading; nothing was changed
//   -19  a negative file position
//
// A wrong container password is refused when the container opens. The
// 16-bit check of the password header is backed by the first directory
// entry, which must decrypt to its fixed zero and flag bytes; a container
// that has no directory page yet cannot be checked that way.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/container/container_options.h"
#include "storage/container/directory.h"
#include "storage/container/free_space.h"
#include "storage/container/huge_file.h"
#include "storage/container/page_file.h"
#include "storage/container/page_map.h"

namespace storage {

constexpr int32_t errHandleNotOpen = -6;
constexpr int32_t errCannotReplace = -16;
constexpr int32_t errWriteRefused = -18;
constexpr int32_t errBadPosition = -19;

class TSoloFileSystem;
using TSoloProgressEvent = std::function<void(TSoloFileSystem& sender, double percent_done, bool& cancel)>;
using TNotifyEvent = std::function<void(TSoloFileSystem& sender)>;
// Edits the password; leaving cancel true gives up.
using TSoloPasswordEvent = std::function<void(TSoloFileSystem& sender, const std::string& file_name,
                                              std::string& password, bool& cancel)>;

struct TUserFileHandle {
  int32_t ItemNo = -1;
  int64_t Position = 0;
  int32_t Mode = 0;
  std::string Key;  // the file's own data key, empty without a password of its own
};

class TSoloFileSystem {
 public:
  // `mode` is a TOpenMode: omCreate creates (in memory over an existing
  // file: opens it read-write); other modes open, read-only when
  // (mode & 3) == omRead. Raises "TSoloFileSystem.Create - invalid password
  // specified, file name = "<name>"" for a wrong password, and the page
  // file's messages.
  TSoloFileSystem(const std::string& file_name, uint16_t mode, TContainerOptions options = {});
  ~TSoloFileSystem();
  TSoloFileSystem(const TSoloFileSystem&) = delete;
  TSoloFileSystem& operator=(const TSoloFileSystem&) = delete;

  bool IsEncrypted() const { return page_file_->Encrypted(); }

  int32_t FileOpen(const std::string& file_name, int32_t mode, const std::string& password = "",
                   const std::string& question = "", const std::string& answer = "");
  void FileClose(int32_t handle);
  int32_t FileRead(int32_t handle, void* buffer, int32_t count);
  int32_t FileWrite(int32_t handle, const void* buffer, int32_t count);
  int64_t FileSeek(int32_t handle, base::TSeekOrigin origin, int64_t offset);
  int64_t FileSetSize(int32_t handle, int64_t new_size);
  // The file's size through an open handle; -6 when not open.
  int64_t FileGetSize(int32_t handle);
  void Flush();

  bool DeleteFile(const std::string& file_name);
  bool RenameFile(const std::string& old_name, const std::string& new_name);
  bool FileExists(const std::string& file_name) const;
  int32_t FindFirst(const std::string& path, int32_t attr, TSearchRec& sr);
  int32_t FindNext(TSearchRec& sr);
  void FindClose(TSearchRec& sr);
  bool ForceDirectories(const std::string& path);
  bool DirectoryExists(const std::string& path);
  int64_t GetContainerSize() const;

  void DoProgress(double percent_done);
  void DoOutOfSpace();

  // Whole-container rewrites into a fresh copy that takes the container's
  // place (container_rewrite.h): compaction and repair, and a new password
  // (or none). false for a read-only or in-memory container; handles opened
  // before are gone afterwards.
  bool RepairFile(std::string& log, bool repair);
  bool ChangePassword(const std::string& new_password, const std::string& question = "",
                      const std::string& answer = "");
  // Set when a rewrite could put neither the copy nor the original back in
  // place: the object is then closed (every call fails cleanly) and the
  // original content lies under this name.
  const std::string& BackupFileName() const { return backup_file_name_; }

  int32_t LastError() const { return last_error_; }
  bool ReadOnly() const { return read_only_; }
  bool Exclusive() const { return exclusive_; }
  bool InMemory() const { return in_memory_; }
  const std::string& FileName() const { return file_name_; }
  const std::string& Password() const { return password_; }
  uint16_t Mode() const { return mode_; }
  bool Cancel() const { return cancel_; }

  // The layers, for repair, compaction and checks.
  TPageFileManager& PageFile() { return *page_file_; }
  TDIRManager& Directory() { return *directory_; }
  TFreeSpaceManager& FreeSpace() { return *free_space_; }
  TUserFilePageMapManager& FileMaps() { return *file_maps_; }

  TSoloProgressEvent OnProgress;
  TNotifyEvent OnOutOfSpace;
  TSoloPasswordEvent OnPassword;

 private:
  friend class TContainerRewrite;

  TUserFileHandle* FindHandle(int32_t handle);
  bool Writable(const TUserFileHandle& h) const;
  int32_t FileCreate(const std::string& file_name, const std::string& password,
                     const std::string& question, const std::string& answer);
  void DoPassword(const std::string& file_name, std::string& password, bool& cancel);
  int32_t Refuse(int32_t code);
  // Refuse for a storage failure; a want of space fires OnOutOfSpace.
  int32_t Report(const TStorageFailure& failure);
  // Zeroes the bytes after the file's end in its last page, so that a gap
  // made by growing reads as zeros.
  void ZeroTail(const FileRec& rec, uint8_t encryption, const std::string& key);
  void CutToSize(int32_t item, FileRec& rec);
  int32_t TransferPages(const TIntegerArray& pages, int64_t position, int64_t count, bool write,
                        uint8_t* buffer, uint8_t encryption, const std::string& key,
                        int32_t first_index, int32_t fresh_from);

  std::unique_ptr<TPageFileManager> page_file_;
  std::unique_ptr<TDIRManager> directory_;
  std::unique_ptr<TFreeSpaceManager> free_space_;
  std::unique_ptr<TUserFilePageMapManager> file_maps_;
  std::map<int32_t, TUserFileHandle> handles_;
  int32_t handle_counter_ = -1;
  bool read_only_ = false;
  bool exclusive_ = true;
  bool cancel_ = false;
  std::string password_;
  std::string file_name_;
  uint16_t mode_;
  bool in_memory_;
  int32_t last_error_ = 0;
  std::string backup_file_name_;
  std::vector<uint8_t> run_buffer_;  // pages on their way, reused between calls
};

// true when the container is not encrypted or the password opens it.
// Probes read-only; never raises.
bool CheckSoloFilePassword(const std::string& file_name, const std::string& password);
// The container header's encrypted flag; false when it cannot be read.
bool IsSoloFileEncrypted(const std::string& file_name);

}  // namespace storage
