// CRC-16/ARC and CRC-32, continued from a caller's start value with no
// inversion inside: CRC16(0, ...) is the CRC-16/ARC of the bytes, and
// ~CRC32(0xFFFFFFFF, ...) the CRC-32 of zlib and IEEE 802.3.
#pragma once

#include <cstdint>

namespace storage {

// Reflected polynomial 0xA001. A null buffer or size < 1 returns crc.
uint16_t CRC16(uint16_t crc, const void* buffer, int32_t size);

// Reflected polynomial 0xEDB88320. A null buffer or size < 1 returns crc.
uint32_t CRC32(uint32_t crc, const void* buffer, int32_t size);

}  // namespace storage
