#include "platform/base/lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace base {
namespace {

// Every requested byte is written, however many reads of the random source
// it takes (one read gives at most 32 MiB), and nothing past the end.
TEST(RandomBytes, FillsExactlyTheRequestedBytes) {
  constexpr size_t kGuard = 64;
  for (size_t size :
       {size_t{1}, size_t{15}, size_t{256}, size_t{257}, size_t{65536}, (size_t{1} << 25) + 3}) {
    std::vector<uint8_t> buffer(size + kGuard, 0);
    const size_t tail = std::min<size_t>(size, 16);
    // A short tail may be all zero by chance (1 in 256 for one byte); eight
    // fills leave it all zero once in 2^64.
    bool tail_written = false;
    for (int attempt = 0; attempt < 8 && !tail_written; ++attempt) {
      RandomBytes(buffer.data(), size);
      tail_written = std::any_of(buffer.begin() + static_cast<ptrdiff_t>(size - tail),
                                 buffer.begin() + static_cast<ptrdiff_t>(size),
                                 [](uint8_t b) { return b != 0; });
    }
    EXPECT_TRUE(tail_written) << size;
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<ptrdiff_t>(size), buffer.end(),
                            [](uint8_t b) { return b == 0; }))
        << size;
  }
}

// Each byte value of 1 MiB is expected 4096 times, with a standard
// deviation of 64: a bound of 600 fails only a stuck or skewed source.
TEST(RandomBytes, ByteValuesAreEvenlySpread) {
  std::vector<uint8_t> buffer(size_t{1} << 20);
  RandomBytes(buffer.data(), buffer.size());
  std::array<int, 256> counts{};
  for (uint8_t b : buffer) ++counts[b];
  const auto [least, most] = std::minmax_element(counts.begin(), counts.end());
  EXPECT_GT(*least, 4096 - 600);
  EXPECT_LT(*most, 4096 + 600);
}

// Over 64 values every bit is seen both set and clear (a bit stuck either
// way survives once in 2^64).
TEST(RandomUInt32, EveryBitVaries) {
  uint32_t any_set = 0;
  uint32_t all_set = 0xFFFFFFFFu;
  for (int i = 0; i < 64; ++i) {
    const uint32_t value = RandomUInt32();
    any_set |= value;
    all_set &= value;
  }
  EXPECT_EQ(any_set, 0xFFFFFFFFu);
  EXPECT_EQ(all_set, 0u);
}

}  // namespace
}  // namespace base
