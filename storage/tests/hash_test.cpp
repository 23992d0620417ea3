#include "storage/crypto/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/crypto/md4_hash.h"

namespace storage {
namespace {

uint32_t Xor32Of(const std::vector<uint8_t>& data) {
  THash_XOR32 hash;
  hash.Init();
  hash.AddData(data.data(), static_cast<int32_t>(data.size()));
  hash.Finish();
  uint32_t word;
  std::memcpy(&word, hash.Digest(), 4);
  return word;
}

TEST(Hash, Crc32DigestIsZlibCrcInBase64) {
  EXPECT_EQ(THash::CalcBuffer<THash_CRC32>("", 0), "AAAAAA==");
  EXPECT_EQ(THash::CalcText<THash_CRC32>("abc"), "wkEkNQ==");  // 0x352441C2, LE
  EXPECT_EQ(THash::CalcText<THash_CRC32>("123456789", nullptr, fmtHEX), "2639F4CB");
}

// Even sizes: per 16-bit LE value, rotate left by 5 then xor. An odd size
// first xors the first two bytes and steps one byte.
TEST(Hash, Xor32FollowsItsWordRule) {
  EXPECT_EQ(Xor32Of({}), 0u);
  EXPECT_EQ(Xor32Of({0x34, 0x12}), 0x1234u);
  EXPECT_EQ(Xor32Of({0x34, 0x12, 0x78, 0x56}), (0x1234u << 5) ^ 0x5678u);
  EXPECT_EQ(Xor32Of({0x01}), 0x0001u);
  EXPECT_EQ(Xor32Of({0x01, 0x02, 0x03}), (0x0201u << 5) ^ 0x0302u);
}

// A chained non-MAC object processes the finished digest in place with
// action 2; this one counts and inverts it.
class Inverter : public TProtection {
 public:
  void ProcessChunk(void* buffer, int32_t size, TPAction action) override {
    ++calls;
    last_action = action;
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(~p[i]);
  }
  int calls = 0;
  TPAction last_action = paEncode;
};

TEST(Hash, FinishHandsTheDigestToTheChainedProtection) {
  auto inverter = std::make_shared<Inverter>();
  EXPECT_EQ(THash::CalcBuffer<THash_CRC32>("", 0, inverter, fmtHEX), "FFFFFFFF");
  EXPECT_EQ(inverter->calls, 1);
  EXPECT_EQ(inverter->last_action, paScramble);
}

TEST(Hash, CalcActionDigestsAStreamOfChunks) {
  THash_MD4 hash;
  std::string data = "message digest";
  hash.ProcessBuffer(data.data(), static_cast<int32_t>(data.size()), paCalc);
  EXPECT_EQ(BytesToFormat(hash.Digest(), 16, fmtHEXL), "d9130a8164549fe818874806e1c7014b");
  EXPECT_EQ(data, "message digest");  // only read
}

// Encode and decode xor with the same hash chain, so they undo each other;
// scramble replaces each piece by the start of its digest.
TEST(Hash, ChunkActionsXorWithAHashChainOrReplaceByDigests) {
  std::string data(40, 'x');
  THash_RipeMD256 hash;
  hash.ProcessBuffer(data.data(), 40, paEncode);
  EXPECT_NE(data, std::string(40, 'x'));
  hash.ProcessBuffer(data.data(), 40, paDecode);
  EXPECT_EQ(data, std::string(40, 'x'));

  std::string block = "abc";
  THash_CRC32 crc;
  crc.ProcessBuffer(block.data(), 3, paScramble);
  EXPECT_EQ(block, std::string("\xC2\x41\x24", 3));
}

}  // namespace
}  // namespace storage
