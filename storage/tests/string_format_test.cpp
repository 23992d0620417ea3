/*
 * Converts known byte strings to text and back through BytesToFormat and FormatToBytes, choosing
 * the encoding by a numeric code. The first tests compare each encoding with fixed results; the
 * later ones cover rejected input, lookup by code and replacement of registered formats.
 * Registration outlasts a single test, so the last one, which puts its own format in place of
 * fmtHEX, registers a plain one again before it ends. Failures are expected as EStringFormat with
 * an exact message.
 */
#include "storage/crypto/string_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storage {
namespace {

// Takes ints because a brace list of char would refuse constants such as 0xFF as narrowing where
// char is signed. Zero bytes are kept, since each value is appended as one character.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// RFC 4648, section 10.
TEST(StringFormat, Base64MatchesRfc4648Vectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(BytesToFormat(plain, fmtMIME64), encoded) << plain;
    EXPECT_EQ(FormatToBytes(encoded, fmtMIME64), plain) << encoded;
  }
}

TEST(StringFormat, Base64OfCrcDigestAndMissingPadding) {
  const std::string digest = Bytes({0xC2, 0x41, 0x24, 0x35});
  EXPECT_EQ(BytesToFormat(digest, fmtDEFAULT), "wkEkNQ==");
  // Six characters carry 36 bits, which is four whole bytes and four spare bits, so the digest is
  // complete without its padding.
  EXPECT_EQ(FormatToBytes("wkEkNQ", fmtMIME64), digest);
  EXPECT_EQ(FormatToBytes("wkEk NQ==", fmtMIME64), digest);  // blanks are skipped
  // The bits split into 111110, 111111 and 1111 filled up with 00, that is 62, 63 and 60. This
  // reaches both characters of the alphabet that are neither letters nor digits.
  EXPECT_EQ(BytesToFormat(Bytes({0xFB, 0xFF}), fmtMIME64), "+/8=");
}

TEST(StringFormat, HexEncodesInBothCasesAndDecodesEveryAcceptedSpelling) {
  const std::string bytes = Bytes({0x0A, 0xFF});
  EXPECT_EQ(BytesToFormat(bytes, fmtHEX), "0AFF");
  EXPECT_EQ(BytesToFormat(bytes, fmtHEXL), "0aff");
  for (int code : {fmtHEX, fmtHEXL}) {
    for (const char* text : {"0aff", "0AFF", "0a ff", "$0AFF", "0x0aff"}) {
      EXPECT_EQ(FormatToBytes(text, code), bytes) << text << " in " << code;
    }
    EXPECT_EQ(FormatToBytes("ABC", code), Bytes({0xAB}));  // unpaired nibble dropped
    EXPECT_EQ(FormatToBytes("12x34", code), Bytes({0x34}));  // the marker restarts
  }
}

TEST(StringFormat, UuAndXxSplitIntoLinesOf45BytesAndRoundTrip) {
  for (int code : {fmtUU, fmtXX}) {
    std::string data;
    // 46 bytes are one more than a line holds. The products run up to 1666 and wrap to a byte; as
    // 37 is odd, no value repeats.
    for (int i = 0; i < 46; ++i) data += static_cast<char>(i * 37 + 1);
    // 45 bytes make 15 groups of three, each written as four characters: 60, plus one leading
    // length character.
    EXPECT_EQ(BytesToFormat(data.substr(0, 45), code).size(), 61u);
    const std::string text = BytesToFormat(data, code);
    // The 46th byte opens a second line of one length character and one full group of four. No
    // line break is written between the lines, but the decoder has to accept one there.
    EXPECT_EQ(text.size(), 61u + 5u);
    EXPECT_EQ(FormatToBytes(text, code), data);
    EXPECT_EQ(FormatToBytes(text.substr(0, 61) + "\r\n" + text.substr(61), code), data);
  }
  // The length 3 is written as 32 + 3, which is '#'. The 24 bits of "Cat" split into 16, 54, 5 and
  // 52, and adding 32 to each gives 0, V, % and T.
  EXPECT_EQ(BytesToFormat("Cat", fmtUU), "#0V%T");  // classic uuencode of "Cat"
}

