// Timing helpers for the benchmarks: each comparison runs our code and a
// reference doing the same work in the same process and prints
//   RATIO <name> <our time / reference time>
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace bench {

// Best wall time of `repeats` runs, in seconds. The best run is the one least
// disturbed by the rest of the machine.
inline double BestSeconds(const std::function<void()>& work, int repeats = 5) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

inline void PrintRatio(const char* name, double ours, double reference) {
  std::printf("RATIO %s %.3f\n", name, reference > 0 ? ours / reference : 0.0);
  std::fflush(stdout);
}

inline void Compare(const char* name, const std::function<void()>& ours,
                    const std::function<void()>& reference, int repeats = 5) {
  const double reference_time = BestSeconds(reference, repeats);
  const double our_time = BestSeconds(ours, repeats);
  PrintRatio(name, our_time, reference_time);
}

}  // namespace bench
