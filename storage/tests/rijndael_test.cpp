/*
 * Checks the Rijndael cipher against published AES vectors, an independent Python reference and
 * itself. The parameterised tests run once with AES-NI and once with the tables, selected by a
 * switch that outlives a single cipher object, so a test that changes it must set it back. Single
 * blocks are tested through Init and EncodeBlock, whole buffers through password keys and
 * chaining.
 */
#include "storage/crypto/rijndael.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "python_reference.h"

namespace storage {
namespace {

using storage::testing::FromHex;
using storage::testing::ToHex;

// Runs each test on the AES-NI path (where the processor has it) and on the
// table path; both must give the same bytes.
class Rijndael : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does.
    if (GetParam() && !RijndaelHasAesNi()) GTEST_SKIP() << "no AES-NI";
    RijndaelUseAesNi(GetParam());
  }
  void TearDown() override { RijndaelUseAesNi(true); }
};

// Encodes one block in place under a raw key and answers it as hex. It also decodes the result
// again, so each known-answer check covers both directions. The block must be 16 bytes long.
std::string EncodeRaw(const std::string& key, const std::string& block) {
  TCipher_Rijndael cipher;
  cipher.Init(key.data(), static_cast<int32_t>(key.size()), nullptr);
  std::string out = block;
  cipher.EncodeBlock(reinterpret_cast<uint8_t*>(out.data()));
  std::string back = out;
  cipher.DecodeBlock(reinterpret_cast<uint8_t*>(back.data()));
  EXPECT_EQ(back, block);
  return ToHex(out.data(), out.size());
}

// FIPS-197 appendices B, C.1 and C.2: for 16- and 24-byte keys the block
// function and the key expansion are those of AES.
TEST_P(Rijndael, MatchesFips197For128And192BitKeys) {
  const std::string plain = FromHex("00112233445566778899aabbccddeeff");
  EXPECT_EQ(EncodeRaw(FromHex("000102030405060708090a0b0c0d0e0f"), plain),
            "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(EncodeRaw(FromHex("000102030405060708090a0b0c0d0e0f1011121314151617"), plain),
            "dda97ca4864cdfe06eaf70a0ec0d7191");
  EXPECT_EQ(EncodeRaw(FromHex("2b7e151628aed2a6abf7158809cf4f3c"),
                      FromHex("3243f6a8885a308d313198a2e0370734")),
            "3925841d02dc09fbdc118597196a0b32");
}

// For 32-byte keys W0..W11 are those of AES-256 (FIPS-197 A.3) and W12 on
// differ, so AES-256's C.3 result is not reproduced.
TEST_P(Rijndael, ThirtyTwoByteScheduleLeavesAes256AtWord12) {
  const std::string key =
      FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  TCipher_Rijndael cipher;
  cipher.Init(key.data(), 32, nullptr);
  EXPECT_EQ(cipher.Rounds(), 14);
  const uint32_t a3[12] = {0x603deb10, 0x15ca71be, 0x2b73aef0, 0x857d7781,
                           0x1f352c07, 0x3b6108d7, 0x2d9810a3, 0x0914dff4,
                           0x9ba35411, 0x8e6925af, 0xa51a8b5f, 0x2067fcde};
  for (int i = 0; i < 12; ++i) {
    // RoundKeyWord gives the key bytes as a little-endian word, while FIPS-197 prints them with
    // the first byte highest, hence the swap.
    EXPECT_EQ(__builtin_bswap32(cipher.RoundKeyWord(i)), a3[i]) << "W" << i;
  }
  // The first word that AES-256 would derive differently. Stored data depends on this schedule, so
  // a standard AES-256 key expansion cannot replace it.
  EXPECT_NE(__builtin_bswap32(cipher.RoundKeyWord(12)), 0xa8b09c1au);
  EXPECT_NE(EncodeRaw(FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
                      FromHex("00112233445566778899aabbccddeeff")),
            "8ea2b7ca516745bfeafc49904b496089");
}

TEST_P(Rijndael, KeySizesAreCutOrPaddedWithoutComplaint) {
  std::string long_key(40, 'k');
  const std::string block(16, 'b');
  // Bytes after the 32nd are ignored, and a key shorter than 16 bytes is filled up with zero
  // bytes.
  EXPECT_EQ(EncodeRaw(long_key, block), EncodeRaw(long_key.substr(0, 32), block));
  EXPECT_EQ(EncodeRaw("abc", block), EncodeRaw(std::string("abc") + std::string(13, '\0'), block));
  TCipher_Rijndael cipher;
  // A negative size falls back to the shortest key, with 10 rounds. A size of 20 gets the 12
  // rounds of a 24-byte key.
  cipher.Init("x", -5, nullptr);
  EXPECT_EQ(cipher.Rounds(), 10);
  cipher.Init(long_key.data(), 20, nullptr);
  EXPECT_EQ(cipher.Rounds(), 12);
}

