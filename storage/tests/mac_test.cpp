/*
 * Checks TMAC as the protection chained to an MD4 digest. A password changes the hash's starting
 * state, so the same text gives a different but repeatable result, while an empty password leaves
 * the plain digest. An object chained to the TMAC itself then processes the finished digest.
 */
#include "storage/crypto/mac.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "storage/crypto/md4_hash.h"

namespace storage {
namespace {

std::string KeyedDigest(std::shared_ptr<TProtection> mac, const std::string& text) {
  return THash::CalcText<THash_MD4>(text, std::move(mac), fmtHEXL);
}

class Inverter : public TProtection {
 public:
  void ProcessChunk(void* buffer, int32_t size, TPAction) override {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(~p[i]);
  }
};

TEST(Mac, PasswordKeysTheInitialStateAndOwnProtectionFinishes) {
  const std::string plain = THash::CalcText<THash_MD4>("abc", nullptr, fmtHEXL);
  EXPECT_EQ(KeyedDigest(std::make_shared<TMAC>(""), "abc"), plain);

  const std::string keyed = KeyedDigest(std::make_shared<TMAC>("key"), "abc");
  EXPECT_NE(keyed, plain);
  EXPECT_EQ(KeyedDigest(std::make_shared<TMAC>("key"), "abc"), keyed);
  EXPECT_NE(KeyedDigest(std::make_shared<TMAC>("kez"), "abc"), keyed);

  // The MAC's own chained object processes the finished digest.
  auto mac = std::make_shared<TMAC>("", std::make_shared<Inverter>());
  const std::string inverted = KeyedDigest(mac, "abc");
  EXPECT_EQ(FormatToBytes(inverted, fmtHEX).size(), 16u);
  // Two hex digits make one byte. MD4 of "abc" starts with a4, whose inverse is 5b, and a4 ^ 5b =
  // ff.
  for (size_t i = 0; i < plain.size(); i += 2) {
    const int a = std::stoi(plain.substr(i, 2), nullptr, 16);
    const int b = std::stoi(inverted.substr(i, 2), nullptr, 16);
    EXPECT_EQ(a ^ b, 0xFF);
  }
}

}  // namespace
}  // namespace storage
