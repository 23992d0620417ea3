// Runs independent row jobs on all cores. The calling thread works too and is
// the only one that reports progress, so progress handlers run where the
// caller expects them.
#pragma once

#include <cstdint>
#include <functional>

namespace imaging {

// Calls job(row) once for every row in 0..count-1, from up to `threads`
// threads (0: one per core), and report(done) on the calling thread after
// each row it finishes, `done` being the number of rows finished so far.
// Jobs must touch disjoint memory; the first exception a job raises stops
// the remaining rows and is raised again on the calling thread. Work of fewer than
// min_work_per_thread units per thread (units = count x work_per_row) runs
// on fewer threads.
void ParallelRows(int count, int64_t work_per_row, const std::function<void(int row)>& job,
                  const std::function<void(int done)>& report);

}  // namespace imaging
