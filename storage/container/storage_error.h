// The failure channel of the container's layers (page file, free space,
// directory, page maps): each raises TStorageError with the code the
// container reports, and TSoloFileSystem's public methods and the rewrite
// (container_rewrite.h) turn it, once, into LastError() and their false or
// negative result. Every other exception passes that boundary as raised.
//
// A layer whose own structure could not be read or written (a free-space
// map, a directory page, a page map read) has no code to give: it raises
// base::Exception with its message instead (StructurePage below).
//
//   code       meaning
//   -7 .. -10  page header read, header write, data read, data write
//   -11        a page fails its checksum
//   -12, -13   a page cannot be decrypted, encrypted
//   -17        no space: the container could not grow
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/base/exception.h"

namespace storage {

enum : int32_t {
  errPageHeaderRead = -7,
  errPageHeaderWrite = -8,
  errPageDataRead = -9,
  errPageDataWrite = -10,
  errPageChecksum = -11,
  errPageDecrypt = -12,
  errPageEncrypt = -13,
  errNoSpace = -17,
};

class TStorageError : public base::Exception {
 public:
  TStorageError(int32_t code, std::string message, int32_t pages_done = 0)
      : Exception(std::move(message)), code_(code), pages_done_(pages_done) {}

  int32_t Code() const { return code_; }
  // For a run of pages: the count of leading pages done before the failure.
  int32_t PagesDone() const { return pages_done_; }

 private:
  int32_t code_;
  int32_t pages_done_;
};

// Raises TStorageError for a page code, with a message naming it.
[[noreturn]] void RaisePageError(int32_t code, int32_t pages_done = 0);

// What a step left when it raised TStorageError; code 0 when it did not.
struct TStorageFailure {
  int32_t code = 0;
  int32_t pages_done = 0;
  explicit operator bool() const { return code != 0; }
};

// The boundary's form of a step: runs it and hands back its storage failure
// instead of raising it.
template <typename Step>
TStorageFailure CatchStorageError(Step&& step) {
  try {
    step();
    return {};
  } catch (const TStorageError& e) {
    return {e.Code(), e.PagesDone()};
  }
}

// Runs a page transfer of one of the container's own structures; its
// storage failure raises base::Exception(message).
template <typename Step>
void StructurePage(const std::string& message, Step&& step) {
  try {
    step();
  } catch (const TStorageError&) {
    base::Fail(message);
  }
}

// Runs `undo` when the scope ends, unless Keep() was called first: a step
// that fails half-way puts back what it changed. The undo's own failure is
// dropped: the failure being unwound is the one reported.
template <typename Undo>
class TRollback {
 public:
  explicit TRollback(Undo undo) : undo_(std::move(undo)) {}
  ~TRollback() {
    if (kept_) return;
    try {
      undo_();
    } catch (...) {  // a destructor never raises
    }
  }
  TRollback(const TRollback&) = delete;
  TRollback& operator=(const TRollback&) = delete;
  void Keep() { kept_ = true; }

 private:
  Undo undo_;
  bool kept_ = false;
};

}  // namespace storage
