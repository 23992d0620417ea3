// Background read-ahead of one picture file for the picture view.
//
// A request is shared by the view (main thread) and one TReadGraphicThread;
// whichever lets go of it last frees it. States:
//   reading   from creation until the thread stores its outcome;
//   finished  with a picture, or with none when the file is missing, its
//             extension is not registered or reading failed.
// The view may abandon a request at any time (a newer name replaced it, or
// the view is destroyed): a picture already stored is freed at once, one
// stored later is freed by the thread. Only a finished, unabandoned request
// ever hands its picture over, and only once.
//
// The lock guards the state, the picture and the abandoned flag and is held
// for those few field changes only, never while a file is read. The thread
// touches nothing but its request; it is never waited for.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "imaging/dib_graphic.h"

namespace imaging {

class TReadAheadRequest {
 public:
  explicit TReadAheadRequest(std::string file_name) : file_name_(std::move(file_name)) {}

  const std::string& FileName() const { return file_name_; }
  bool Finished();
  // The picture when finished and not abandoned; afterwards the request holds
  // none. nullptr while reading or when there is none.
  std::unique_ptr<TDibGraphic> Take();
  // The view no longer wants the result.
  void Abandon();
  // The thread's outcome (nullptr: none).
  void Finish(std::unique_ptr<TDibGraphic> graphic);

 private:
  const std::string file_name_;
  std::mutex lock_;
  bool finished_ = false;
  bool abandoned_ = false;
  std::unique_ptr<TDibGraphic> graphic_;
};

class TReadGraphicThread {
 public:
  // Starts a thread at the lowest priority that reads the request's file
  // (its first image, with the class registered for its extension) and
  // ends by itself; nothing it meets is reported.
  static void Start(std::shared_ptr<TReadAheadRequest> request);
  // Read-ahead threads not yet ended.
  static int Running();
  // Runs on each thread before its file is read (tests hold a thread there).
  static void SetStartHook(std::function<void(const std::string& FileName)> hook);
};

// The view's read-ahead state: the name last asked for and its request.
class TReadAhead {
 public:
  TReadAhead() = default;
  ~TReadAhead() { Abandon(); }
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  const std::string& FileName() const { return file_name_; }
  // Abandons the current request and starts one for name. An empty name or
  // a missing file gives a request that finishes at once with no picture.
  void SetFileName(const std::string& name);
  // The finished picture of the current request, or nullptr (still reading,
  // none read). A picture taken empties FileName and drops the request.
  std::unique_ptr<TDibGraphic> Take();
  void Abandon();

 private:
  std::string file_name_;
  std::shared_ptr<TReadAheadRequest> request_;
};

}  // namespace imaging
