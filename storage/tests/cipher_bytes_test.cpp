#include "storage/crypto/cipher_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace storage {
namespace {

TEST(ByteUtils, XorCompareRotateSwap) {
  uint8_t a[3] = {0x0F, 0xF0, 0xAA};
  const uint8_t b[3] = {0xFF, 0xFF, 0xAA};
  uint8_t d[3];
  XorBuffers(a, b, 3, d);
  EXPECT_EQ(d[0], 0xF0);
  EXPECT_EQ(d[2], 0x00);
  XorBuffers(a, b, 3, a);  // dest may be a source
  EXPECT_EQ(a[1], 0x0F);
  EXPECT_EQ(CompareBytes("abc", "abc", 3), 0);
  EXPECT_EQ(CompareBytes("abc", "abd", 3), -1);
  EXPECT_EQ(CompareBytes("\xFF", "\x01", 1), 0xFE);
  EXPECT_EQ(RotateLeft(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(RotateLeft(0x12345678u, 32), 0x12345678u);
  EXPECT_EQ(SwapBytes(0x11223344u), 0x44332211u);
  uint32_t values[2] = {0x01020304u, 0xA0B0C0D0u};
  SwapBytesArray(values, 2);
  EXPECT_EQ(values[1], 0xD0C0B0A0u);
}

// Byte by byte: low byte of the seed ^= data, seed = seed x 134775813 + 1,
// data = top byte of the seed.
TEST(ByteUtils, ScrambleFollowsItsRecurrence) {
  uint8_t data[2] = {0x12, 0x34};
  ScrambleBuffer(0x00000001u, data, 2);
  uint32_t seed = 0x00000001u ^ 0x12;
  seed = seed * 134775813u + 1;
  EXPECT_EQ(data[0], seed >> 24);
  seed = (seed & 0xFFFFFF00u) | ((seed ^ 0x34) & 0xFF);
  seed = seed * 134775813u + 1;
  EXPECT_EQ(data[1], seed >> 24);
}

TEST(ByteUtils, WipeStringClearsTheSecret) {
  std::string secret = "password";
  WipeString(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace storage
