/*
 * Computes CRC-16 and CRC-32 from tables built at compile time, continuing from the caller's value
 * with no inversion. CRC32 takes eight bytes per step and leaves the last zero to seven to a
 * single-table step. Both steps advance the same running value, so a buffer may be split between
 * calls at any point.
 */
#include "storage/crc.h"

#include <array>
#include <cstring>

namespace storage {
namespace {

// kCrc32[k][b]: the CRC of byte b followed by k zero bytes, for reading
// eight bytes per step (slicing by 8).
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc32Tables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][b] = c;
  }
  // Table k extends table k-1 by one zero byte, so the tables must be filled in rising order of k.
  for (int k = 1; k < 8; ++k) {
    for (int b = 0; b < 256; ++b) {
      const uint32_t prev = tables[k - 1][b];
      tables[k][b] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[b] = static_cast<uint16_t>(c);
  }
  return table;
}

constexpr auto kCrc32 = MakeCrc32Tables();
constexpr auto kCrc16 = MakeCrc16Table();

inline uint32_t Crc32Byte(uint32_t crc, uint8_t byte) {
  return kCrc32[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

uint16_t CRC16(uint16_t crc, const void* buffer, int32_t size) {
  if (buffer == nullptr || size < 1) return crc;
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < size; ++i) crc = kCrc16[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t CRC32(uint32_t crc, const void* buffer, int32_t size) {
  // A negative size must return here, since the cast to size_t below would turn it into a huge
  // count.
  if (buffer == nullptr || size < 1) return crc;
  const auto* p = static_cast<const uint8_t*>(buffer);
  size_t n = static_cast<size_t>(size);
  for (; n >= 8; p += 8, n -= 8) {
    uint32_t lo;
    uint32_t hi;
    std::memcpy(&lo, p, 4);  // little-endian target
    std::memcpy(&hi, p + 4, 4);
    // The running CRC is 32 bits wide, so it meets only the first four bytes. Byte 0 has seven
    // bytes after it and uses table 7; byte 7 uses table 0.
    lo ^= crc;
    crc = kCrc32[7][lo & 0xFF] ^ kCrc32[6][(lo >> 8) & 0xFF] ^ kCrc32[5][(lo >> 16) & 0xFF] ^
          kCrc32[4][lo >> 24] ^ kCrc32[3][hi & 0xFF] ^ kCrc32[2][(hi >> 8) & 0xFF] ^
          kCrc32[1][(hi >> 16) & 0xFF] ^ kCrc32[0][hi >> 24];
  }
  for (; n > 0; --n) crc = Crc32Byte(crc, *p++);
  return crc;
}

}  // namespace storage
