/*
 * Makes the checksum string of a buffer and enciphers or deciphers a record's field data in place.
 * Hash and cipher exceptions are replaced by engine errors that name the step that failed.
 */
#include "engine/table_files/record_crypto.h"

#include <cstring>

#include "platform/base/exception.h"
#include "storage/crypto/hash.h"
#include "storage/crypto/rijndael.h"

namespace engine {

namespace {

[[noreturn]] void Fail(const std::string& detail) {
  base::RaiseError("TSoloDataManager", "ChangeBufferEncryption", detail);
}

}  // namespace

std::string CrcString(const void* buffer, int32_t size) {
  try {
    // Twelve characters are the most that fit behind the length byte of the 13-byte slot, which
    // CountBufferCrc relies on when copying.
    return storage::THash::CalcBuffer<storage::THash_CRC32>(buffer, size).substr(0, 12);
  } catch (const std::exception&) {
    base::RaiseError("TSoloDataManager", "CountBufferCrc", "crc calc error, encoding");
  }
}

void CountBufferCrc(const void* buffer, int32_t size, uint8_t* crc) {
  const std::string s = CrcString(buffer, size);
  std::memset(crc, 0, kCrcStringSize);
  crc[0] = static_cast<uint8_t>(s.size());
  std::memcpy(crc + 1, s.data(), s.size());
}

bool CheckBufferCrc(const void* buffer, int32_t size, const uint8_t* stored_crc) {
  const std::string s = CrcString(buffer, size);
  // The cap keeps a damaged length byte from reading past the stored slot.
  const size_t n = std::min<size_t>(stored_crc[0], 12);
  if (n == 0 || n > s.size()) return false;
  return std::memcmp(stored_crc + 1, s.data(), n) == 0;
}

void ChangeBufferEncryption(uint8_t* record, int32_t data_size, int32_t crc_offset,
                            const std::string& password, bool encrypt) {
  if (record == nullptr) Fail("buffer 0 pointer.");
  if (encrypt) {
    // Must run before the cipher overwrites the plain data. The slot at crc_offset has to lie
    // outside the first data_size bytes, or it would be enciphered too.
    CountBufferCrc(record, data_size, record + crc_offset);
    try {
      storage::TCipher_Rijndael cipher(password);
      cipher.EncodeBuffer(record, record, data_size);
    } catch (const std::exception&) {
      Fail("encoding error.");
    }
    return;
  }
  try {
    storage::TCipher_Rijndael cipher(password);
    cipher.DecodeBuffer(record, record, data_size);
  } catch (const std::exception&) {
    Fail("decoding error.");
  }
  bool ok = false;
  try {
    ok = CheckBufferCrc(record, data_size, record + crc_offset);
  } catch (const std::exception&) {
    Fail("crc calc error, decoding 2");
  }
  // The buffer has already been overwritten by the deciphering when this raises, so the caller
  // must reload the record before trying again.
  if (!ok) Fail("crc error, decoding");
}

}  // namespace engine