// Golden cases of the independent reference script (itself checked against
// FIPS-197): key schedules, and whole buffers under password keys with the
// start vector and chaining mode.
TEST_P(Rijndael, MatchesIndependentReferenceOfScheduleAndMode) {
  const auto ciphers = storage::testing::ReferenceCases("cipher");
  // ReferenceCases answers an empty list when the script fails, so the count keeps the loop from
  // passing without a single case.
  ASSERT_EQ(ciphers.size(), 27u) << "the reference script failed its own checks";
  for (const auto& c : ciphers) {
    const std::string password = FromHex(c[0]);
    const size_t length = std::stoul(c[1]);
    std::vector<uint8_t> data(length);
    // A pattern that can be recomputed after decoding: 3, 10, 17 and so on, wrapping at 256, so
    // that index 37 gives 262 - 256 = 6.
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    TCipher_Rijndael(password).EncodeBuffer(data.data(), data.data(), static_cast<int32_t>(length));
    // Fields are split at white space and cannot be empty, so the script writes "-" for an empty
    // result.
    EXPECT_EQ(length == 0 ? "-" : ToHex(data.data(), length), c[2]) << c[0] << " " << length;
    TCipher_Rijndael(password).DecodeBuffer(data.data(), data.data(), static_cast<int32_t>(length));
    for (size_t i = 0; i < length; ++i) ASSERT_EQ(data[i], static_cast<uint8_t>(i * 7 + 3));
  }
  const auto schedules = storage::testing::ReferenceCases("schedule");
  ASSERT_EQ(schedules.size(), 3u);
  for (const auto& c : schedules) {
    const std::string key = FromHex(c[0]);
    TCipher_Rijndael cipher;
    cipher.Init(key.data(), static_cast<int32_t>(key.size()), nullptr);
    // Field 0 is the key and the rest are schedule words, four for each round key including the
    // initial one: 44 for 10 rounds, 52 for 12 and 60 for 14.
    ASSERT_EQ(c.size() - 1, static_cast<size_t>(4 * (cipher.Rounds() + 1)));
    for (size_t i = 1; i < c.size(); ++i) {
      const uint32_t w = cipher.RoundKeyWord(static_cast<int>(i - 1));
      // Compares the word's bytes as they lie in memory, so no swap is needed here.
      EXPECT_EQ(ToHex(&w, 4), c[i]) << c[0] << " W" << i - 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlockFunction, Rijndael, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AesNi" : "Tables"; });

// Switches paths itself and therefore stands outside the parameterised fixture.
TEST(RijndaelPaths, AesNiAndTablesAgreeOnRandomKeysAndBuffers) {
  if (!RijndaelHasAesNi()) GTEST_SKIP() << "no AES-NI";
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    std::string password(1 + random() % 40, '\0');
    for (auto& c : password) c = static_cast<char>(random());
    // Lengths run from 0 to 299, which takes in empty buffers and partial last blocks.
    std::vector<uint8_t> plain(random() % 300);
    for (auto& b : plain) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> results[2][2];
    for (int path = 0; path < 2; ++path) {
      RijndaelUseAesNi(path == 0);
      auto data = plain;
      TCipher_Rijndael(password).EncodeBuffer(data.data(), data.data(),
                                              static_cast<int32_t>(data.size()));
      results[path][0] = data;
      TCipher_Rijndael(password).DecodeBuffer(data.data(), data.data(),
                                              static_cast<int32_t>(data.size()));
      results[path][1] = data;
    }
    // Set back before the checks, so the next test finds the usual path.
    RijndaelUseAesNi(true);
    EXPECT_EQ(results[0][0], results[1][0]);
    EXPECT_EQ(results[0][1], plain);
    EXPECT_EQ(results[1][1], plain);
  }
}

// Side-by-side chains must give each buffer the bytes of a new cipher, for
// every group size around the interleave width and sizes with and without
// a partial last block.
TEST_P(Rijndael, BuffersEncodedSideBySideMatchOneAtATime) {
  std::mt19937 random(5);
  // 16 and 4064 are whole blocks (1 and 254); 568 leaves 8 bytes over and 17 leaves one.
  for (const int32_t size : {16, 4064, 600 - 32, 17}) {
    for (int32_t count = 1; count <= 2 * TCipher_Rijndael::kMaxChains + 1; count += 3) {
      std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(count));
      std::vector<uint8_t*> pointers;
      for (auto& b : buffers) {
        b.resize(static_cast<size_t>(size));
        for (auto& x : b) x = static_cast<uint8_t>(random());
        pointers.push_back(b.data());
      }
      // Copied before encoding, because both ways work in place.
      auto expected = buffers;
      for (auto& b : expected) TCipher_Rijndael("page key").EncodeBuffer(b.data(), b.data(), size);
      TCipher_Rijndael cipher("page key");
      // One cipher serves the whole group, yet each buffer must begin from the start vector and
      // not from where its neighbour's chain ended.
      cipher.EncodeBuffersFromStart(pointers.data(), count, size);
      EXPECT_TRUE(buffers == expected) << "size " << size << ", count " << count;
    }
  }
}

TEST(RijndaelRegistry, FindsTheCipherByItsShortName) {
  auto cipher = CreateCipherByName("Rijndael", "pw");
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(cipher->ClassName(), "TCipher_Rijndael");
  // An unknown name gives a null pointer, not an exception, so callers have to test the result.
  EXPECT_EQ(CreateCipherByName("Blowfish", "pw"), nullptr);
}

}  // namespace
}  // namespace storage
