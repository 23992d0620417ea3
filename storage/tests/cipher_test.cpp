/*
 * Pins down the chaining behaviour of the cipher classes through TCipher_Rijndael: output length,
 * stream continuation, keying and the buffer, text and stream operations. A cipher object carries
 * its key and a feedback value; EncodeBuffer and DecodeBuffer move the feedback on, so a result
 * depends on the calls made before it. Encoded supplies the reference by using a new cipher for
 * each call, and the tests compare other call sequences with it. A cipher has to be keyed, by a
 * password or Init, before it can process data.
 */
#include "storage/crypto/cipher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/stream.h"
#include "storage/crypto/rijndael.h"

namespace storage {
namespace {

// Byte i is i * 7 + seed modulo 256, so the default gives 3, 10, 17 and so on. As 7 is odd, no
// value repeats within 256 bytes, which keeps neighbouring blocks different.
std::vector<uint8_t> Pattern(size_t n, int seed = 3) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + seed);
  return data;
}

// Takes data by value and encodes that copy in place, so the caller keeps its plain bytes.
std::vector<uint8_t> Encoded(const std::string& password, std::vector<uint8_t> data) {
  TCipher_Rijndael cipher(password);
  cipher.EncodeBuffer(data.data(), data.data(), static_cast<int32_t>(data.size()));
  return data;
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) {
  return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(CipherMode, LengthIsKeptAndANewCipherDecodes) {
  // The lengths cover no data, less than a block, exactly one 16-byte block, two blocks and one
  // byte, and 256 whole blocks.
  for (size_t n : {0u, 5u, 16u, 33u, 4096u}) {
    const auto plain = Pattern(n);
    auto data = Encoded("secret", plain);
    ASSERT_EQ(data.size(), n);
    // Two empty vectors are equal, so the difference can only be asked for when there are bytes.
    if (n > 0) {
      EXPECT_NE(data, plain);
    }
    TCipher_Rijndael decoder("secret");
    decoder.DecodeBuffer(data.data(), data.data(), static_cast<int32_t>(n));
    EXPECT_EQ(data, plain) << n;
  }
}

TEST(CipherMode, ConsecutiveCallsContinueOneStreamButShortPartsEndIt) {
  const auto plain = Pattern(32);
  const auto whole = Encoded("pw", plain);

  TCipher_Rijndael halves("pw");
  auto data = plain;
  // The first call ends on a block boundary, so the feedback it leaves is what the second half
  // needs.
  halves.EncodeBuffer(data.data(), data.data(), 16);
  halves.EncodeBuffer(data.data() + 16, data.data() + 16, 16);
  EXPECT_EQ(data, whole);

  auto fresh = Encoded("pw", Prefix(plain, 16));
  auto second = Encoded("pw", std::vector<uint8_t>(plain.begin() + 16, plain.end()));
  fresh.insert(fresh.end(), second.begin(), second.end());
  EXPECT_NE(fresh, whole);  // each new cipher starts from the start vector

  TCipher_Rijndael split("pw");
  data = plain;
  // 20 bytes are one whole block and a last part of 4. Only the first 16 bytes can still match the
  // single call.
  split.EncodeBuffer(data.data(), data.data(), 20);
  split.EncodeBuffer(data.data() + 20, data.data() + 20, 12);
  EXPECT_EQ(Prefix(data, 16), Prefix(whole, 16));
  EXPECT_NE(data, whole);  // 4 and 12 bytes are last parts
}

TEST(CipherMode, EqualPrefixesGiveEqualCiphertextPrefixes) {
  auto a = Pattern(48);
  auto b = Pattern(40);
  // Byte 35 lies in the third block, bytes 32 to 47, so the two blocks before it see the same
  // input. The different lengths, 48 and 40, also begin to matter only there.
  b[35] ^= 1;
  const auto ea = Encoded("pw", a);
  const auto eb = Encoded("pw", b);
  EXPECT_EQ(Prefix(ea, 32), Prefix(eb, 32));
  EXPECT_NE(ea[35], eb[35]);
}

TEST(CipherMode, SamePasswordSameOutputOneCharacterChangesEverything) {
  const auto plain = Pattern(64);
  EXPECT_EQ(Encoded("holiday", plain), Encoded("holiday", plain));
  const auto a = Encoded("holiday", plain);
  const auto b = Encoded("holidaz", plain);
  int equal = 0;
  for (size_t i = 0; i < a.size(); ++i) equal += a[i] == b[i];
  // Unrelated outputs agree in about 64 / 256 bytes, less than one, so 8 leaves ample room. The
  // inputs are fixed, so the count does not vary between runs.
  EXPECT_LT(equal, 8);
}

TEST(CipherMode, SourceAndDestMayDiffer) {
  const auto plain = Pattern(37);
  std::vector<uint8_t> out(plain.size());
  TCipher_Rijndael encoder("pw");
  encoder.EncodeBuffer(plain.data(), out.data(), 37);
  EXPECT_EQ(out, Encoded("pw", plain));
  std::vector<uint8_t> back(plain.size());
  TCipher_Rijndael decoder("pw");
  decoder.DecodeBuffer(out.data(), back.data(), 37);
  EXPECT_EQ(back, plain);
}

TEST(CipherMode, UnkeyedCipherRaisesNotInitialized) {
  // An empty password leaves the cipher without a key; the constructor accepts it and the first
  // use raises.
  TCipher_Rijndael cipher("");
  uint8_t data[4] = {};
  try {
    cipher.EncodeBuffer(data, data, 4);
    FAIL();
  } catch (const ECipherException& e) {
    EXPECT_EQ(e.ErrorCode(), errCipherNotInitialized);
    EXPECT_STREQ(e.what(),
                 "TCipher_Rijndael is not initialized call Init() or InitKey() before.");
  }
  EXPECT_THROW(cipher.DecodeBuffer(data, data, 4), ECipherException);
  EXPECT_THROW(cipher.ProcessBuffer(data, 4, paEncode), ECipherException);
}

TEST(CipherMode, WipeUnkeysAndAnExplicitStartVectorIsUsed) {
  TCipher_Rijndael cipher("pw");
  EXPECT_EQ(cipher.Flags(), 3);
  cipher.Wipe();
  EXPECT_EQ(cipher.Flags(), 0);
  EXPECT_EQ(std::vector<uint8_t>(cipher.Vector(), cipher.Vector() + 16),
            std::vector<uint8_t>(16, 0xFF));
  uint8_t data[16] = {};
  EXPECT_THROW(cipher.EncodeBuffer(data, data, 16), ECipherException);

  // With an IV the start vector is the IV itself: a zero IV and a zero block
  // give E(0) as the first ciphertext block.
  const uint8_t key[16] = {};
  const uint8_t iv[16] = {};
  // Init keys the wiped object again. data must still be all zeros here, so the refused call above
  // may not have touched it.
  cipher.Init(key, 16, iv);
  cipher.EncodeBuffer(data, data, 16);
  uint8_t expected[16] = {};
  // EncodeBlock works on one block in place without the feedback, which gives E(0) independently
  // of the chaining.
  cipher.EncodeBlock(expected);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 16), std::vector<uint8_t>(expected, expected + 16));
}

