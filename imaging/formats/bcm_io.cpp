/*
 * Routes codec input and output through one replaceable function table shared by the whole
 * process, whose default entries act on stream objects and turn exceptions into null, -1 or a zero
 * count. Buffered byte reading and progress reporting are built on top of it.
 */
#include "imaging/formats/bcm_io.h"

#include <algorithm>
#include <new>

#include "platform/base/stream.h"

namespace imaging {
namespace {

BcmFd DefaultOpen(const char* name, int flags) {
  try {
    // The low two bits of flags choose the access: 0 opens for reading, other values for reading
    // and writing.
    const uint16_t mode = (flags & 3) == 0 ? base::fmOpenRead : base::fmOpenReadWrite;
    return new base::TFileStream(name, mode | base::fmShareDenyWrite);
  } catch (...) {
    return nullptr;
  }
}

BcmFd DefaultCreate(const char* name, int /*flags*/) {
  try {
    return new base::TFileStream(name, base::fmCreate);
  } catch (...) {
    return nullptr;
  }
}

void DefaultClose(BcmFd fd) { delete fd; }

int64_t DefaultSeek(BcmFd fd, int64_t offset, int whence) {
  try {
    // Any whence other than 1 or 2 counts from the beginning.
    const base::TSeekOrigin origin = whence == 1   ? base::TSeekOrigin::soCurrent
                                     : whence == 2 ? base::TSeekOrigin::soEnd
                                                   : base::TSeekOrigin::soBeginning;
    return fd->Seek(offset, origin);
  } catch (...) {
    return -1;
  }
}

int64_t DefaultRead(BcmFd fd, void* buffer, int64_t count) {
  try {
    return fd->Read(buffer, count);
  } catch (...) {
    return 0;
  }
}

int64_t DefaultWrite(BcmFd fd, const void* buffer, int64_t count) {
  try {
    return fd->Write(buffer, count);
  } catch (...) {
    return 0;
  }
}

constexpr BcmIoTable kDefaultTable = {DefaultOpen, DefaultCreate, DefaultClose,
                                      DefaultSeek, DefaultRead,   DefaultWrite};
BcmIoTable io_table = kDefaultTable;

}  // namespace

// Copies the table, so the caller's need not outlive the call.
void bcm_io_setup(const BcmIoTable& table) { io_table = table; }
const BcmIoTable& BcmDefaultIoTable() { return kDefaultTable; }

int64_t BcmSeek(BcmFd fd, int64_t offset, int whence) { return io_table.seek(fd, offset, whence); }
int64_t BcmRead(BcmFd fd, void* buffer, int64_t count) {
  // Empty or negative counts never reach the table entry.
  return count <= 0 ? 0 : io_table.read(fd, buffer, count);
}
int64_t BcmWrite(BcmFd fd, const void* buffer, int64_t count) {
  return count <= 0 ? 0 : io_table.write(fd, buffer, count);
}

int FireBcmProgress(BcmProgressProc progress, void* argument, int64_t position, int64_t min,
                    int64_t max, int last) {
  int percent = 0;
  // Position 3 in 0..4 gives 75. An empty range, such as the rows of a picture one row high, stays
  // at 0.
  if (max > min) percent = static_cast<int>(std::clamp<int64_t>((position - min) * 100 / (max - min), 0, 100));
  // Compared as bytes; a last value of 255 can't equal a percentage, so the first report gets
  // through.
  if (progress && static_cast<uint8_t>(percent) != static_cast<uint8_t>(last)) progress(percent, argument);
  return percent;
}

BcmReadBuffer::BcmReadBuffer(BcmFd fd) : fd_(fd), buffer_(new (std::nothrow) uint8_t[kSize]) {}

int BcmReadBuffer::Refill() {
  if (ended_ || !buffer_) return -1;
  // A negative count from a replaced table entry is treated as the end of the data.
  length_ = std::max<int64_t>(0, BcmRead(fd_, buffer_.get(), kSize));
  position_ = 0;
  if (length_ == 0) {
    ended_ = true;
    return -1;
  }
  // The caller asked for one byte, so the refill also hands out the first of the new block.
  return buffer_[position_++];
}

}  // namespace imaging
