/*
 * Pins CRC16 and CRC32 to known check values, and CRC32 also to a slow reference defined here.
 * Each result can serve as the next call's start value, which is how split buffers are chained.
 * CRC32 does no inversion of its own, so the usual all-ones start and final complement are left to
 * the caller.
 */
#include "storage/crypto/crc.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace storage {
namespace {

// Works on the raw register with no inversion at either end, so its result compares directly with
// CRC32 from an arbitrary start value.
uint32_t BitwiseCrc32(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

TEST(Crc, PublishedCheckValues) {
  const char* text = "123456789";
  EXPECT_EQ(CRC16(0, text, 9), 0xBB3D);                 // CRC-16/ARC
  EXPECT_EQ(~CRC32(0xFFFFFFFFu, text, 9), 0xCBF43926u);  // CRC-32 (zlib, IEEE 802.3)
}

TEST(Crc, NullBufferOrNonPositiveSizeReturnsStartValue) {
  const char byte = 'x';
  EXPECT_EQ(CRC16(0x1234, nullptr, 5), 0x1234);
  EXPECT_EQ(CRC16(0x1234, &byte, 0), 0x1234);
  EXPECT_EQ(CRC32(0xDEADBEEFu, nullptr, 5), 0xDEADBEEFu);
  EXPECT_EQ(CRC32(0xDEADBEEFu, &byte, -1), 0xDEADBEEFu);
}

TEST(Crc, ContinuesAcrossSplitBuffers) {
  const char* text = "123456789";
  EXPECT_EQ(CRC16(CRC16(0, text, 4), text + 4, 5), 0xBB3D);
  EXPECT_EQ(~CRC32(CRC32(0xFFFFFFFFu, text, 2), text + 2, 7), 0xCBF43926u);
}

// The word-at-a-time path must agree with the bit-by-bit definition for
// every length and alignment.
TEST(Crc, Crc32MatchesBitwiseDefinitionAtEveryLengthAndOffset) {
  std::mt19937 random(7);
  std::vector<uint8_t> data(300);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  for (size_t offset = 0; offset < 8; ++offset) {
    // Steps of 13 take the length through each remainder modulo 8, from 0 up to 299 at offset 0.
    for (size_t n = 0; n + offset <= data.size(); n += 13) {
      const uint32_t start = static_cast<uint32_t>(random());
      ASSERT_EQ(CRC32(start, data.data() + offset, static_cast<int32_t>(n)),
                BitwiseCrc32(start, data.data() + offset, n))
          << "offset " << offset << " length " << n;
    }
  }
}

}  // namespace
}  // namespace storage
