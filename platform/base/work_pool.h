// A few persistent threads that share the items of one run.
//
// A run of `count` items is cut into contiguous chunks that the calling
// thread and the helper threads claim one at a time, so a helper the system
// is slow to schedule delays nothing: the others take its share. The call
// returns when every chunk is done. Each call of the work carries the slot
// of the thread running it (the caller's is 0, helpers' 1 .. threads - 1):
// a slot is never used by two threads at once, so state a thread must not
// share (a cipher object, a progress report) is kept or done per slot.
//
// One run uses the helpers at a time: a run asked for while they are busy
// with another caller's run is done whole on the calling thread (slot 0).
// Helpers are started when a run first asks for them and live until the
// program ends; a helper that cannot be started leaves its chunks to the
// others.
#pragma once

#include <cstdint>
#include <functional>

namespace base {

// The most threads a run may use, the calling thread included.
constexpr int kMaxPoolThreads = 64;
// The most chunks a run is cut into.
constexpr int32_t kMaxPoolChunks = 0xFFFF;

// work(slot, begin, end) handles items begin .. end - 1.
using TSliceWork = std::function<void(int slot, int32_t begin, int32_t end)>;

// Runs `work` over items 0 .. count - 1 in `chunks` chunks (clamped to
// 1 .. min(count, kMaxPoolChunks)) on up to `threads` threads (clamped to
// 1 .. kMaxPoolThreads). The first exception a chunk raises reaches the
// caller after all chunks have ended.
void RunSlices(int32_t count, int threads, int32_t chunks, const TSliceWork& work);

}  // namespace base
