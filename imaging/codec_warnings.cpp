/*
 * Hands PNG warnings to an installed sink after dropping those on a fixed list. One slot under a
 * mutex holds the sink and the id of the thread that installed it. ReportPngWarnings calls the
 * sink only on that thread; warnings reported from another one are dropped.
 */
#include "imaging/codec_warnings.h"

#include <mutex>
#include <thread>

namespace imaging {

std::atomic<bool> NoPngWarnings{false};

namespace {

struct TSinkSlot {
  std::mutex mutex;
  TCodecWarningSink sink;
  std::thread::id thread;
};

TSinkSlot& Slot() {
  static TSinkSlot slot;
  return slot;
}

}  // namespace

void SetCodecWarningSink(TCodecWarningSink sink) {
  TSinkSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.sink = std::move(sink);
  slot.thread = std::this_thread::get_id();
}

bool IsHarmlessPngWarning(const std::string& warning) {
  static const char* const kHarmless[] = {
      "known incorrect sRGB profile",
      "cHRM chunk does not match sRGB",
      "Interlace handling should be turned on",
      "iCCP: profile",
      "gAMA: gamma value does not match sRGB",
  };
  for (const char* text : kHarmless) {
    // Matches anywhere in the message, so text before or after the phrase does not matter.
    if (warning.find(text) != std::string::npos) return true;
  }
  return false;
}

void ReportPngWarnings(const std::vector<std::string>& warnings) {
  if (NoPngWarnings) return;
  std::vector<std::string> shown;
  for (const std::string& warning : warnings) {
    if (!IsHarmlessPngWarning(warning)) shown.push_back(warning);
  }
  if (shown.empty()) return;
  TCodecWarningSink sink;
  {
    TSinkSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.sink || slot.thread != std::this_thread::get_id()) return;
    // Copied under the lock and called after its release, so a sink that calls SetCodecWarningSink
    // does not deadlock.
    sink = slot.sink;
  }
  sink("PNG Error", shown);
}

}  // namespace imaging
