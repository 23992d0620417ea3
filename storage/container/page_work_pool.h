// The page threads: the pages of one multi-page run shared among the
// persistent threads of base::RunSlices (platform/base/work_pool.h).
//
// Every page is enciphered and checksummed on its own (a fresh cipher state
// per page), so the pages of a run can be processed in any order on any
// thread with the same bytes as one after the other. A slot's state (a
// cipher object) is kept per slot, below kMaxPageThreads.
#pragma once

#include <cstdint>

#include "platform/base/work_pool.h"

namespace storage {

// The most threads a run may use, the calling thread included.
constexpr int kMaxPageThreads = 8;

// work(slot, begin, end) handles pages begin .. end - 1 of the run.
using TPageSliceWork = base::TSliceWork;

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
