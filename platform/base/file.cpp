/*
 * Wraps a POSIX descriptor for positioned reads and writes, with share modes built on advisory
 * locks. Open obtains the descriptor, rejects directories, takes the share locks and only then
 * truncates; a failure at a later step closes the descriptor again. The locks belong to the open
 * file description, so closing it releases them and no code unlocks a byte. Failures of opening
 * and transfer leave their reason in last_error_.
 */
#include "platform/base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

namespace {

constexpr off_t kLockBase = 0x7FFFFFFF00000000LL;
enum LockByte : off_t { kAccessRead, kAccessWrite, kDenyRead, kDenyWrite };

// Does not wait. A read lock needs a descriptor open for reading, which is why Open uses O_RDWR
// even for FileAccess::Write. The braces also zero l_pid, as the F_OFD commands require.
bool SetSharedLock(int fd, off_t byte) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open file description holds the byte.
bool HeldByOthers(int fd, off_t byte) {
  struct flock lock {};
  // Asks about a write lock because that conflicts with any shared lock. Nothing is taken, and the
  // handle's own locks do not count.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  // A failed query counts as held, so the open is refused rather than let through unchecked.
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

}  // namespace

File::~File() { Close(); }

// Read with DenyWrite, for example, takes bytes 0 and 3, then asks about 2 and 1. Locks already
// taken remain on failure; the caller drops them by closing the descriptor.
bool File::TakeShareLocks(FileAccess access, ShareMode share) {
  const bool reads = access != FileAccess::Write;
  const bool writes = access != FileAccess::Read;
  const bool deny_read = share == ShareMode::DenyRead || share == ShareMode::Exclusive;
  const bool deny_write = share == ShareMode::DenyWrite || share == ShareMode::Exclusive;
  if ((reads && !SetSharedLock(fd_, kAccessRead)) ||
      (writes && !SetSharedLock(fd_, kAccessWrite)) ||
      (deny_read && !SetSharedLock(fd_, kDenyRead)) ||
      (deny_write && !SetSharedLock(fd_, kDenyWrite)))
    return false;
  if (reads && HeldByOthers(fd_, kDenyRead)) return false;
  if (writes && HeldByOthers(fd_, kDenyWrite)) return false;
  if (deny_read && HeldByOthers(fd_, kAccessRead)) return false;
  if (deny_write && HeldByOthers(fd_, kAccessWrite)) return false;
  return true;
}

bool File::Open(const std::string& path, FileAccess access, ShareMode share,
                CreateMode create, bool read_only_fallback) {
  Close();
  path_ = path;
  int flags = O_CLOEXEC | (access == FileAccess::Read ? O_RDONLY : O_RDWR);
  if (create == CreateMode::CreateAlways || create == CreateMode::OpenAlways) flags |= O_CREAT;
  if (create == CreateMode::CreateNew) flags |= O_CREAT | O_EXCL;
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0 && read_only_fallback && access != FileAccess::Read &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // From here the handle is a reader: it claims only the reading byte, and access_ makes WriteAt
    // and Truncate refuse.
    access = FileAccess::Read;
    fd_ = ::open(path.c_str(), (flags & ~O_RDWR) | O_RDONLY, 0666);
  }
  if (fd_ < 0) {
    last_error_ = errno;
    return false;
  }
  struct stat st {};
  // Opening a directory for reading succeeds on POSIX, so it has to be rejected here.
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    last_error_ = EISDIR;
    return false;
  }
  access_ = access;
  if (!TakeShareLocks(access, share)) {
    Close();
    last_error_ = kSharingViolation;
    return false;
  }
  // Truncate only once the share check has passed: a file held exclusively
  // elsewhere must not lose its contents to a refused open.
  if (create == CreateMode::CreateAlways && ftruncate(fd_, 0) != 0) {
    // Saved before Close, which may change errno.
    last_error_ = errno;
    Close();
    return false;
  }
  last_error_ = 0;
  return true;
}

// May be called repeatedly. Path, access and last error stay readable afterwards.
void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reading 20 bytes at offset 90 of a 100-byte file answers 10. An error after some bytes answers
// the partial count with last_error_ set, so a short count alone does not mean end of file.
int64_t File::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (fd_ < 0 || offset < 0 || count < 0) {
    last_error_ = EBADF;
    return -1;
  }
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      last_error_ = errno;
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t File::WriteAt(int64_t offset, const void* buffer, int64_t count) {
  if (fd_ < 0 || offset < 0 || count < 0 || access_ == FileAccess::Read) {
    last_error_ = EBADF;
    return -1;
  }
  const auto* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, in + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing is reported as a full disk; continuing would loop forever.
    if (n <= 0) {
      last_error_ = n < 0 ? errno : ENOSPC;
      return done > 0 ? done : -1;
    }
    done += n;
  }
  return done;
}

int64_t File::Size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

// A size beyond the end extends the file with zero bytes.
bool File::Truncate(int64_t size) {
  if (fd_ < 0 || size < 0 || access_ == FileAccess::Read) {
    last_error_ = EBADF;
    return false;
  }
  if (ftruncate(fd_, size) != 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

bool File::Sync() {
  if (fd_ < 0) return false;
  if (fsync(fd_) != 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

std::string File::LastErrorText() const {
  // This value lies outside errno, so strerror has no text for it.
  if (last_error_ == kSharingViolation)
    return "The process cannot access the file because it is being used by another process";
  return std::strerror(last_error_);
}

}  // namespace base
