// Rewriting a container into a fresh copy that then takes its place:
// compaction and repair (RepairFile) and a new password (ChangePassword).
//
// The copy, "<container>_new" beside the container, receives every live
// directory and file in the old item order, so deleted entries and free
// pages are left behind. A file's pages move as they are stored: all data
// bytes of each page with its stored encryption and checksum types, without
// cipher work, so a file's last page and zero-filled plain pages read as
// before. The copy of a file stops at its logical size.
//
// A password change gives the copy a new password header and data key (none
// for an empty password). Pages of files without a password of their own are
// opened by their stored type and sealed whole under the new key (type 1, or
// type 0 without a password); files with a password of their own move as
// stored.
//
// A damaged page (unreadable, or failing its checksum): with Repair the file
// is left out of the copy; without it the page becomes a zero-filled plain
// page and the file is logged. Either way the rewrite goes on. The rewrite
// is a boundary of the layers' TStorageError (storage_error.h): a failure
// of the original's pages or of the copy's takes the course written here,
// whatever its code.
//
// Swap (the original is never lost):
//   1. the copy is written, flushed and its folder synced; any failure so far
//      deletes the copy and leaves the original open as it was;
//   2. the original's part chain takes the backup name "<container>k" (the
//      first k for which none of the backup's part names exists);
//   3. the copy's chain takes the container's name;
//   4. the copy opens under the container's name and the file system works on
//      it from now on (handle numbers keep counting, so stale handles fail);
//   5. the backup is deleted.
// A failure in 2 to 4 moves the copy aside, puts the original back under its
// name and reopens it (LastError -15). When that fails too, the file system
// is closed (every call fails cleanly) and BackupFileName() tells where the
// original lies. Renames never replace a file.
//
// A container inside a program file (a base offset) is not rewritten: the
// copy would lose the program.
//
// Log lines (CRLF ends each line but the first):
//   Not enough space.                                      too little disk space
//   RepairFile cancelled. Original file restored.          cancelled by progress
//   Directory "<path>" deleted.                            cannot be made in the copy
//   File "<path>" deleted.                                 cannot be made, or (Repair) read
// An entry that cannot be made for want of space or by a failed write stops
// the rewrite instead (critical line): the copy would lack it.
//   File "<path>" has unreadable pages.                    (no Repair) zero-filled
//   Critical error occured. Original file restored. + CRLF + the exception's message
// A path is the item's full path in the container (\dir\file) in double
// quotes with embedded quotes doubled; each file and directory line ends
// with a blank before its CRLF.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/container/solo_file_system.h"

namespace storage {

constexpr int32_t errCannotTakeName = -15;

class TContainerRewrite {
 public:
  // Renames a closed container's whole part chain, all or nothing; never
  // replaces a file.
  using TRenameChain = std::function<bool(const std::string& from, const std::string& to)>;

  explicit TContainerRewrite(TSoloFileSystem& container);

  // The file layer of the copy's parts and of the container reopened after
  // the swap; nullptr for disk files.
  TPartFileFactory PartFactory;
  TRenameChain RenameChain;

  // Result true when the copy took the container's place.
  bool Run(std::string& log, bool repair, bool change_password, const std::string& new_password,
           const std::string& question, const std::string& answer);

 private:
  bool EnoughSpace(std::string& log);
  std::unique_ptr<TSoloFileSystem> CreateCopy(const std::string& question,
                                              const std::string& answer);
  std::unique_ptr<TSoloFileSystem> OpenContainer(const std::string& name, uint16_t mode,
                                                 const std::string& password);
  bool CopyItems(TSoloFileSystem& copy, std::string& log);
  void CopyFile(TSoloFileSystem& copy, const FileRec& rec, const std::string& path,
                std::string& log);
  TIntegerArray OldPages(const FileRec& rec, int32_t count);
  int32_t CopyPages(TSoloFileSystem& copy, const TIntegerArray& from, const TIntegerArray& to,
                    bool reencrypt);
  size_t ReadRun(const TIntegerArray& from, size_t first, size_t count, uint8_t* run,
                 std::vector<bool>& readable);
  void CheckWriteFault(TSoloFileSystem& copy);
  [[noreturn]] void OutOfSpace();

  bool Swap(std::unique_ptr<TSoloFileSystem> copy, std::string& log);
  bool PutOriginalBack(const std::string& backup);
  bool ReopenOriginal();
  void DeleteCopy();
  bool Refuse();
  // The file system takes over the layers of `from` (which gets the old ones).
  void Adopt(TSoloFileSystem& from);
  void Close(const std::string& original_at);

  TSoloFileSystem& old_;
  bool repair_ = false;
  bool change_password_ = false;
  std::string new_password_;
  std::string copy_name_;
  bool copy_made_ = false;
  std::vector<uint8_t> run_;
};

}  // namespace storage
