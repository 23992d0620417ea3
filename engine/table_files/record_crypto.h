// Record checksums and record encryption.
//
// The CRC string of a buffer is its CRC-32 as 4 little-endian bytes in
// Base64 (8 characters ending in "=="), kept as a String[12] (13 bytes:
// length byte, text, zero slack). In an encrypted table only the field data
// (the first D bytes) of a record is enciphered, each record with a fresh
// cipher keyed by the table password, so equal data gives equal ciphertext;
// the record id, null flags and CRC string stay plain, and the CRC string
// of the plain data tells a wrong password or a damaged record.
//
// This protection is weak and kept only because the format fixes it: one
// start state for every record and BLOB value shows equal values as equal,
// the plaintext CRC beside them lets a password be tested offline, and a
// table without records has nothing to test a password against, so it
// accepts any. The album's secrecy rests on the container's page
// encryption, not on this.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

constexpr int32_t kCrcStringSize = 13;

std::string CrcString(const void* buffer, int32_t size);
// Stores the CRC string of the buffer in crc[0..13).
void CountBufferCrc(const void* buffer, int32_t size, uint8_t* crc);
// False for an empty stored string or any differing character.
bool CheckBufferCrc(const void* buffer, int32_t size, const uint8_t* stored_crc);
// Encrypt: stores the CRC string of the plain data at crc_offset, then
// enciphers data_size bytes. Decrypt: deciphers them and raises "Error in
// TSoloDataManager.ChangeBufferEncryption - crc error, decoding" when they
// do not match the CRC string.
void ChangeBufferEncryption(uint8_t* record, int32_t data_size, int32_t crc_offset,
                            const std::string& password, bool encrypt);

}  // namespace engine
