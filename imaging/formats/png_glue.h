// libpng read and write structures bound to our streams.
//
// libpng reports a fatal error through its error callback, which must not
// return (libpng 1.6 aborts the process when it does). Ours keeps the
// message and long-jumps back into Guard(), which then raises: the stream's
// own exception when a stream call failed inside a callback, else EPNGError
// with libpng's message. A short read or write is a libpng error ("Read
// Error", "Write Error"). Warnings are collected for the warning sink.
//
// Rule for Guard(step): step may hold no object with a destructor while it
// calls libpng (plain calls with pointers and numbers only), since the long
// jump skips its frames.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <png.h>

#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace imaging {

class EPNGError : public base::Exception {
 public:
  using base::Exception::Exception;
};

struct TPngContext {
  base::TStream* stream = nullptr;
  std::exception_ptr pending;  // a stream exception caught in a callback
  char message[256] = {};
  std::vector<std::string> warnings;
  uint64_t max_alloc = 0;  // largest single allocation libpng may make (0: any)
};

class TPngCodecBase {
 public:
  TPngCodecBase(const TPngCodecBase&) = delete;
  TPngCodecBase& operator=(const TPngCodecBase&) = delete;

  png_structp Png() { return png_; }
  png_infop Info() { return info_; }
  const std::vector<std::string>& Warnings() const { return context_.warnings; }

  template <class Step>
  void Guard(Step&& step) {
    if (setjmp(png_jmpbuf(png_)) == 0) {
      step();
      return;
    }
    Raise();
  }

 protected:
  explicit TPngCodecBase(base::TStream& stream) { context_.stream = &stream; }
  ~TPngCodecBase() = default;
  [[noreturn]] void Raise();

  TPngContext context_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

class TPngReader : public TPngCodecBase {
 public:
  // Limits: widest and tallest picture, and largest chunk and single
  // allocation libpng may make.
  TPngReader(base::TStream& stream, uint32_t max_width, uint32_t max_height,
             uint64_t max_chunk_bytes);
  ~TPngReader();
};

class TPngWriter : public TPngCodecBase {
 public:
  explicit TPngWriter(base::TStream& stream);
  ~TPngWriter();
};

}  // namespace imaging
