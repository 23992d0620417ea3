// A file on disk with 64-bit positions, opened with a Windows-style access
// and share mode.
//
// Share modes are emulated between all open file descriptions (other
// processes and other opens in this process) with open-file-description
// locks on four bytes far past any real data:
//
//   offset          held (shared lock) by a handle that
//   kLockBase + 0   reads                 (access R)
//   kLockBase + 1   writes                (access W)
//   kLockBase + 2   denies others reading (deny R)
//   kLockBase + 3   denies others writing (deny W)
//
// A new handle first takes its own bytes, then asks whether anyone else holds
// the byte it conflicts with (access R against deny R, deny W against access
// W, ...). Because every handle takes before it asks, two racing opens can
// both fail but never both succeed. A conflicting open fails at once.
#pragma once

#include <cstdint>
#include <string>

namespace base {

enum class FileAccess { Read, Write, ReadWrite };
enum class ShareMode { DenyNone, DenyRead, DenyWrite, Exclusive };
enum class CreateMode {
  OpenExisting,  // fails when the file is missing
  CreateAlways,  // creates or truncates
  OpenAlways,    // opens, creating when missing
  CreateNew,     // fails when the file exists
};

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Answers false and keeps the reason (LastError, LastErrorText) on failure.
  // With read_only_fallback, a read-write open that the file's permissions or
  // the volume refuse is retried for reading only (ReadOnly() tells).
  bool Open(const std::string& path, FileAccess access, ShareMode share,
            CreateMode create, bool read_only_fallback = false);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool ReadOnly() const { return access_ == FileAccess::Read; }
  const std::string& Path() const { return path_; }

  // Whole transfers unless the end of the file or an error comes first:
  // answer the bytes moved, or -1 when nothing could be moved due to an error.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
  int64_t WriteAt(int64_t offset, const void* buffer, int64_t count);
  int64_t Size() const;
  bool Truncate(int64_t size);
  bool Sync();

  int LastError() const { return last_error_; }
  std::string LastErrorText() const;
  int Descriptor() const { return fd_; }

  // errno value kept for an open refused by another handle's share mode.
  static constexpr int kSharingViolation = 0x10000;

 private:
  bool TakeShareLocks(FileAccess access, ShareMode share);

  int fd_ = -1;
  FileAccess access_ = FileAccess::Read;
  std::string path_;
  int last_error_ = 0;
};

}  // namespace base
