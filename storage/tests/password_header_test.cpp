/*
 * Pins down the password header: which bytes are filled when, which inputs are refused, and how a
 * password opens the data key again. Bytes 0 to 31 hold the protected key and 64 to 67 its
 * checksum, while 32 to 63 and everything from 68 on are used only with a security question.
 * MakePasswordHeader fills a header, and CheckPasswordHeader or OpenNewPasswordHeader recovers the
 * key from it. The question switch and the question key are global settings, so tests that change
 * them must put them back.
 */
#include "storage/crypto/password_header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "storage/crypto/cipher.h"
#include "storage/crypto/crc.h"

namespace storage {
namespace {

using Header = std::array<uint8_t, kPasswordHeaderSize>;

Header Made(const std::string& password, const std::string& question = "",
            const std::string& answer = "") {
  Header header{};
  MakePasswordHeader(header.data(), password, question, answer);
  return header;
}

// The question writer is enabled for these tests and disabled again after.
class PasswordHeader : public ::testing::Test {
 protected:
  void SetUp() override { SetPasswordQuestionsEnabled(true); }
  void TearDown() override { SetPasswordQuestionsEnabled(false); }
};

// The range is half-open: byte `to` is not looked at.
bool AllZero(const Header& h, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (h[i] != 0) return false;
  }
  return true;
}

TEST_F(PasswordHeader, LengthLimitsOfPasswordAndQuestion) {
  EXPECT_NO_THROW(Made(std::string(32, 'p')));
  EXPECT_NO_THROW(Made("pw", std::string(100, 'q'), "a"));
  Header untouched;
  // With a pattern other than zero, a failed call that had cleared part of the header would be
  // caught.
  untouched.fill(0x5A);
  Header header = untouched;
  // 32 characters pass and 33 do not. The message is compared word for word, so changing its text
  // breaks this test.
  EXPECT_THAT([&] { MakePasswordHeader(header.data(), std::string(33, 'p')); },
              ::testing::ThrowsMessage<base::Exception>("Password length should be shorter then 32"));
  EXPECT_THAT([&] { MakePasswordHeader(header.data(), "pw", std::string(101, 'q'), "a"); },
              ::testing::ThrowsMessage<base::Exception>(
                  "Question length should be shorter then 100"));
  EXPECT_EQ(header, untouched);
  EXPECT_THROW(MakePasswordHeader(header.data(), ""), ECipherException);
  EXPECT_EQ(header, untouched);  // a failed make writes nothing
}

TEST_F(PasswordHeader, QuestionAreasOnlyWithBothQuestionAndAnswer) {
  for (const auto& [question, answer] :
       {std::pair{"", ""}, std::pair{"Pet?", ""}, std::pair{"", "Rex"}}) {
    const Header header = Made("pw", question, answer);
    // Bytes 64 to 67 are left out because the data key's checksum is there with or without a
    // question.
    EXPECT_TRUE(AllZero(header, 32, 64) && AllZero(header, 68, kPasswordHeaderSize));
  }
  const Header full = Made("pw", "Pet?", "Rex");
  EXPECT_FALSE(AllZero(full, 32, 64));
  EXPECT_FALSE(AllZero(full, 72, kPasswordHeaderSize));
  // The checksum at 68 covers the password padded with zeros to 32 bytes, not just its two
  // characters.
  std::string area(32, '\0');
  area.replace(0, 2, "pw");
  const uint32_t crc = full[68] | full[69] << 8 | full[70] << 16 | full[71] << 24;
  EXPECT_EQ(crc, CRC16(0, area.data(), 32));
}

TEST_F(PasswordHeader, EveryHeaderDrawsANewDataKey) {
  const Header a = Made("pw");
  const Header b = Made("pw");
  EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 32),
            std::vector<uint8_t>(b.begin(), b.begin() + 32));
  EXPECT_EQ(a[66], 0);  // the CRC16 fills only the low half
  EXPECT_EQ(a[67], 0);
}

