/*
 * Checks the MD4 and RipeMD256 classes against published digests, and RipeMD256 also against cases
 * from a separate script. The vector tests go through one helper that feeds the whole text in a
 * single call. The last test feeds the same bytes in small pieces and compares with that helper,
 * so buffering mistakes show up apart from mistakes in the rounds.
 */
#include "storage/crypto/md4_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "python_reference.h"

namespace storage {
namespace {

using storage::testing::ToHex;

// Keeps the order a hash object needs: Init, then the data, then Finish, and only then Digest.
template <class H>
std::string HexDigest(const std::string& text) {
  H hash;
  hash.Init();
  hash.AddData(text.data(), static_cast<int32_t>(text.size()));
  hash.Finish();
  return ToHex(hash.Digest(), static_cast<size_t>(hash.DigestSize()));
}

struct Vector {
  std::string text;
  const char* digest;
};

// These 62 characters fit in one 64-byte block but leave no room for the padding, which spills
// into a second. The 80 digits below cross the block edge with the data itself.
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kDigits80 = [] {
  std::string s;
  for (int i = 0; i < 8; ++i) s += "1234567890";
  return s;
}();

// RFC 1320, appendix A.5.
TEST(Md4Hash, Md4MatchesRfc1320Vectors) {
  const std::vector<Vector> cases = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {kAlnum, "043f8582f241db351ce627e153e7f0e4"},
      {kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexDigest<THash_MD4>(c.text), c.digest) << c.text;
}

// The designers' published list; each digest was also reproduced by the
// independent reference script in this folder.
TEST(Md4Hash, RipeMD256MatchesPublishedVectors) {
  // The million-letter text is exactly 15625 blocks of 64 bytes, so its padding forms a block of
  // its own.
  const std::vector<Vector> cases = {
      {"", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
      {"a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
      {"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
      {"message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
      {"abcdefghijklmnopqrstuvwxyz",
       "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
      {kAlnum, "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
      {kDigits80, "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
      {std::string(1000000, 'a'),
       "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexDigest<THash_RipeMD256>(c.text), c.digest) << c.text.substr(0, 20);
  }
}

TEST(Md4Hash, RipeMD256AgreesWithIndependentReference) {
  const auto cases = storage::testing::ReferenceCases("hash");
  // Without this minimum, a script that failed and returned nothing would let the loop below pass
  // without comparing anything.
  ASSERT_GE(cases.size(), 8u) << "the reference script failed its own checks";
  for (const auto& c : cases) {
    // Messages come as hex, and "-" stands for the empty one. The second field is the expected
    // digest.
    const std::string text = c[0] == "-" ? "" : storage::testing::FromHex(c[0]);
    EXPECT_EQ(HexDigest<THash_RipeMD256>(text), c[1]);
  }
}

// Feeding the bytes in uneven pieces crosses the 64-byte block edges and the
// 56-byte padding limit.
TEST(Md4Hash, PiecewiseAddDataEqualsOneCall) {
  std::string data;
  // Since 31 is odd, the values repeat only after 256 bytes, so blocks mixed up or fed twice would
  // change the digest.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 31);
  // Padding takes one marker byte and an 8-byte length: 55 + 1 + 8 = 64 just fits a block, while
  // 56 needs another. The pair 119 and 120 repeats that limit one block later.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 300u}) {
    const std::string part = data.substr(0, length);
    THash_RipeMD256 pieces;
    pieces.Init();
    // Pieces of 7 do not line up with the blocks: the one starting at 63 has one byte in the first
    // block and six in the second. The last piece may be shorter, as with 300 = 42 * 7 + 6.
    for (size_t at = 0; at < part.size(); at += 7) {
      pieces.AddData(part.data() + at, static_cast<int32_t>(std::min<size_t>(7, part.size() - at)));
    }
    pieces.Finish();
    EXPECT_EQ(ToHex(pieces.Digest(), 32), HexDigest<THash_RipeMD256>(part)) << length;
  }
}

}  // namespace
}  // namespace storage
