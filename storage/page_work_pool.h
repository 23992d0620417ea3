// A few persistent threads that share the pages of one multi-page run.
//
// Every page is enciphered and checksummed on its own (a fresh cipher state
// per page), so the pages of a run can be processed in any order on any
// thread with the same bytes as one after the other. The run is cut into
// contiguous slices; the calling thread takes slice 0 itself and waits for
// the rest. Each slice carries a slot number, unique among the slices of one
// run, for state a thread must not share (a cipher object per slot).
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

// Runs `work` over pages 0 .. count - 1 in slices of at least min_slice
// pages and returns when every slice is done. An exception from a slice
// reaches the caller after all slices have ended.
void RunPageSlices(int32_t count, int32_t min_slice, const TPageSliceWork& work);

}  // namespace storage
