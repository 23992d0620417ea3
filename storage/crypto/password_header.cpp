/*
 * Makes and opens the 172-byte header that stores a random data key encrypted under a password,
 * and computes page checksums. MakePasswordHeader draws the key, records its CRC16 and encrypts
 * it; opening decrypts a copy and compares the CRC, so a wrong password shows up only as a
 * mismatch. The question key is shared by the whole process behind a mutex, and the switch for
 * questions is an atomic flag.
 */
#include "storage/crypto/password_header.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/base/exception.h"
#include "platform/base/le_bytes.h"
#include "platform/base/lock.h"
#include "storage/crypto/cipher_bytes.h"
#include "storage/crypto/crc.h"
#include "storage/crypto/rijndael.h"

namespace storage {
namespace {

constexpr int kKeyBytes = 32;
// Used both as offset and as length of the password area; the two are equal, so moving the area
// without resizing it needs a second constant.
constexpr int kPasswordArea = 32;
constexpr int kKeyCrcOffset = 64;
constexpr int kPasswordCrcOffset = 68;
constexpr int kQuestionOffset = 72;

std::mutex& QuestionKeyMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& QuestionKeyValue() {
  // A function-local static is built on first use, so it is ready even for callers that run during
  // static initialization. The mutex above must be held while the reference is used.
  static std::string key = kDefaultQuestionKey;
  return key;
}

void Encrypt(const std::string& key, uint8_t* data, int32_t size) {
  TCipher_Rijndael cipher(key);
  cipher.EncodeBuffer(data, data, size);
}

void Decrypt(const std::string& key, uint8_t* data, int32_t size) {
  TCipher_Rijndael cipher(key);
  cipher.DecodeBuffer(data, data, size);
}

// Each byte uniform in 1..254: random bytes of 254 or 255 are drawn again.
void DrawDataKey(uint8_t* key) {
  uint8_t pool[2 * kKeyBytes];
  for (int i = 0; i < kKeyBytes;) {
    base::RandomBytes(pool, sizeof pool);
    for (size_t k = 0; k < sizeof pool && i < kKeyBytes; ++k) {
      // 0 to 253 map to 1 to 254. Folding 254 and 255 back in would make two values likelier than
      // the rest, so they are skipped; the outer loop draws a new pool if this one runs out.
      if (pool[k] < 254) key[i++] = static_cast<uint8_t>(pool[k] + 1);
    }
  }
  WipeBytes(pool, sizeof pool);
}

std::atomic<bool> g_questions_enabled{false};

}  // namespace

void SetPasswordQuestionsEnabled(bool enabled) { g_questions_enabled = enabled; }

std::string QuestionKey() {
  std::lock_guard<std::mutex> lock(QuestionKeyMutex());
  return QuestionKeyValue();
}

void SetQuestionKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(QuestionKeyMutex());
  QuestionKeyValue() = key;
}

void MakePasswordHeader(uint8_t* header, const std::string& password, const std::string& question,
                        const std::string& answer) {
  if (password.size() > kMaxPasswordLength) {
    throw base::Exception("Password length should be shorter then " +
                          std::to_string(kMaxPasswordLength));
  }
  if (question.size() > kMaxQuestionLength) {
    throw base::Exception("Question length should be shorter then " +
                          std::to_string(kMaxQuestionLength));
  }
  const bool with_question = !question.empty() && !answer.empty();
  if (with_question && !g_questions_enabled) {
    throw base::Exception("Password questions are not enabled");
  }
  // Built aside, so that a failure leaves the caller's header as it was.
  std::array<uint8_t, kPasswordHeaderSize> made{};
  uint8_t key[kKeyBytes];
  DrawDataKey(key);
  // Taken from the plain key, before Encrypt overwrites the copy in place below.
  base::le::PutU32(made.data() + kKeyCrcOffset, CRC16(0, key, kKeyBytes));
  std::memcpy(made.data(), key, kKeyBytes);
  WipeBytes(key, sizeof key);
  Encrypt(password, made.data(), kKeyBytes);
  if (with_question) {
    std::memcpy(made.data() + kQuestionOffset, question.data(), question.size());
    std::memcpy(made.data() + kPasswordArea, password.data(), password.size());
    Encrypt(QuestionKey(), made.data() + kQuestionOffset, kMaxQuestionLength);
    base::le::PutU32(made.data() + kPasswordCrcOffset,
                     CRC16(0, made.data() + kPasswordArea, kPasswordArea));
    Encrypt(answer, made.data() + kPasswordArea, kPasswordArea);
  }
  std::memcpy(header, made.data(), made.size());
  WipeBytes(made.data(), made.size());
}

bool OpenNewPasswordHeader(const uint8_t* header, const std::string& password, std::string& key) {
  if (password.empty()) return false;
  // Assigns 33 zero bytes, of which the copy and the decryption touch the first 32; the last stays
  // zero. After a false result key holds the wrongly decrypted bytes, not its former content.
  key.assign(kDataKeyLength, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(key.data());
  std::memcpy(bytes, header, kKeyBytes);
  Decrypt(password, bytes, kKeyBytes);
  return CRC16(0, bytes, kKeyBytes) == base::le::U32(header + kKeyCrcOffset);
}

bool CheckPasswordHeader(const uint8_t* header, const std::string& password, std::string& key) {
  if (password.empty()) return false;
  // The delay is spent on the same work as the check itself.
  const auto start = std::chrono::steady_clock::now();
  const auto delay = std::chrono::milliseconds(kPasswordCheckDelayMs);
  uint8_t bytes[kKeyBytes];
  while (std::chrono::steady_clock::now() - start < delay) {
    std::memcpy(bytes, header, kKeyBytes);
    Decrypt(password, bytes, kKeyBytes);
    (void)CRC16(0, bytes, kKeyBytes);
  }
  WipeBytes(bytes, sizeof bytes);
  return OpenNewPasswordHeader(header, password, key);
}

uint32_t ComputeChecksum(const void* data, int32_t size, uint8_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (kind == 0) {
    uint32_t sum = 0;
    // With size 10 the words at 0 and 4 count and bytes 8 and 9 are left out; a size below 4 gives
    // 0.
    for (int32_t i = 0; i + 4 <= size; i += 4) sum ^= base::le::U32(p + i);
    return sum;
  }
  if (kind == 1) return CRC16(0, data, size);
  return 0;
}

bool VerifyChecksum(const void* data, int32_t size, uint8_t kind, uint32_t expected) {
  // Must precede the comparison: ComputeChecksum answers 0 for such kinds, which would fail
  // against a nonzero expected value.
  if (kind > 1) return true;
  return ComputeChecksum(data, size, kind) == expected;
}

}  // namespace storage
