/*
 * Gives the disk and the memory part files one stream-like interface: a position that reads,
 * writes and seeks move. The base class builds exact transfers, copying and the size query from
 * the virtual Read, Write and Seek, which report a short or failed transfer by their count and do
 * not raise. The disk file also remembers unsynced changes for Flush and reopens itself when its
 * access or sharing mode changes. The memory file holds its bytes only between Open and Close.
 */
#include "storage/container/part_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/exception.h"

namespace storage {

namespace {
constexpr int64_t kCopyBlock = 61440;
}  // namespace

// ---- TSoloAbstractFile ----

TSoloAbstractFile::TSoloAbstractFile(std::string file_name, bool read_only, bool exclusive)
    : file_name_(std::move(file_name)), read_only_(read_only), exclusive_(exclusive) {}

// Moves to the end to learn the size and then restores the position, so it must not run while
// another thread uses the position.
int64_t TSoloAbstractFile::GetSize() {
  const int64_t pos = Seek(0, base::TSeekOrigin::soCurrent);
  const int64_t size = Seek(0, base::TSeekOrigin::soEnd);
  Seek(pos, base::TSeekOrigin::soBeginning);
  return size;
}

void TSoloAbstractFile::ReadBuffer(void* buffer, int32_t count) {
  if (count != 0 && Read(buffer, count) != count)
    base::Fail("TSoloAbstractFile.ReadBuffer - Stream read error");
}

void TSoloAbstractFile::WriteBuffer(const void* buffer, int32_t count) {
  // A count of 0 must not reach Write, because on a disk file that would truncate it at the
  // position.
  if (count != 0 && Write(buffer, count) != count)
    base::Fail("TSoloAbstractFile.WriteBuffer - Stream write error");
}

// A nonzero count copies from the source's current position to this file's current position.
// 150000 bytes go as blocks of 61440, 61440 and 27120; a short transfer raises in the middle, with
// the earlier blocks already written.
int64_t TSoloAbstractFile::CopyFrom(TSoloAbstractFile& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBlock)));
  for (int64_t left = count; left > 0;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, kCopyBlock));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---- TSoloDiskFile ----

bool TSoloDiskFile::Open(bool create) {
  position_ = 0;
  return file_.Open(file_name_, read_only_ ? base::FileAccess::Read : base::FileAccess::ReadWrite,
                    exclusive_ ? base::ShareMode::Exclusive : base::ShareMode::DenyNone,
                    create ? base::CreateMode::CreateAlways : base::CreateMode::OpenExisting);
}

void TSoloDiskFile::Close() { file_.Close(); }

void TSoloDiskFile::Flush() {
  if (!file_.IsOpen() || !unsynced_) return;
  // The mark is cleared only when the sync succeeds, so after a failure the next Flush tries
  // again.
  if (file_.Sync()) unsynced_ = false;
}

// Access and sharing are fixed when a file is opened, so a change needs a close and a new open.
// Open resets the position, hence the saved copy; a closed file just uses the new flags at its
// next Open.
void TSoloDiskFile::Reopen() {
  if (!file_.IsOpen()) return;
  const int64_t pos = position_;
  Close();
  Open(false);
  position_ = pos;
}

void TSoloDiskFile::SetExclusive(bool value) {
  if (value == exclusive_) return;
  exclusive_ = value;
  Reopen();
}

void TSoloDiskFile::SetReadOnly(bool value) {
  if (value == read_only_) return;
  read_only_ = value;
  Reopen();
}

void TSoloDiskFile::SetSize(int64_t new_size) {
  // Set before the attempt, so a change that fails partway still counts as unsynced.
  unsynced_ = true;
  if (!file_.Truncate(new_size)) base::Fail("TSoloDiskFile.SetSize - " + file_.LastErrorText());
  position_ = new_size;
}

