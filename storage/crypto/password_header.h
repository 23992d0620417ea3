// The password header: a random data key kept encrypted under the password,
// with an optional recovery question. Containers hold one at offset 52 of
// their header, directory entries one at offset 48.
//
//   offset  size  meaning (numbers little-endian)
//   0       32    data key: 32 random bytes in 1..254, encrypted by a new
//                 TCipher_Rijndael keyed with the password
//   32      32    password, zero-padded, encrypted under the answer; zero
//                 without question and answer
//   64      4     CRC16 from 0 of the 32 plain data-key bytes (high half 0)
//   68      4     CRC16 from 0 of the plain password area; zero without
//                 question and answer
//   72      100   question, zero-padded, encrypted under QuestionKey();
//                 zero without question and answer
//
// The check is bound by the format: one unsalted RIPEMD-256 of the password
// keys the cipher and only a 16-bit CRC says whether it opened the key, so
// offline guessing is cheap and about one wrong password in 65536 passes; the
// delay of CheckPasswordHeader only slows online tries.
#pragma once

#include <cstdint>
#include <string>

namespace storage {

constexpr int32_t kPasswordHeaderSize = 172;
constexpr int32_t kMaxPasswordLength = 32;
constexpr int32_t kMaxQuestionLength = 100;
// The data key handed to page ciphers: 32 key bytes and a final zero byte,
// all 33 of which are hashed into the page key.
constexpr int32_t kDataKeyLength = 33;
// Every check of a password takes at least this long.
constexpr uint32_t kPasswordCheckDelayMs = 256;

// Fills the 172 bytes at `header` for `password` with a new random data key.
// Raises base::Exception "Password length should be shorter then 32" or
// "Question length should be shorter then 100" (nothing written). An empty
// password raises the cipher's not-initialized error.
//
// The question area and the password under the answer are written only when
// both question and answer are non-empty. That stores the password itself,
// guarded only by the answer, so it is refused ("Password questions are not
// enabled") unless SetPasswordQuestionsEnabled(true) was called; the system
// passes them empty and never reads them back.
void MakePasswordHeader(uint8_t* header, const std::string& password,
                        const std::string& question = "", const std::string& answer = "");
void SetPasswordQuestionsEnabled(bool enabled);

// true when `password` opens the header; `key` then holds the 33-byte data
// key. Takes at least kPasswordCheckDelayMs. An empty password answers
// false at once and leaves `key` untouched.
bool CheckPasswordHeader(const uint8_t* header, const std::string& password, std::string& key);
// CheckPasswordHeader without the delay, for a header just made with this
// password: the delay guards the guessing of passwords, and a creator has
// nothing to guess.
bool OpenNewPasswordHeader(const uint8_t* header, const std::string& password, std::string& key);

// The key of the question area. Not a secret: the default is a fixed,
// published string kept only so that question areas read the same as in
// other files; the system writes no question.
std::string QuestionKey();
void SetQuestionKey(const std::string& key);
inline constexpr const char* kDefaultQuestionKey = "Wq7!mZ#rT2%kp9&Lx";

// Page and header checksums. Kind 0: xor of the size / 4 little-endian
// words (trailing bytes do not count); kind 1: CRC16 from 0 in the low 16
// bits; other kinds: 0.
uint32_t ComputeChecksum(const void* data, int32_t size, uint8_t kind);
// Kinds 0 and 1: ComputeChecksum == expected; other kinds: true.
bool VerifyChecksum(const void* data, int32_t size, uint8_t kind, uint32_t expected);

}  // namespace storage
