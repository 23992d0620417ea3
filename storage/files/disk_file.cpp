/*
 * Works on a disk file through a position of its own, handed to ReadAt and WriteAt, so Seek is
 * arithmetic on position_ and asks the file only for its size. Open may fall back to read-only
 * access, after which Write and SetSize refuse. Access and sharing are fixed when the handle is
 * opened, so changing either on an open file reopens it.
 */
#include "storage/files/disk_file.h"

#include <sys/stat.h>

#include "platform/base/exception.h"
#include "platform/base/strings.h"

namespace storage {

namespace {

// A file without any write permission bit carries the read-only attribute:
// it is refused for writing even to a privileged user.
bool HasReadOnlyAttribute(const std::string& path) {
  struct stat st;
  // Mode 0444 has none of the 0222 bits and answers true; 0644 keeps 0200 and answers false. A
  // failed stat also answers false, leaving a missing file to the open call.
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

}  // namespace

TDiskFile::TDiskFile(TAbstractPlainFileSystem* owner, std::string directory,
                     std::string file_name, bool read_only, bool exclusive)
    : TAbstractFile(owner, std::move(file_name), read_only, exclusive),
      directory_(std::move(directory)) {}

TDiskFile::~TDiskFile() {
  try {
    // Closing has to happen here: by the time the base destructor runs, file_ is gone and virtual
    // calls no longer reach this class.
    Close();
  } catch (...) {  // a destructor never raises; Close() reports to a caller that asks
  }
}

bool TDiskFile::TryOpen(bool create, bool read_only) {
  const std::string path = FullPath();
  if (!read_only && !create && HasReadOnlyAttribute(path)) return false;
  return file_.Open(path, read_only ? base::FileAccess::Read : base::FileAccess::ReadWrite,
                    Exclusive() ? base::ShareMode::Exclusive : base::ShareMode::DenyNone,
                    create ? base::CreateMode::CreateAlways : base::CreateMode::OpenExisting);
}

void TDiskFile::Open(bool create) {
  position_ = 0;
  if (TryOpen(create, ReadOnly())) return;
  if (create) throw base::Exception("Cannot create file " + base::Quoted(FullPath()));
  if (!ReadOnly()) {
    // The base setter changes only the flag. If the second attempt fails too, the flag goes back,
    // so a later Open tries for write access again.
    TAbstractFile::SetReadOnly(true);
    if (TryOpen(false, true)) return;
    TAbstractFile::SetReadOnly(false);
  }
  throw base::Exception("Cannot open file " + base::Quoted(FullPath()));
}

void TDiskFile::Close() {
  if (!file_.IsOpen()) return;
  Flush();
  file_.Close();
}

void TDiskFile::Flush() {
  if (file_.IsOpen() && !ReadOnly()) file_.Sync();
}

int64_t TDiskFile::Read(void* buffer, int64_t count) {
  if (count < 0) return -1;
  const int64_t n = file_.ReadAt(position_, buffer, count);
  if (n > 0) position_ += n;
  return n;
}

int64_t TDiskFile::Write(const void* buffer, int64_t count) {
  if (count < 0 || ReadOnly()) return -1;
  if (count == 0) return file_.Truncate(position_) ? 0 : -1;
  const int64_t n = file_.WriteAt(position_, buffer, count);
  if (n > 0) position_ += n;
  return n;
}

int64_t TDiskFile::Seek(int64_t offset, base::TSeekOrigin origin) {
  int64_t base_pos = 0;
  if (origin == base::TSeekOrigin::soCurrent) base_pos = position_;
  if (origin == base::TSeekOrigin::soEnd) base_pos = file_.Size();
  // In a 100-byte file, -20 from the end gives 80, while -120 gives -20 and is refused with the
  // position unchanged. Positions past the end are accepted.
  if (base_pos < 0 || base_pos + offset < 0) return -1;
  position_ = base_pos + offset;
  return position_;
}

void TDiskFile::SetSize(int64_t size) {
  position_ = size;
  if (ReadOnly() || !file_.Truncate(size))
    throw base::Exception(ReadOnly() ? std::string("Access denied") : file_.LastErrorText());
}

void TDiskFile::SetExclusive(bool value) {
  if (value == Exclusive()) return;
  // The flag must change before Reopen, because TryOpen reads it to choose the share mode.
  TAbstractFile::SetExclusive(value);
  if (file_.IsOpen()) Reopen();
}

void TDiskFile::SetReadOnly(bool value) {
  if (value == ReadOnly()) return;
  TAbstractFile::SetReadOnly(value);
  if (file_.IsOpen()) Reopen();
}

}  // namespace storage
