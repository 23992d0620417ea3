/*
 * Filters PNG warnings and hands the rest, as one list, to an installed sink. The sink is called
 * just on the thread that installed it; warnings reported from another thread, or with no sink
 * set, are dropped.
 */
#include "imaging/formats/codec_warnings.h"

#include <thread>

#include "platform/base/installed_hook.h"

namespace imaging {

std::atomic<bool> NoPngWarnings{false};

namespace {

// The sink with the thread that installed it, set and read as one value.
struct TInstalledSink {
  TCodecWarningSink sink;
  std::thread::id thread;
};

base::TInstalledHook<TInstalledSink>& Slot() {
  // Built on first use, so a sink can be installed even during static initialisation elsewhere.
  static base::TInstalledHook<TInstalledSink> slot;
  return slot;
}

}  // namespace

void SetCodecWarningSink(TCodecWarningSink sink) {
  Slot().Set({std::move(sink), std::this_thread::get_id()});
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
    // Matches anywhere in the text, so added prefixes or details do not matter.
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
  // One Get yields sink and thread as a matching pair, even if another thread installs a new sink
  // meanwhile.
  const TInstalledSink installed = Slot().Get();
  if (!installed.sink || installed.thread != std::this_thread::get_id()) return;
  installed.sink("PNG Error", shown);
}

}  // namespace imaging
