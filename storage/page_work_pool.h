// A few persistent threads that share the pages of one multi-page run.
//
// Every page is enciphered and checksummed on its own (a fresh cipher state
// per page), so the pages of a run can be processed in any order on any
// thread with the same bytes as one after the other. The run is cut into
// contiguous chunks that the calling thread and the threads claim one at a
// time; the call returns when every chunk is done. Each call of the work
// carries the slot of the thread running it (the caller's is 0): a slot is
// never used by two threads at once, so state a thread must not share (a
// cipher object) is kept per slot.
//
// One run uses the threads at a time: a run asked for while the threads are
// busy with another caller's run is done whole on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace storage {

// The most threads a run may use, the calling thread included.
constexpr int kMaxPageThreads = 8;

// work(slot, begin, end) handles pages begin .. end - 1 of the run.
using TPageSliceWork = std::function<void(int slot, int32_t begin, int32_t end)>;

// Threads per run, the calling thread included, clamped to
// 1 .. kMaxPageThreads; 1 turns the sharing off. The default is 4, or fewer
// on a machine with fewer processors.
void SetPageCipherThreads(int threads);
int PageCipherThreads();

// Runs `work` over pages 0 .. count - 1 in chunks of at least min_slice
// pages and returns when every chunk is done. An exception from a chunk
// reaches the caller after all chunks have ended.
void RunPageSlices(int32_t count, int32_t min_slice, const TPageSliceWork& work);

}  // namespace storage
