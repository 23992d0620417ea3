// Byte operations of the ciphers and hashes: xor, compare, rotation, byte
// order, and the wiping of secrets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace storage {

// dest[i] = a[i] ^ b[i]; dest may be a or b.
void XorBuffers(const void* a, const void* b, int32_t size, void* dest);

// 0 when equal, else the first differing byte of a minus that of b.
int32_t CompareBytes(const void* a, const void* b, int32_t size);

inline uint32_t RotateLeft(uint32_t value, int count) {
  count &= 31;
  return count == 0 ? value : (value << count) | (value >> (32 - count));
}

// Reverses the four bytes of a value.
inline uint32_t SwapBytes(uint32_t value) { return __builtin_bswap32(value); }
void SwapBytesArray(uint32_t* values, int32_t count);

// Byte by byte: the low byte of seed ^= data; seed = seed * 134775813 + 1;
// data = top byte of seed. Used to overwrite work areas that held secrets.
void ScrambleBuffer(uint32_t seed, void* buffer, int32_t size);

// Overwrites a secret with 0xAA, then 0x55, then zero bytes. The zero pass
// is explicit_bzero: a compiler may not drop it as a store to memory about
// to be freed.
void WipeBytes(void* buffer, size_t size);

// Wipes the whole buffer of a string, then empties it. The spare capacity is
// wiped too: an earlier, longer value may have left its bytes there. Raising
// the size to the capacity never reallocates, and makes those bytes elements
// of the string.
template <class Allocator>
void WipeString(std::basic_string<char, std::char_traits<char>, Allocator>& secret) {
  secret.resize(secret.capacity());
  WipeBytes(secret.data(), secret.size());
  secret.clear();
}

// Milliseconds of the UTC day mixed with a high-resolution counter.
uint32_t TimeSeed();

}  // namespace storage