// One right and one wrong check: each takes the whole delay.
TEST_F(PasswordHeader, CheckOpensTheDataKeyAfterTheDelay) {
  const Header header = Made("Holiday 2005", "Pet?", "Rex");
  std::string key;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(CheckPasswordHeader(header.data(), "Holiday 2005", key));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(kPasswordCheckDelayMs));
  // 32 key bytes and a closing zero, which the checksum below leaves out.
  ASSERT_EQ(key.size(), 33u);
  EXPECT_EQ(key[32], '\0');
  for (int i = 0; i < 32; ++i) {
    // Where char is signed, a byte such as 200 would read as -56 and fail the range check without
    // this cast.
    const auto b = static_cast<uint8_t>(key[i]);
    EXPECT_TRUE(b >= 1 && b <= 254) << i;
  }
  const uint32_t stored = header[64] | header[65] << 8;
  // This stored checksum of the opened key is what a right password has to reproduce.
  EXPECT_EQ(CRC16(0, key.data(), 32), stored);

  std::string other;
  const auto wrong_start = std::chrono::steady_clock::now();
  EXPECT_FALSE(CheckPasswordHeader(header.data(), "Holiday 2006", other));
  EXPECT_GE(std::chrono::steady_clock::now() - wrong_start,
            std::chrono::milliseconds(kPasswordCheckDelayMs));
}

// A creator's own header opens to the key the delayed check gives.
TEST_F(PasswordHeader, NewHeaderOpensToTheKeyOfTheCheck) {
  const Header header = Made("Holiday 2005");
  std::string checked, opened, wrong, empty = "unchanged";
  ASSERT_TRUE(CheckPasswordHeader(header.data(), "Holiday 2005", checked));
  EXPECT_TRUE(OpenNewPasswordHeader(header.data(), "Holiday 2005", opened));
  EXPECT_EQ(opened, checked);
  EXPECT_FALSE(OpenNewPasswordHeader(header.data(), "Holiday 2006", wrong));
  // An empty password fails without touching the output, while for a wrong one only the false
  // result is fixed.
  EXPECT_FALSE(OpenNewPasswordHeader(header.data(), "", empty));
  EXPECT_EQ(empty, "unchanged");
}

TEST_F(PasswordHeader, EmptyPasswordAnswersFalseAndLeavesTheKey) {
  const Header header = Made("pw");
  std::string key = "unchanged";
  EXPECT_FALSE(CheckPasswordHeader(header.data(), "", key));
  EXPECT_EQ(key, "unchanged");
}

TEST_F(PasswordHeader, QuestionsAreRefusedUnlessEnabled) {
  SetPasswordQuestionsEnabled(false);
  Header header{};
  EXPECT_THAT([&] { MakePasswordHeader(header.data(), "pw", "Pet?", "Rex"); },
              ::testing::ThrowsMessage<base::Exception>("Password questions are not enabled"));
  EXPECT_TRUE(AllZero(header, 0, kPasswordHeaderSize));
  // A question without an answer writes no question areas, so it is accepted even while questions
  // are disabled.
  EXPECT_NO_THROW(Made("pw", "Pet?", ""));
}

TEST_F(PasswordHeader, QuestionKeyIsASettingWithItsDefault) {
  EXPECT_EQ(QuestionKey(), "Wq7!mZ#rT2%kp9&Lx");
  const Header a = Made("pw", "Pet?", "Rex");
  SetQuestionKey("another key");
  const Header b = Made("pw", "Pet?", "Rex");
  // Restored before the comparison, so that later tests start with the default again.
  SetQuestionKey(kDefaultQuestionKey);
  // Compared from byte 72 on, because the data key in front is drawn anew for each header and
  // would differ anyway.
  EXPECT_NE(std::vector<uint8_t>(a.begin() + 72, a.end()),
            std::vector<uint8_t>(b.begin() + 72, b.end()));
}

// Kind 0 joins little-endian 32-bit words with XOR and ignores an incomplete last word, so 7 bytes
// count as one word and 3 bytes give 0. Kind 1 is CRC16. Kind 2 computes 0, and verifying it
// accepts any value.
TEST_F(PasswordHeader, ChecksumKinds) {
  const uint8_t data[8] = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
  EXPECT_EQ(ComputeChecksum(data, 7, 0), 0x04030201u);  // trailing bytes do not count
  EXPECT_EQ(ComputeChecksum(data, 8, 0), 0x04030201u ^ 0x40302010u);
  EXPECT_EQ(ComputeChecksum(data, 3, 0), 0u);
  EXPECT_EQ(ComputeChecksum("123456789", 9, 1), 0xBB3Du);
  EXPECT_EQ(ComputeChecksum(data, 8, 2), 0u);
  EXPECT_TRUE(VerifyChecksum(data, 8, 2, 0x12345678u));
  EXPECT_TRUE(VerifyChecksum("123456789", 9, 1, 0xBB3D));
  EXPECT_FALSE(VerifyChecksum("123456789", 9, 1, 0xBB3E));
  EXPECT_FALSE(VerifyChecksum(data, 7, 0, 0));
}

}  // namespace
}  // namespace storage
