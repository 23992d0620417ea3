#include "imaging/read_graphic_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "imaging/graphic_registry.h"
#include "platform/base/fs.h"
#include "platform/base/installed_hook.h"

namespace imaging {
namespace {

std::atomic<int> running_threads{0};
base::TInstalledHook<std::function<void(const std::string&)>> start_hook;

// SCHED_IDLE runs the thread only when nothing else wants the processor;
// where it is refused, the lowest nice value of the thread does nearly as
// well (on Linux the nice value belongs to the thread).
void LowerPriority() {
  sched_param param{};
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

std::unique_ptr<TDibGraphic> ReadQuietly(const std::string& file_name) {
  if (file_name.empty() || !base::FileExists(file_name)) return nullptr;
  try {
    std::unique_ptr<TDibGraphic> graphic = CreateDibGraphicByName(file_name);
    graphic->LoadFromFile(file_name);
    return graphic;
  } catch (...) {
    return nullptr;  // the view's own load reports the error if it recurs
  }
}

void Execute(std::shared_ptr<TReadAheadRequest> request) {
  LowerPriority();
  const std::function<void(const std::string&)> hook = start_hook.Get();
  if (hook) hook(request->FileName());
  request->Finish(ReadQuietly(request->FileName()));
  request.reset();
  running_threads.fetch_sub(1);
}

}  // namespace

bool TReadAheadRequest::Finished() {
  std::lock_guard<std::mutex> guard(lock_);
  return finished_;
}

std::unique_ptr<TDibGraphic> TReadAheadRequest::Take() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!finished_ || abandoned_) return nullptr;
  return std::move(graphic_);
}

void TReadAheadRequest::Abandon() {
  std::unique_ptr<TDibGraphic> dropped;
  std::lock_guard<std::mutex> guard(lock_);
  abandoned_ = true;
  dropped = std::move(graphic_);
}

void TReadAheadRequest::Finish(std::unique_ptr<TDibGraphic> graphic) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!abandoned_) graphic_ = std::move(graphic);
  finished_ = true;
  // An abandoned request's picture is freed here, as graphic goes out of scope.
}

void TReadGraphicThread::Start(std::shared_ptr<TReadAheadRequest> request) {
  running_threads.fetch_add(1);
  try {
    std::thread(Execute, std::move(request)).detach();
  } catch (...) {
    running_threads.fetch_sub(1);
    throw;
  }
}

int TReadGraphicThread::Running() { return running_threads.load(); }

void TReadGraphicThread::SetStartHook(std::function<void(const std::string&)> hook) {
  start_hook.Set(std::move(hook));
}

void TReadAhead::SetFileName(const std::string& name) {
  Abandon();
  file_name_ = name;
  request_ = std::make_shared<TReadAheadRequest>(name);
  if (name.empty() || !base::FileExists(name)) {
    request_->Finish(nullptr);
    return;
  }
  TReadGraphicThread::Start(request_);
}

std::unique_ptr<TDibGraphic> TReadAhead::Take() {
  if (!request_) return nullptr;
  std::unique_ptr<TDibGraphic> graphic = request_->Take();
  if (graphic) {
    request_.reset();
    file_name_.clear();
  }
  return graphic;
}

void TReadAhead::Abandon() {
  if (request_) request_->Abandon();
  request_.reset();
}

}  // namespace imaging
