/*
 * Builds whole-buffer transfers, copying, size queries and reopening on the virtual Read, Write,
 * Seek, Open and Close of the concrete file. The current position is the state they share:
 * CopyFrom advances both files, while GetSize and Reopen save it and put it back.
 */
#include "storage/files/abstract_file.h"

#include <algorithm>
#include <vector>

#include "platform/base/exception.h"
#include "storage/files/plain_file_system.h"

namespace storage {

namespace {
constexpr int64_t kCopyBufferSize = 61440;
}

TAbstractFile::TAbstractFile(TAbstractPlainFileSystem* owner, std::string file_name,
                             bool read_only, bool exclusive)
    : name_(std::move(file_name)), exclusive_(exclusive), read_only_(read_only), owner_(owner) {}

TAbstractFile::~TAbstractFile() {
  if (owner_ != nullptr) owner_->RemoveOpenFile(this);
}

int64_t TAbstractFile::GetSize() {
  const int64_t pos = Seek(0, base::TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, base::TSeekOrigin::soEnd);
  Seek(pos, base::TSeekOrigin::soBeginning);
  return size;
}

void TAbstractFile::ReadBuffer(void* buffer, int64_t count) {
  if (count == 0) return;
  if (Read(buffer, count) != count)
    throw base::Exception("TAbstractFile.ReadBuffer - Stream read error");
}

void TAbstractFile::WriteBuffer(const void* buffer, int64_t count) {
  if (count == 0) return;
  if (Write(buffer, count) != count)
    throw base::Exception("TAbstractFile.WriteBuffer - Stream write error");
}

int64_t TAbstractFile::CopyFrom(TAbstractFile& source, int64_t count) {
  if (count == 0) {
    // The rewind makes the copy match the full size taken next; an empty source then leaves count
    // at 0 and nothing is written.
    source.SetPosition(0);
    count = source.GetSize();
  }
  if (count <= 0) return 0;
  // A count of 100000 gives a 61440-byte buffer and two passes, 61440 and then 38560 bytes.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
  for (int64_t left = count; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

void TAbstractFile::Reopen() {
  const int64_t pos = GetPosition();
  Close();
  // Passing false keeps the contents; the saved position is needed because opening a disk file
  // starts again at 0.
  Open(false);
  SetPosition(pos);
}

}  // namespace storage
