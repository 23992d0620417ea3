/*
 * Maps the engine's file calls onto one handle of the container, with -1 standing for closed. Open
 * goes through TryOpen, which builds the container's mode, and retries read-only when an existing
 * file cannot be had for writing. Read and Write move the data in pieces of at most kChunk bytes
 * and report a shortfall only through the returned count, whereas Open and SetSize raise. Changing
 * the access or sharing of an open file reopens it.
 */
#include "storage/files/solo_file.h"

#include <algorithm>

#include "platform/base/exception.h"
#include "platform/base/strings.h"
#include "storage/container/solo_file_system.h"

namespace storage {

namespace {

// The container moves at most this many bytes in one call.
constexpr int64_t kChunk = int64_t(1) << 30;

}  // namespace

TSoloFile::TSoloFile(TSoloFileSystem& container, TAbstractPlainFileSystem* owner,
                     std::string file_name, bool read_only, bool exclusive)
    : TAbstractFile(owner, std::move(file_name), read_only, exclusive), container_(container) {}

TSoloFile::~TSoloFile() {
  try {
    Close();
  } catch (...) {  // a destructor never raises; Close() reports to a caller that asks
  }
}

bool TSoloFile::TryOpen(bool create, bool read_only) {
  // A read-only container hands out handles for writing that refuse every
  // write; asking for one fails here instead, so the caller learns it.
  if (!read_only && container_.ReadOnly()) return false;
  uint16_t mode = read_only ? omRead : omReadWrite;
  mode |= Exclusive() ? omShareExclusive : omShareDenyNone;
  // Creation replaces the whole mode, so the access and sharing flags chosen above are not passed.
  if (create) mode = omCreate;
  file_handle_ = container_.FileOpen(Path(), mode);
  return file_handle_ >= 0;
}

void TSoloFile::Open(bool create) {
  // A new file is asked for with write access even when the object is read-only, so a read-only
  // container refuses it.
  if (TryOpen(create, ReadOnly() && !create)) return;
  file_handle_ = -1;
  if (create) throw base::Exception("Cannot create file " + base::Quoted(Path()));
  if (!ReadOnly()) {
    // Set before the retry and put back when that fails too, so a failed Open leaves ReadOnly() as
    // it was.
    TAbstractFile::SetReadOnly(true);
    if (TryOpen(false, true)) return;
    file_handle_ = -1;
    TAbstractFile::SetReadOnly(false);
  }
  throw base::Exception("Cannot open file " + base::Quoted(Path()));
}

void TSoloFile::Close() {
  if (file_handle_ < 0) return;
  const int32_t handle = file_handle_;
  // Cleared first, so a later Close(), such as the destructor's, returns at once even if the
  // container raises below.
  file_handle_ = -1;
  container_.Flush();
  container_.FileClose(handle);
}

void TSoloFile::Flush() { container_.Flush(); }

void TSoloFile::SetExclusive(bool value) {
  if (value == Exclusive()) return;
  // TryOpen takes the sharing flag from Exclusive(), so the new value is stored before the file is
  // opened again.
  TAbstractFile::SetExclusive(value);
  if (file_handle_ >= 0) Reopen();
}

void TSoloFile::SetReadOnly(bool value) {
  if (value == ReadOnly()) return;
  TAbstractFile::SetReadOnly(value);
  if (file_handle_ >= 0) Reopen();
}

void TSoloFile::SetSize(int64_t size) {
  if (container_.FileSetSize(file_handle_, size) < 0)
    throw base::Exception("TSoloFile.SetSize - Cannot set the size of file " +
                          base::Quoted(Path()));
}

int64_t TSoloFile::Read(void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // Clamping before the cast keeps the value within int32_t: 2^31 + 5 bytes go as two pieces of
    // 2^30 and one of 5.
    const auto want = int32_t(std::min(count - done, kChunk));
    const int32_t got = container_.FileRead(file_handle_, out + done, want);
    if (got <= 0) break;
    done += got;
    if (got < want) break;
  }
  return done;
}

int64_t TSoloFile::Write(const void* buffer, int64_t count) {
  if (count == 0) {
    const int64_t position = container_.FileSeek(file_handle_, base::TSeekOrigin::soCurrent, 0);
    // When the position cannot be had, the file keeps its size; the answer is 0 either way.
    if (position >= 0) container_.FileSetSize(file_handle_, position);
    return 0;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const auto want = int32_t(std::min(count - done, kChunk));
    const int32_t wrote = container_.FileWrite(file_handle_, in + done, want);
    if (wrote <= 0) break;
    done += wrote;
    if (wrote < want) break;
  }
  return done;
}

int64_t TSoloFile::Seek(int64_t offset, base::TSeekOrigin origin) {
  return container_.FileSeek(file_handle_, origin, offset);
}

}  // namespace storage
