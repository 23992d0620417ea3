/*
 * Checks the engine's stored zlib streams and its Adler-32 sum against zlib itself, so a mistake
 * shared by the engine's writer and reader still shows. Streams the engine writes must inflate
 * with zlib and read back through the engine's own reader. That reader must return false for
 * compressed, damaged or wrongly sized streams.
 */
#include "engine/table_files/stored_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace engine_test {
namespace {

// The length is the seed, so a given n yields the same bytes on every run and a failure can be
// repeated.
std::vector<uint8_t> Random(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(static_cast<uint32_t>(n));
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// zlib itself inflates what we store, and we read it back.
// The sums are widest with every byte 0xFF; lengths around the runs the
// sums are reduced after, and a tail shorter than a vector step.
TEST(StoredDeflate, Adler32MatchesZlibAtItsLimits) {
  for (size_t n : {size_t(15), size_t(16), size_t(17), size_t(5535), size_t(5536), size_t(5552),
                   size_t(5553), size_t(100003)}) {
    const std::vector<uint8_t> ones(n, 0xFF);
    EXPECT_EQ(engine::Adler32(ones.data(), n), adler32(1, ones.data(), static_cast<uInt>(n))) << n;
    const std::vector<uint8_t> v = Random(n);
    EXPECT_EQ(engine::Adler32(v.data(), n), adler32(1, v.data(), static_cast<uInt>(n))) << n;
  }
}

TEST(StoredDeflate, IndependentInflateReadsTheStream) {
  // A stored deflate block holds at most 65535 bytes. So 65535 fits in one block, 65536 needs a
  // second, and 200000 needs four: three full ones and 3395 bytes more. Zero covers the stream
  // without data.
  for (size_t n : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(200000)}) {
    const std::vector<uint8_t> v = Random(n);
    std::vector<uint8_t> stream(engine::StoredZlibSize(n));
    engine::WriteStoredZlibStream(v.data(), n, stream.data());
    // The spare byte keeps the buffer non-empty at n = 0 and leaves room for one byte too many to
    // show up in got.
    std::vector<uint8_t> out(n + 1);
    uLongf got = out.size();
    ASSERT_EQ(uncompress(out.data(), &got, stream.data(), stream.size()), Z_OK) << n;
    EXPECT_EQ(got, n);
    EXPECT_TRUE(std::equal(v.begin(), v.end(), out.begin()));
    EXPECT_EQ(engine::Adler32(v.data(), n), adler32(1, v.data(), static_cast<uInt>(n)));
    std::vector<uint8_t> back(n);
    EXPECT_TRUE(engine::ReadStoredZlibStream(stream.data(), stream.size(), back.data(), n));
    EXPECT_EQ(back, v);
  }
}

TEST(StoredDeflate, OtherStreamsAreLeftToTheInflater) {
  const std::vector<uint8_t> v(100000, 'a');
  std::vector<uint8_t> packed(compressBound(v.size()));
  uLongf size = packed.size();
  // A run of one letter at level 1 comes out compressed, not stored, so the reader has to decline
  // a perfectly valid zlib stream.
  ASSERT_EQ(compress2(packed.data(), &size, v.data(), v.size(), 1), Z_OK);
  std::vector<uint8_t> out(v.size());
  EXPECT_FALSE(engine::ReadStoredZlibStream(packed.data(), size, out.data(), out.size()));
  std::vector<uint8_t> stream(engine::StoredZlibSize(v.size()));
  engine::WriteStoredZlibStream(v.data(), v.size(), stream.data());
  // The stream holds 100000 bytes and the caller expects 99999; a length that differs by one is
  // refused.
  EXPECT_FALSE(engine::ReadStoredZlibStream(stream.data(), stream.size(), out.data(), 99999));
  stream[stream.size() - 1] ^= 1;  // the checksum
  EXPECT_FALSE(engine::ReadStoredZlibStream(stream.data(), stream.size(), out.data(), out.size()));
  // The data bytes are intact and only the sum is wrong, so with the last argument false the same
  // stream is accepted.
  EXPECT_TRUE(engine::ReadStoredZlibStream(stream.data(), stream.size(), out.data(), out.size(),
                                           false));
  EXPECT_FALSE(engine::ReadStoredZlibStream(stream.data(), 100, out.data(), out.size()));
  EXPECT_TRUE(engine::LooksIncompressible(Random(300000).data(), 300000));
  EXPECT_FALSE(engine::LooksIncompressible(v.data(), 100000));
  EXPECT_FALSE(engine::LooksIncompressible(Random(1000).data(), 1000));  // small: compressed
}

}  // namespace
}  // namespace engine_test
