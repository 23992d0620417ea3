// Input and output of the bitmap codec module: the replaceable I/O table the
// codecs read and write through, the buffered byte reader of the run-length
// decoders, and the percentage progress report.
//
// The descriptor is a stream object; the default table acts on it directly.
// The table entries never raise: a stream failure is a short count.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/le_bytes.h"

namespace base { class TStream; }

namespace imaging {

using BcmFd = base::TStream*;
using BcmProgressProc = void (*)(int percent, void* argument);

struct BcmIoTable {
  BcmFd (*open)(const char* name, int flags);
  BcmFd (*create)(const char* name, int flags);
  void (*close)(BcmFd fd);
  int64_t (*seek)(BcmFd fd, int64_t offset, int whence);  // whence 0, 1, 2
  int64_t (*read)(BcmFd fd, void* buffer, int64_t count);
  int64_t (*write)(BcmFd fd, const void* buffer, int64_t count);
};

// Replaces the table; set it up before any codec runs.
void bcm_io_setup(const BcmIoTable& table);
const BcmIoTable& BcmDefaultIoTable();

int64_t BcmSeek(BcmFd fd, int64_t offset, int whence);
int64_t BcmRead(BcmFd fd, void* buffer, int64_t count);
int64_t BcmWrite(BcmFd fd, const void* buffer, int64_t count);
inline bool BcmReadAll(BcmFd fd, void* buffer, int64_t count) {
  return BcmRead(fd, buffer, count) == count;
}
inline bool BcmWriteAll(BcmFd fd, const void* buffer, int64_t count) {
  return BcmWrite(fd, buffer, count) == count;
}

// Little-endian fields of the file structures, by the names the codecs use.
inline constexpr auto LoadLe16 = &base::le::U16;
inline constexpr auto LoadLe32 = &base::le::U32;
inline constexpr auto StoreLe16 = &base::le::PutU16;
inline constexpr auto StoreLe32 = &base::le::PutU32;

// Percentage of position within min..max (0 when the range is empty), held to
// 0..100; the callback hears it only when it differs from `last`.
int FireBcmProgress(BcmProgressProc progress, void* argument, int64_t position,
                    int64_t min, int64_t max, int last);

// A progress report starting with an impossible last value, so 0 is heard.
class BcmProgress {
 public:
  BcmProgress(BcmProgressProc progress, void* argument)
      : progress_(progress), argument_(argument) {}
  void Report(int64_t position, int64_t min, int64_t max) {
    if (progress_) last_ = FireBcmProgress(progress_, argument_, position, min, max, last_);
  }
  void Percent(int percent) { Report(percent, 0, 100); }

 private:
  BcmProgressProc progress_;
  void* argument_;
  int last_ = 255;
};

// Reads byte by byte through a 16 KB buffer of its own; once a read returns
// nothing every further byte is -1.
class BcmReadBuffer {
 public:
  static constexpr int64_t kSize = 16384;
  explicit BcmReadBuffer(BcmFd fd);
  bool Allocated() const { return buffer_ != nullptr; }
  int Next() { return position_ < length_ ? buffer_[position_++] : Refill(); }
  bool Ended() const { return ended_ || !buffer_; }

 private:
  int Refill();
  BcmFd fd_;
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t position_ = 0;
  int64_t length_ = 0;
  bool ended_ = false;
};

}  // namespace imaging
