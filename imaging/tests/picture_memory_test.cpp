#include "imaging/picture_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "imaging/dib_graphic.h"

namespace imaging {
namespace {

// Small blocks come from the heap, large ones from a mapping of their own:
// both arrive zeroed to their last byte and can be written there.
TEST(PictureMemory, BlocksOfEverySizeArriveZeroedAndWritable) {
  for (int64_t bytes : {int64_t{1}, int64_t{4096}, (int64_t{8} << 20) - 1, int64_t{8} << 20,
                        (int64_t{9} << 20) + 12345}) {
    TPictureMemory memory(bytes);
    ASSERT_NE(memory.get(), nullptr) << bytes;
    EXPECT_TRUE(std::all_of(memory.get(), memory.get() + bytes, [](uint8_t b) { return b == 0; }))
        << bytes;
    memory.get()[0] = 0xCD;
    memory.get()[bytes - 1] = 0xAB;
    EXPECT_EQ(memory.get()[bytes - 1], 0xAB);
  }
}

TEST(PictureMemory, MovesHandTheBlockOver) {
  TPictureMemory first(int64_t{10} << 20);
  uint8_t* block = first.get();
  TPictureMemory second(std::move(first));
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.get(), block);
  TPictureMemory third(16);
  third = std::move(second);
  EXPECT_EQ(third.get(), block);
  third.reset();
  EXPECT_EQ(third.get(), nullptr);
}

// A large picture remade again and again keeps zero padding and frees what
// it had.
TEST(PictureMemory, LargePicturesKeepZeroPaddingWhenRemade) {
  TDibGraphic picture;
  for (int round = 0; round < 3; ++round) {
    picture.NewImage(3001, 1000, ifTrueColor, nullptr, 0, 0);
    ASSERT_EQ(picture.BytesPerLine(), 9004);
    for (int y = 0; y < picture.Height(); y += 333) {
      const uint8_t* row = picture.ScanLine(y);
      EXPECT_TRUE(std::all_of(row, row + picture.BytesPerLine(), [](uint8_t b) { return b == 0; }));
    }
    picture.Fill(MakeRgbQuad(1, 2, 3));
  }
}

}  // namespace
}  // namespace imaging