TEST(StringFormat, RejectsBadInputWithTheFormatsName) {
  struct Case {
    const char* text;
    int32_t code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"0AG", fmtHEX, "Input is not an valid Hexadecimal Format."},
      {"wkE!", fmtMIME64, "Input is not an valid MIME Base 64 Format."},
      {"#0V%", fmtUU, "Input is not an valid UU Coding Format."},     // group cut short
      {"~", fmtUU, "Input is not an valid UU Coding Format."},        // not in the table
      {"z", fmtXX, "Input is not an valid XX Coding Format."},        // length 63 > 45
  };
  for (const Case& c : cases) {
    try {
      FormatToBytes(c.text, c.code);
      // Reached only when nothing was thrown; without it, a format that accepts bad input would
      // pass unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const EStringFormat& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(StringFormat, CodesSelectFormatsAndUnknownCodesRaise) {
  EXPECT_EQ(DefaultStringFormat(), fmtMIME64);
  EXPECT_EQ(FindStringFormat(fmtDEFAULT), FindStringFormat(fmtMIME64));
  EXPECT_EQ(FindStringFormat(17), nullptr);
  EXPECT_EQ(BytesToFormat("abc", 0), "");
  // A null pointer gives an empty result even with a length of 3, while a length of -1 below means
  // that the text is measured up to its zero byte.
  EXPECT_EQ(BytesToFormat(nullptr, 3, fmtHEX), "");
  EXPECT_EQ(BytesToFormat("ab\0cd", -1, fmtHEX), "6162");  // up to the first zero
  EXPECT_EQ(BytesToFormat("a\0b", 3, fmtCOPY), std::string("a\0b", 3));
  EXPECT_THAT([] { BytesToFormat("abc", 17); },
              ::testing::ThrowsMessage<EStringFormat>("String Format \"17\" not exists."));
  EXPECT_THAT([] { FormatToBytes("abc", 17); },
              ::testing::ThrowsMessage<EStringFormat>("String Format \"17\" not exists."));
}

// Overrides the encoding only and keeps the inherited format code, so registering it takes the
// place of the plain hexadecimal format.
class ShoutingHex : public TStringFormat_HEX {
 public:
  std::string EncodeBytes(const uint8_t* value, int32_t length) const override {
    return "!" + TStringFormat_HEX::EncodeBytes(value, length);
  }
};

class RefusingFormat : public TStringFormat {
 public:
  std::string DisplayName() const override { return "Refusing"; }
  int32_t FormatCode() const override { return 777; }
  // Refuses every input, so a conversion with code 777 must end in the exception that carries
  // DisplayName.
  bool IsValidInput(const char*, int32_t, bool) const override { return false; }
};

TEST(StringFormat, RegisteringAnExistingCodeReplacesItAndRefusalsRaise) {
  // The formats are handed over by address; static storage keeps those addresses valid after the
  // test returns.
  static const ShoutingHex shouting;
  static const TStringFormat_HEX plain;
  static const RefusingFormat refusing;
  // The null entry must be passed over without stopping the list: the format behind it is used
  // below.
  RegisterStringFormats({&shouting, nullptr, &refusing});
  EXPECT_EQ(BytesToFormat("\x01", fmtHEX), "!01");
  EXPECT_THAT([] { BytesToFormat("x", 777); },
              ::testing::ThrowsMessage<EStringFormat>("Input can not be convert to Refusing Format."));
  // Puts plain hexadecimal back, so that tests running later in this process do not see the "!"
  // prefix.
  RegisterStringFormats({&plain});
  EXPECT_EQ(BytesToFormat("\x01", fmtHEX), "01");
}

}  // namespace
}  // namespace storage
