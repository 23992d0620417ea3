// Warnings of the codec libraries (libpng above all) and where they go.
//
// A codec collects the warnings of one file while it runs and hands them over
// once the file is done. Only the thread that installed the sink (the GUI
// thread) ever reaches it; warnings raised on any other thread (the
// read-ahead thread) are only collected, because a message box from a worker
// thread would bring the GUI down.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace imaging {

// Shows the warnings of one file under a title ("PNG Error").
using TCodecWarningSink =
    std::function<void(const std::string& title, const std::vector<std::string>& warnings)>;

// True: PNG warnings are dropped without reaching the sink.
extern std::atomic<bool> NoPngWarnings;

// Installs the sink for the calling thread; an empty sink removes it.
void SetCodecWarningSink(TCodecWarningSink sink);

// Warnings that every current libpng emits for common, readable files and
// that say nothing to the user (for example a known-incorrect sRGB profile).
bool IsHarmlessPngWarning(const std::string& warning);

// Hands the PNG warnings of one file to the sink: the harmless ones are
// skipped, nothing happens when none remain, when NoPngWarnings is set or
// when the calling thread is not the sink's thread.
void ReportPngWarnings(const std::vector<std::string>& warnings);

}  // namespace imaging
