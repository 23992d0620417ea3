// How long work shows itself: progress percentages of readers, writers and
// transforms, and the nesting of the busy cursor.
#pragma once

#include <cstdint>
#include <functional>

namespace imaging {

// Progress with a percentage 0..100; sender is the object that reports.
using TDedaravuProgressEvent =
    std::function<void(const void* sender, uint8_t percent_progress)>;

// Start value of a last_percent that makes the first 0 % be reported.
constexpr uint8_t kNoPercentYet = 255;

// Percent of position in min..max (0 when the range is empty), fired only when
// it differs from last_percent. Answers the percent (0 without a handler).
uint8_t FireProgress(const void* sender, int64_t position, int64_t min, int64_t max,
                     const TDedaravuProgressEvent& on_progress, uint8_t last_percent);

// Nesting counter of the busy cursor: the first Begin shows it, the End that
// brings the count back to 0 hides it. The desktop layer installs the handler
// that changes the cursor; without one only the count is kept. The handler
// runs under the counter's lock, so a show and its hide never cross.
void BeginHourglass();
void EndHourglass();
int HourglassDepth();
void SetHourglassHandler(std::function<void(bool busy)> handler);

// The hourglass for the life of a scope: Begin on construction, End on
// destruction, also when the scope is left by an exception.
class THourglassScope {
 public:
  THourglassScope() { BeginHourglass(); }
  ~THourglassScope() { EndHourglass(); }
  THourglassScope(const THourglassScope&) = delete;
  THourglassScope& operator=(const THourglassScope&) = delete;
};

}  // namespace imaging
