// The storage growth rule the engine's growing arrays share.
//
// Growing past the capacity doubles the grow step (up to MaxStep) and adds
// it, or grows to exactly N when that is more; shrinking below the count
// cuts the storage to N only when the spare room exceeds the shrink step,
// which doubles each time it is used. N = 0 releases everything.
#pragma once

#include <algorithm>
#include <cstdint>

namespace engine {

struct TGrowthRule {
  int32_t Count = 0;
  int32_t GrowStep = 0;
  int32_t ShrinkStep = 0;
  int32_t MaxStep = 0;
  int32_t Capacity = 0;

  TGrowthRule(int32_t grow, int32_t shrink, int32_t max)
      : GrowStep(grow), ShrinkStep(shrink), MaxStep(max) {}

  // Sets Count to n; answers the capacity the storage must now have (equal
  // to the old Capacity when it stays).
  int32_t Apply(int32_t n) {
    if (n <= 0) {
      Count = 0;
      Capacity = 0;
      return 0;
    }
    if (n > Capacity) {
      GrowStep = std::min(GrowStep * 2, MaxStep);
      Capacity = Capacity + GrowStep > n ? Capacity + GrowStep : n;
    } else if (n < Count && Capacity - n > ShrinkStep) {
      ShrinkStep = std::min(ShrinkStep * 2, MaxStep);
      Capacity = n;
    }
    Count = n;
    return Capacity;
  }
};

}  // namespace engine