TEST(CipherMode, KeyStringsHashEveryByteIncludingAFinalZero) {
  std::string key(32, 'k');
  const auto plain = Pattern(16);
  // The key has 33 bytes against 32; building the zero with a count keeps it, where a C string
  // would end before it.
  EXPECT_NE(Encoded(key + std::string(1, '\0'), plain), Encoded(key, plain));
}

// The generic operations reset the feedback to the start vector at the
// start, so ProcessBuffer equals a fresh cipher; ProcessText round-trips.
TEST(CipherMode, GenericOperationsRestartFromTheStartVector) {
  TCipher_Rijndael cipher("pw");
  auto data = Pattern(40);
  cipher.ProcessBuffer(data.data(), 40, paEncode);
  EXPECT_EQ(data, Encoded("pw", Pattern(40)));
  // Decoding with the same object works only because the feedback left by the encoding is dropped
  // first.
  cipher.ProcessBuffer(data.data(), 40, paDecode);
  EXPECT_EQ(data, Pattern(40));

  const std::string text = cipher.ProcessText("Holiday 2005", paEncode, fmtMIME64);
  EXPECT_EQ(cipher.ProcessText(text, paDecode, fmtMIME64), "Holiday 2005");

  base::TMemoryStream stream(Pattern(5000));
  // With no destination the stream is changed in place, and -1 takes all of it. 5000 bytes are 312
  // blocks and a last part of 8.
  cipher.ProcessStream(&stream, nullptr, -1, paEncode);
  EXPECT_EQ(stream.Bytes(), Encoded("pw", Pattern(5000)));
}

}  // namespace
}  // namespace storage
