/*
 * Reports percentages to a handler when they change, and counts nested busy periods under one
 * mutex.
 */
#include "imaging/progress.h"

#include <mutex>

#include "imaging/arithmetic.h"

namespace imaging {

// The caller passes each answer back as the next last_percent. Position 50 in 0..200 gives 25.
uint8_t FireProgress(const void* sender, int64_t position, int64_t min, int64_t max,
                     const TDedaravuProgressEvent& on_progress, uint8_t last_percent) {
  if (!on_progress) return 0;
  uint8_t percent = 0;
  if (max - min > 0)
    percent = static_cast<uint8_t>(EnsureRangeInt((position - min) * 100 / (max - min), 0, 100));
  if (percent != last_percent) on_progress(sender, percent);
  return percent;
}

namespace {
std::mutex hourglass_mutex;
int hourglass_depth = 0;
std::function<void(bool)> hourglass_handler;
}  // namespace

void BeginHourglass() {
  std::lock_guard lock(hourglass_mutex);
  // The mutex is not recursive, so the handler must not call back into these hourglass functions.
  if (hourglass_depth++ == 0 && hourglass_handler) hourglass_handler(true);
}

void EndHourglass() {
  std::lock_guard lock(hourglass_mutex);
  // A surplus End is ignored, which keeps the count from going negative.
  if (hourglass_depth == 0) return;
  if (--hourglass_depth == 0 && hourglass_handler) hourglass_handler(false);
}

int HourglassDepth() {
  std::lock_guard lock(hourglass_mutex);
  return hourglass_depth;
}

void SetHourglassHandler(std::function<void(bool busy)> handler) {
  std::lock_guard lock(hourglass_mutex);
  // A handler installed while the count is above 0 is not called until the next change to or from
  // 0.
  hourglass_handler = std::move(handler);
}

}  // namespace imaging
