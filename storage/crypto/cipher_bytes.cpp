/*
 * Provides byte loops for xor, comparison, byte order and scrambling, the overwriting of secrets,
 * and a seed drawn from the clocks. The functions keep no state between calls, and the loops with
 * a signed size or count do nothing when it is zero or negative.
 */
#include "storage/crypto/cipher_bytes.h"

#include <cstring>
#include <ctime>

namespace storage {

void XorBuffers(const void* a, const void* b, int32_t size, void* dest) {
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  auto* pd = static_cast<uint8_t*>(dest);
  for (int32_t i = 0; i < size; ++i) pd[i] = pa[i] ^ pb[i];
}

int32_t CompareBytes(const void* a, const void* b, int32_t size) {
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  for (int32_t i = 0; i < size; ++i) {
    // The bytes are widened before the subtraction, so 0x01 against 0xFF gives -254 and the sign
    // follows unsigned order.
    if (pa[i] != pb[i]) return static_cast<int32_t>(pa[i]) - static_cast<int32_t>(pb[i]);
  }
  return 0;
}

void SwapBytesArray(uint32_t* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) values[i] = SwapBytes(values[i]);
}

void ScrambleBuffer(uint32_t seed, void* buffer, int32_t size) {
  auto* p = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < size; ++i) {
    seed = (seed & 0xFFFFFF00u) | ((seed ^ p[i]) & 0xFF);
    // The product wraps at 32 bits. Seed 0 and data byte 1 give 0x08088406, so 0x08 is stored and
    // the whole value carries into the next byte.
    seed = seed * 134775813u + 1;
    p[i] = static_cast<uint8_t>(seed >> 24);
  }
}

void WipeBytes(void* buffer, size_t size) {
  for (int fill : {0xAA, 0x55}) {
    std::memset(buffer, fill, size);
    // The barrier keeps the stores of a buffer about to be freed.
    asm volatile("" : : "r"(buffer) : "memory");
  }
  explicit_bzero(buffer, size);
}

uint32_t TimeSeed() {
  timespec real{};
  timespec mono{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  const uint64_t ms_of_day =
      static_cast<uint64_t>(real.tv_sec % 86400) * 1000 + static_cast<uint64_t>(real.tv_nsec / 1000000);
  const uint64_t counter =
      static_cast<uint64_t>(mono.tv_sec) * 1000000000ull + static_cast<uint64_t>(mono.tv_nsec);
  // The upper half of the nanosecond counter changes only about every 4.3 seconds; the lower half
  // supplies the fast-moving bits.
  return static_cast<uint32_t>(ms_of_day) ^ static_cast<uint32_t>(counter) ^
         static_cast<uint32_t>(counter >> 32);
}

}  // namespace storage
