#include "imaging/dib_types.h"

#include <gtest/gtest.h>

namespace imaging {
namespace {

TEST(ImageFormats, BitCountsNamesAndRefusals) {
  EXPECT_EQ(BitCountOf(ifGray16), 4);
  EXPECT_EQ(ImageFormatOfBitCount(8), ifColor256);
  EXPECT_EQ(ImageFormatName(ifGray16), "16 shades of gray");
  EXPECT_THROW(BitCountOf(6), EDedaravuError);
  EXPECT_THROW(ImageFormatOfBitCount(16), EDedaravuError);
  EXPECT_EQ(DibBytesPerLine(int64_t{1} << 31, 24), (int64_t{3} << 31));
  uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
  SwapRedBlue(bytes, 7);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[5], 4);
  EXPECT_EQ(bytes[6], 7);
}

}  // namespace
}  // namespace imaging
