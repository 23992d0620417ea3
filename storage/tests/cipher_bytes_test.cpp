#include "storage/crypto/cipher_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace storage {
namespace {

TEST(ByteUtils, XorCompareRotateSwap) {
  uint8_t a[3] = {0x0F, 0xF0, 0xAA};
  const uint8_t b[3] = {0xFF, 0xFF, 0xAA};
  uint8_t d[3];
  XorBuffers(a, b, 3, d);
  EXPECT_EQ(d[0], 0xF0);
  EXPECT_EQ(d[2], 0x00);
  XorBuffers(a, b, 3, a);  // dest may be a source
  EXPECT_EQ(a[1], 0x0F);
  EXPECT_EQ(CompareBytes("abc", "abc", 3), 0);
  EXPECT_EQ(CompareBytes("abc", "abd", 3), -1);
  EXPECT_EQ(CompareBytes("\xFF", "\x01", 1), 0xFE);
  EXPECT_EQ(RotateLeft(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(RotateLeft(0x12345678u, 32), 0x12345678u);
  EXPECT_EQ(SwapBytes(0x11223344u), 0x44332211u);
  uint32_t values[2] = {0x01020304u, 0xA0B0C0D0u};
  SwapBytesArray(values, 2);
  EXPECT_EQ(values[1], 0xD0C0B0A0u);
}

// Byte by byte: low byte of the seed ^= data, seed = seed x 134775813 + 1,
// data = top byte of the seed.
TEST(ByteUtils, ScrambleFollowsItsRecurrence) {
  uint8_t data[2] = {0x12, 0x34};
  ScrambleBuffer(0x00000001u, data, 2);
  uint32_t seed = 0x00000001u ^ 0x12;
  seed = seed * 134775813u + 1;
  EXPECT_EQ(data[0], seed >> 24);
  seed = (seed & 0xFFFFFF00u) | ((seed ^ 0x34) & 0xFF);
  seed = seed * 134775813u + 1;
  EXPECT_EQ(data[1], seed >> 24);
}

// What the string's allocator saw of the buffers given back to it.
struct Returned {
  size_t buffers = 0;
  size_t nonzero_bytes = 0;
};
Returned returned;

// Hands out buffers of a known pattern, and counts the bytes that are not
// zero when a buffer comes back, before it is freed.
template <class T>
struct InspectingAllocator {
  using value_type = T;
  InspectingAllocator() = default;
  template <class U>
  InspectingAllocator(const InspectingAllocator<U>&) {}
  T* allocate(size_t n) {
    T* p = std::allocator<T>().allocate(n);
    std::memset(p, 0xEE, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, size_t n) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    ++returned.buffers;
    returned.nonzero_bytes += static_cast<size_t>(
        std::count_if(bytes, bytes + n * sizeof(T), [](unsigned char b) { return b != 0; }));
    std::allocator<T>().deallocate(p, n);
  }
  friend bool operator==(const InspectingAllocator&, const InspectingAllocator&) { return true; }
};

using InspectedString = std::basic_string<char, std::char_traits<char>, InspectingAllocator<char>>;

TEST(ByteUtils, WipeStringZeroesTheWholeBufferBeforeItIsFreed) {
  struct Case {
    const char* name;
    size_t length;  // of the secret as it was written
    size_t kept;    // of the secret at the wipe; the rest stays in the spare capacity
  };
  const Case cases[] = {{"whole", 100, 100}, {"shortened", 100, 3}, {"emptied", 64, 0}};
  for (const Case& c : cases) {
    returned = {};
    {
      InspectedString secret(c.length, 'p');
      secret.resize(c.kept);
      WipeString(secret);
      EXPECT_TRUE(secret.empty()) << c.name;
    }
    EXPECT_EQ(returned.buffers, 1u) << c.name;
    EXPECT_EQ(returned.nonzero_bytes, 0u) << c.name;
  }
}

}  // namespace
}  // namespace storage
