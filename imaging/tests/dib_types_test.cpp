/*
 * Checks the pixel format helpers: the mapping between formats and bit counts, the row size, and
 * two routines that reorder colour bytes. The byte routines run over a range of lengths and are
 * compared with a plain loop written in the test, so a faster implementation must agree with it at
 * each length, including the leftover bytes at the end.
 */
#include "imaging/dib_types.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace imaging {
namespace {

TEST(ImageFormats, BitCountsNamesAndRefusals) {
  EXPECT_EQ(BitCountOf(ifGray16), 4);
  EXPECT_EQ(ImageFormatOfBitCount(8), ifColor256);
  EXPECT_EQ(ImageFormatName(ifGray16), "16 shades of gray");
  EXPECT_THROW(BitCountOf(6), EDedaravuError);
  EXPECT_THROW(ImageFormatOfBitCount(16), EDedaravuError);
  // The row takes 3 bytes for each of 2^31 pixels, about 6.4e9 bytes, so the arithmetic has to be
  // done in 64 bits.
  EXPECT_EQ(DibBytesPerLine(int64_t{1} << 31, 24), (int64_t{3} << 31));
  uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
  // Seven bytes hold two whole triples and one spare: 1 2 3 4 5 6 7 becomes 3 2 1 6 5 4 7.
  SwapRedBlue(bytes, 7);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[5], 4);
  EXPECT_EQ(bytes[6], 7);
}

TEST(ImageFormats, SwapRedBlueOfEveryLengthTouchesWholeGroupsOnly) {
  for (int64_t length = 0; length < 70; ++length) {
    // The extra byte past the given length takes part in the comparison, so a write just beyond
    // the end is noticed.
    std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> expected = bytes;
    for (int64_t g = 0; g + 3 <= length; g += 3) std::swap(expected[g], expected[g + 2]);
    SwapRedBlue(bytes.data(), length);
    EXPECT_EQ(bytes, expected) << length;
  }
}

// Exact-size heap buffers: ASan reports a read past the last triple or a
// write past the last word, at every length around the four-pixel steps.
TEST(ImageFormats, BgrToRgb32OfEveryLengthKeepsToItsBuffers) {
  for (int64_t pixels = 0; pixels < 40; ++pixels) {
    // For zero pixels both vectors are empty and their data pointers may be null, so the routine
    // must not touch them.
    std::vector<uint8_t> bgr(static_cast<size_t>(pixels) * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 37 + 5);
    std::vector<uint32_t> out(static_cast<size_t>(pixels));
    BgrToRgb32(bgr.data(), out.data(), pixels);
    for (int64_t x = 0; x < pixels; ++x) {
      const uint8_t* p = bgr.data() + 3 * x;
      // The top byte is set to 255 and blue ends up lowest. The first pixel has the bytes 5, 42,
      // 79 and becomes 0xFF4F2A05.
      EXPECT_EQ(out[size_t(x)], 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0])
          << pixels << " at " << x;
    }
  }
}

}  // namespace
}  // namespace imaging
