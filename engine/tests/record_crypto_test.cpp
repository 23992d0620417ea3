/*
 * Checks the CRC string kept with a record and the in-place encryption that depends on it. The
 * tests build a 47-byte record image by hand, run ChangeBufferEncryption over it and compare byte
 * ranges before and after. Enciphering also writes the CRC string of the plain data, and
 * deciphering with another password raises because the CRC no longer fits.
 */
#include "engine/table_files/record_crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/exception.h"

namespace engine {
namespace {

TEST(CrcString, OfAbcIsTheBase64OfItsCrc32) {
  EXPECT_EQ(CrcString("abc", 3), "wkEkNQ==");
  uint8_t stored[kCrcStringSize];
  CountBufferCrc("abc", 3, stored);
  // Four CRC bytes give eight Base64 characters, stored after a length byte and followed by zeros
  // up to kCrcStringSize.
  EXPECT_EQ(stored[0], 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored + 1), 8), "wkEkNQ==");
  for (int i = 9; i < kCrcStringSize; ++i) EXPECT_EQ(stored[i], 0);
  EXPECT_TRUE(CheckBufferCrc("abc", 3, stored));
  EXPECT_FALSE(CheckBufferCrc("abd", 3, stored));
  stored[0] = 0;
  EXPECT_FALSE(CheckBufferCrc("abc", 3, stored));  // an empty string never matches
}

// D = 15, CRC string at 20, record size 47.
std::vector<uint8_t> Record(const std::string& data, int32_t id) {
  // The data may take at most 15 bytes, since the id is written over bytes 15 to 18.
  std::vector<uint8_t> r(47, 0);
  std::memcpy(r.data(), data.data(), data.size());
  std::memcpy(r.data() + 15, &id, 4);
  r[19] = 0x02;  // null flags
  return r;
}

TEST(RecordEncryption, OnlyFieldDataIsEncipheredAndItRoundTrips) {
  const std::vector<uint8_t> plain = Record("Alice-25-data", 7);
  std::vector<uint8_t> a = plain, b = Record("Alice-25-data", 8);
  ChangeBufferEncryption(a.data(), 15, 20, "secret", true);
  ChangeBufferEncryption(b.data(), 15, 20, "secret", true);
  EXPECT_NE(std::memcmp(a.data(), plain.data(), 15), 0);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), 15), 0);  // a fresh cipher per record
  EXPECT_EQ(std::memcmp(a.data() + 15, plain.data() + 15, 5), 0);  // id and null flags plain
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data() + 21), 8), CrcString(plain.data(), 15));
  ChangeBufferEncryption(a.data(), 15, 20, "secret", false);
  // Deciphering leaves the CRC string at 20 in place, so the expected image is the plain record
  // plus that string.
  EXPECT_EQ(a, [&] {
    std::vector<uint8_t> p = plain;
    CountBufferCrc(p.data(), 15, p.data() + 20);
    return p;
  }());
}

TEST(RecordEncryption, WrongPasswordFailsTheCrc) {
  std::vector<uint8_t> r = Record("payload", 1);
  ChangeBufferEncryption(r.data(), 15, 20, "right", true);
  try {
    ChangeBufferEncryption(r.data(), 15, 20, "wrong", false);
    FAIL();
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.Message(), "Error in TSoloDataManager.ChangeBufferEncryption - crc error, decoding");
  }
  EXPECT_THROW(ChangeBufferEncryption(nullptr, 15, 20, "x", true), base::Exception);
}

}  // namespace
}  // namespace engine