int32_t TSoloDiskFile::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t n = file_.ReadAt(position_, buffer, count);
  // End of file and a read error both give 0 and leave the position; ReadBuffer turns that into an
  // exception.
  if (n <= 0) return 0;
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TSoloDiskFile::Write(const void* buffer, int32_t count) {
  if (count == 0) {
    unsynced_ = true;
    file_.Truncate(position_);
    return 0;
  }
  if (count < 0) return 0;
  unsynced_ = true;
  const int64_t n = file_.WriteAt(position_, buffer, count);
  if (n <= 0) return 0;
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TSoloAbstractFile::ReadAt(int64_t offset, void* buffer, int32_t count) {
  SetPosition(offset);
  return Read(buffer, count);
}

// pread straight on the descriptor: the file object's own error field is not
// for several threads.
int32_t TSoloDiskFile::ReadAt(int64_t offset, void* buffer, int32_t count) {
  auto* out = static_cast<char*>(buffer);
  int32_t done = 0;
  // One pread may return less than asked, so the loop continues behind the bytes already received.
  // It stops at end of file or on an error and returns what arrived.
  while (done < count && file_.IsOpen()) {
    const ssize_t n = ::pread(file_.Descriptor(), out + done, size_t(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += int32_t(n);
  }
  return done;
}

int64_t TSoloDiskFile::Seek(int64_t offset, base::TSeekOrigin origin) {
  if (origin == base::TSeekOrigin::soBeginning) position_ = offset;
  if (origin == base::TSeekOrigin::soCurrent) position_ += offset;
  // The size is asked anew on each call and the result is not clamped, so a position may lie
  // beyond the end.
  if (origin == base::TSeekOrigin::soEnd) position_ = file_.Size() + offset;
  return position_;
}

// ---- TSoloMemoryFile ----

namespace {
constexpr int64_t kMaxMemoryPart = 0x7FFFFFFF;
}

bool TSoloMemoryFile::Open(bool create) {
  if (!create)
    base::Fail("TSoloMemoryFile.Open - File cannot be open, only creation is available.");
  stream_ = std::make_unique<std::vector<uint8_t>>();
  position_ = 0;
  return true;
}

// Frees the content for good; afterwards Read and Write return 0 and SetSize raises.
void TSoloMemoryFile::Close() { stream_.reset(); }

void TSoloMemoryFile::SetSize(int64_t new_size) {
  if (!stream_ || new_size < 0 || new_size > kMaxMemoryPart)
    base::Fail("TSoloMemoryFile.SetSize - Out of memory");
  stream_->resize(static_cast<size_t>(new_size));
  position_ = new_size;
}

int32_t TSoloMemoryFile::Read(void* buffer, int32_t count) {
  if (!stream_ || count <= 0 || position_ < 0) return 0;
  const auto size = static_cast<int64_t>(stream_->size());
  // With 100 bytes held and position 90, a request for 20 gives 10. At position 120 the difference
  // is -20, which the outer max turns into 0.
  const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, size - position_));
  if (n > 0) std::memcpy(buffer, stream_->data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TSoloMemoryFile::Write(const void* buffer, int32_t count) {
  if (!stream_ || count <= 0 || position_ < 0) return 0;
  const int64_t end = position_ + count;
  // A write that would pass the limit is refused whole, with nothing stored and the position kept.
  if (end > kMaxMemoryPart) return 0;
  // Writing past the end fills the gap with zeros: with 100 bytes held, 10 bytes at position 150
  // make the size 160 and bytes 100 to 149 zero.
  if (end > static_cast<int64_t>(stream_->size())) stream_->resize(static_cast<size_t>(end));
  std::memcpy(stream_->data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TSoloMemoryFile::Seek(int64_t offset, base::TSeekOrigin origin) {
  if (origin == base::TSeekOrigin::soBeginning) position_ = offset;
  if (origin == base::TSeekOrigin::soCurrent) position_ += offset;
  if (origin == base::TSeekOrigin::soEnd)
    position_ = (stream_ ? static_cast<int64_t>(stream_->size()) : 0) + offset;
  return position_;
}

}  // namespace storage
