/*
 * Holds a table file's bytes in a memory stream that lives from Open(true) to Close, so closing
 * discards the contents. The position belongs to the stream, and reading, writing, seeking and
 * resizing reach it through Checked, which raises while the file is closed.
 */
#include "storage/files/memory_file.h"

#include "platform/base/exception.h"

namespace storage {

TMemoryFile::~TMemoryFile() { Close(); }

base::TMemoryStream& TMemoryFile::Checked() const {
  if (!stream_) throw base::Exception("TMemoryFile - file is not open");
  return *stream_;
}

void TMemoryFile::Open(bool create) {
  if (!create)
    throw base::Exception("TMemoryFile.Open - File cannot be open, only creation is available.");
  // Creating again while open replaces the old stream with an empty one.
  stream_ = std::make_unique<base::TMemoryStream>();
}

void TMemoryFile::Close() { stream_.reset(); }

void TMemoryFile::SetSize(int64_t size) { Checked().SetSize(size); }

int64_t TMemoryFile::Read(void* buffer, int64_t count) {
  if (count < 0) return -1;
  return Checked().Read(buffer, count);
}

int64_t TMemoryFile::Write(const void* buffer, int64_t count) {
  if (count < 0) return -1;
  base::TMemoryStream& s = Checked();
  if (count == 0) {
    s.SetSize(s.Position());
    return 0;
  }
  return s.Write(buffer, count);
}

int64_t TMemoryFile::Seek(int64_t offset, base::TSeekOrigin origin) {
  return Checked().Seek(offset, origin);
}

}  // namespace storage
