/*
 * Moves bytes through one seekable interface, backed by a vector in memory or by a file. The base
 * class builds its all-or-nothing transfers, copying and whole reads from the virtual Read, Write
 * and Seek, so they work across both kinds of stream. Each concrete stream keeps its own
 * position_, which reads and writes advance by the bytes really moved. The file stream passes that
 * position along with each request to File, and serves small reads from a window of bytes it has
 * already fetched.
 */
#include "platform/base/stream.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

#include "platform/base/exception.h"
#include "platform/base/file.h"

namespace base {

// Measures by seeking to the end and then restores the position, so a caller in the middle of a
// read is not disturbed.
int64_t TStream::Size() {
  const int64_t saved = Position();
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(saved, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 succeeds without calling Read, so the buffer may then be null.
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    // The rewind comes before the count is used, so the copy starts at byte 0 and covers the full
    // size; an empty source leaves count at 0 and nothing is copied.
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t kChunk = 1 << 20;
  // The chunk is no larger than the count, so a small copy allocates little. A copy of 2.5 MiB
  // passes through in pieces of 1, 1 and 0.5 MiB.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, kChunk)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min(left, kChunk);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::vector<uint8_t> TStream::ReadAll() {
  // A position past the end would give a negative length; it counts as 0 and the result is empty.
  const int64_t left = std::max<int64_t>(0, Size() - Position());
  std::vector<uint8_t> out(static_cast<size_t>(left));
  out.resize(static_cast<size_t>(Read(out.data(), left)));
  return out;
}

// --- TMemoryStream ---

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  if (count <= 0 || position_ >= size) return 0;
  const int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // A position past the end leaves a gap, which resize fills with zeros: with 4 bytes held and the
  // position at 10, writing 3 bytes makes the size 13 and bytes 4 to 9 zero.
  if (end > Size()) {
    // At least doubling the room spares a run of small appends a reallocation each time: capacity
    // 100 and end 101 reserve 200.
    if (data_.capacity() < static_cast<size_t>(end))
      data_.reserve(std::max<size_t>(static_cast<size_t>(end), data_.capacity() * 2));
    data_.resize(static_cast<size_t>(end));
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == TSeekOrigin::soCurrent) target += position_;
  if (origin == TSeekOrigin::soEnd) target += Size();
  if (target < 0) target = 0;
  position_ = target;
  return position_;
}

void TMemoryStream::SetSize(int64_t new_size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, new_size)));
  position_ = std::min(position_, Size());
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> out = std::move(data_);
  // A moved-from vector has no promised contents, so Clear makes it empty and rewinds the position
  // to match.
  Clear();
  return out;
}

void TMemoryStream::Reserve(int64_t bytes) {
  if (bytes <= static_cast<int64_t>(data_.capacity())) return;
  // Taken before reserve, because a non-empty vector has its bytes copied into the new block,
  // which touches those pages.
  const bool fresh = data_.empty();
  data_.reserve(static_cast<size_t>(bytes));
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (!fresh || bytes < static_cast<int64_t>(2 * kHugePage)) return;
  // Only the untouched part of a new block: its pages are not there yet.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data_.data()) + kHugePage - 1) & ~(kHugePage - 1);
  // The start is rounded up and the end down, so the advice stays inside the block: 8 MiB starting
  // at address 5 MiB gives the range from 6 to 12 MiB.
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data_.data()) + static_cast<uintptr_t>(bytes)) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  data_.assign(static_cast<size_t>(size), 0);
  source.ReadBuffer(data_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  TFileStream file(path, fmCreate);
  SaveToStream(file);
}

// --- TFileStream ---

namespace {

FileAccess AccessOf(uint16_t mode) {
  // The low two bits hold the access mode; the value 3 falls to Read.
  switch (mode & 0x0003) {
    case fmOpenWrite: return FileAccess::Write;
    case fmOpenReadWrite: return FileAccess::ReadWrite;
    default: return FileAccess::Read;
  }
}

ShareMode ShareOf(uint16_t mode) {
  switch (mode & 0x00F0) {
    case fmShareExclusive: return ShareMode::Exclusive;
    case fmShareDenyWrite: return ShareMode::DenyWrite;
    case fmShareDenyRead: return ShareMode::DenyRead;
    default: return ShareMode::DenyNone;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& path, uint16_t mode)
    : path_(path), file_(std::make_unique<File>()) {
  // fmCreate has several bits set, so the test asks for all of them. Access bits are then ignored
  // and the file opens for reading and writing.
  const bool create = (mode & fmCreate) == fmCreate;
  const bool ok = create
      ? file_->Open(path, FileAccess::ReadWrite, ShareOf(mode & 0x00F0), CreateMode::CreateAlways)
      : file_->Open(path, AccessOf(mode), ShareOf(mode), CreateMode::OpenExisting);
  if (!ok) {
    throw EFOpenError(std::string(create ? "Cannot create file \"" : "Cannot open file \"") +
                      path + "\". " + file_->LastErrorText());
  }
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // Index of the position within the buffer. With the buffer starting at 65536 and the position
    // at 70000 it is 4464; a seek outside the window fails the range test and leads to a new
    // fetch.
    const int64_t at = position_ - buffered_from_;
    if (at >= 0 && at < buffered_) {
      const int64_t n = std::min(count - done, buffered_ - at);
      std::memcpy(out + done, read_buffer_.data() + at, static_cast<size_t>(n));
      done += n;
      position_ += n;
      continue;
    }
    // A large read goes straight to the caller's memory.
    if (count - done >= kReadBufferSize) {
      const int64_t n = file_->ReadAt(position_, out + done, count - done);
      if (n > 0) done += n, position_ += n;
      break;
    }
    read_buffer_.resize(kReadBufferSize);
    const int64_t n = file_->ReadAt(position_, read_buffer_.data(), kReadBufferSize);
    buffered_from_ = position_;
    buffered_ = std::max<int64_t>(0, n);
    // The end of the file and a failed read both stop here, and the bytes gathered so far are
    // returned.
    if (buffered_ == 0) break;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  // Dropped before the write is tried, so even a failed or partial write cannot leave old bytes to
  // be served.
  buffered_ = 0;
  const int64_t n = file_->WriteAt(position_, buffer, count);
  if (n > 0) position_ += n;
  return std::max<int64_t>(0, n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == TSeekOrigin::soCurrent) target += position_;
  if (origin == TSeekOrigin::soEnd) target += file_->Size();
  position_ = std::max<int64_t>(0, target);
  return position_;
}

int64_t TFileStream::Size() { return file_->Size(); }

void TFileStream::SetSize(int64_t new_size) {
  buffered_ = 0;
  if (!file_->Truncate(new_size)) throw EWriteError();
  position_ = std::min(position_, new_size);
}

}  // namespace base
