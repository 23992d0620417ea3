// Checks the probe contract of a picture class: CanLoadFromStream reads from
// the stream's current position and leaves the stream where it found it, and
// a stream shorter than the probe needs is answered with false.
//
// Usage, for a probe that needs the first `needed` bytes of `sample`:
//   ExpectProbeKeepsPosition(&TPngGraphic::CanLoadFromStream, sample, 8);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/base/stream.h"

namespace imaging::testing {

using ProbeFunction = bool (*)(base::TStream& stream);

// Every prefix of 0..needed-1 bytes of sample, after a few lead bytes (so a
// probe that seeks back by a fixed count instead of to its start shows up):
// false, position unchanged. The whole sample: true, position unchanged.
inline void ExpectProbeKeepsPosition(ProbeFunction probe, const std::vector<uint8_t>& sample,
                                     size_t needed) {
  ASSERT_GE(sample.size(), needed);
  const size_t kLead = 5;
  for (size_t lead : {size_t{0}, kLead}) {
    for (size_t n = 0; n <= needed; ++n) {
      // n == needed stands for the whole sample.
      const size_t take = n == needed ? sample.size() : n;
      std::vector<uint8_t> bytes(lead, 0x00);
      bytes.insert(bytes.end(), sample.begin(), sample.begin() + static_cast<ptrdiff_t>(take));
      base::TMemoryStream stream(bytes);
      stream.SetPosition(static_cast<int64_t>(lead));
      EXPECT_EQ(probe(stream), n == needed) << take << " bytes after " << lead << " lead bytes";
      EXPECT_EQ(stream.Position(), static_cast<int64_t>(lead))
          << take << " bytes after " << lead << " lead bytes";
    }
  }
}

// A probe on bytes of another format (or garbage) answers false and keeps
// the position.
inline void ExpectProbeRefuses(ProbeFunction probe, const std::vector<uint8_t>& other) {
  base::TMemoryStream stream(other);
  EXPECT_FALSE(probe(stream));
  EXPECT_EQ(stream.Position(), 0);
}

}  // namespace imaging::testing
