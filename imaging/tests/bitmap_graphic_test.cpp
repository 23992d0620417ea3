/*
 * Drives TBitmapGraphic through memory streams: each picture is filled, saved to bytes, and loaded
 * into a second object for comparison. Byte vectors built by hand reach the reader with headers
 * that the tests edit one field at a time, which covers top-down files and refusals. The reference
 * tests go through files in a temporary directory, so that outside tools can write what the reader
 * loads or decode what the writer saves.
 */
#include "imaging/formats/bitmap_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/bcm_io.h"
#include "imaging/tests/bcm_test_util.h"
#include "imaging/tests/probe_harness.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

// Exceptions from the reader pass straight through, which the refusal test relies on.
void Load(TDibGraphic& picture, const std::vector<uint8_t>& bytes) {
  base::TMemoryStream stream(bytes);
  picture.LoadFromStream(stream);
}

TEST(BitmapGraphic, EveryFormatRoundTripsWithItsResolution) {
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifColor16, ifGray256, ifColor256, ifTrueColor}) {
    TBitmapGraphic picture;
    testing::FillPattern(picture, 13, 5, format, 7);
    picture.SetXDpi(96);
    picture.SetYDpi(300);
    const std::vector<uint8_t> file = testing::SavedBytes(picture);
    // Offset 38 holds the horizontal pixels per metre: 96 dpi / 0.0254 = 3779.5, rounded up to
    // 3780.
    EXPECT_EQ(LoadLe32(&file[38]), 3780u);
    // Offset 2 holds the length of the whole file, headers included.
    EXPECT_EQ(LoadLe32(&file[2]), file.size());
    TBitmapGraphic back;
    Load(back, file);
    EXPECT_EQ(testing::PictureToRgb(back), testing::PictureToRgb(picture)) << int{format};
    EXPECT_EQ(back.XDpi(), 96);
    EXPECT_EQ(back.YDpi(), 300);
  }
}

// White comes first here, the reverse of the usual black-first order. Palette and indices are
// checked together because a reader that reordered only one of them would invert the picture.
TEST(BitmapGraphic, OneBitPaletteKeepsItsFileOrder) {
  TLogPalette palette;
  palette.palVersion = kPaletteVersion;
  palette.palNumEntries = 2;
  palette.palPalEntry[0] = {255, 255, 255, 0};
  palette.palPalEntry[1] = {0, 0, 0, 0};
  TBitmapGraphic picture;
  picture.NewImage(8, 1, ifBlackWhite, &palette, 0, 0);
  picture.SetPaletteIndex(0, 0, 1);
  TBitmapGraphic back;
  Load(back, testing::SavedBytes(picture));
  EXPECT_EQ(back.LogPalette()->palPalEntry[0].peRed, 255);
  EXPECT_EQ(back.PaletteIndex(0, 0), 1);
  // Pixel 1 was not written, so it still has the index 0 that NewImage leaves.
  EXPECT_EQ(back.PaletteIndex(1, 0), 0);
}

// Rows of 24-bit pixels (top row first) as a top-down bitmap.
std::vector<uint8_t> TopDownBitmap(int width, int height, const std::vector<uint8_t>& bgr_rows) {
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes of pixels in a row of 16.
  const int row = (width * 3 + 3) / 4 * 4;
  std::vector<uint8_t> f(54, 0);
  f[0] = 'B';
  f[1] = 'M';
  StoreLe32(&f[10], 54);
  StoreLe32(&f[14], 40);
  StoreLe32(&f[18], static_cast<uint32_t>(width));
  // The negative height is what marks the rows as stored top first.
  StoreLe32(&f[22], static_cast<uint32_t>(-height));
  StoreLe16(&f[26], 1);
  StoreLe16(&f[28], 24);
  for (int y = 0; y < height; ++y) {
    f.insert(f.end(), bgr_rows.begin() + y * width * 3, bgr_rows.begin() + (y + 1) * width * 3);
    for (int pad = width * 3; pad < row; ++pad) f.push_back(0);
  }
  return f;
}

TEST(BitmapGraphic, TopDownBitmapLoadsThroughTheFallback) {
  const std::vector<uint8_t> rows = testing::PatternBytes(5 * 3 * 3, 2);
  TBitmapGraphic picture;
  Load(picture, TopDownBitmap(5, 3, rows));
  ASSERT_EQ(picture.Height(), 3);
  EXPECT_EQ(picture.Pixels(0, 0), MakeRgbQuad(rows[2], rows[1], rows[0]));
  // Pixel (4, 2) starts at byte (2 * 5 + 4) * 3 = 42 in blue, green, red order, so red is byte 44.
  EXPECT_EQ(picture.Pixels(4, 2), MakeRgbQuad(rows[44], rows[43], rows[42]));
}

TEST(BitmapGraphic, FallbackRefusesBrokenFiles) {
  std::vector<uint8_t> short_data = TopDownBitmap(5, 3, testing::PatternBytes(45, 2));
  // A row of five pixels ends in one padding byte, so this removes padding only. The file must be
  // refused even though every pixel is present.
  short_data.pop_back();
  std::vector<uint8_t> huge = TopDownBitmap(1, 1, {1, 2, 3});
  StoreLe32(&huge[18], 0x7FFFFFFF);
  std::vector<uint8_t> bad_offset = TopDownBitmap(1, 1, {1, 2, 3});
  // The pixel offset now points almost 4 GiB into a file of 58 bytes.
  StoreLe32(&bad_offset[10], 0xFFFFFFF0);
  std::vector<uint8_t> rle_top_down = TopDownBitmap(1, 1, {1, 2, 3});
  // Offset 30 is the compression field. Run-length coding is combined here with the negative
  // height of a top-down file.
  StoreLe32(&rle_top_down[30], 1);
  for (const std::vector<uint8_t>& bytes : {short_data, huge, bad_offset, rle_top_down}) {
    TBitmapGraphic picture;
    EXPECT_THROW(Load(picture, bytes), base::Exception);
  }
}

TEST(BitmapGraphic, ProbeChecksTheMagic) {
  TBitmapGraphic picture;
  testing::FillPattern(picture, 2, 2, ifColor16, 1);
  testing::ExpectProbeKeepsPosition(&TBitmapGraphic::CanLoadFromStream, testing::SavedBytes(picture), 2);
  testing::ExpectProbeRefuses(&TBitmapGraphic::CanLoadFromStream, {'B', 'A'});
}

class BitmapGraphicReference : public ::testing::Test {
 protected:
  test_support::TempDir dir_;
};

// Files of the forms the codec refuses, written by Pillow and ImageMagick:
// they load through the fallback to the pixels Pillow reads from them.
TEST_F(BitmapGraphicReference, FilesTheCodecRefusesLoadThroughTheFallback) {
  const std::string dir = dir_;
  testing::RgbImage source{23, 9, testing::PatternBytes(23 * 9 * 3, 12)};
  const std::string ppm = dir + "/source.ppm";
  testing::WriteFileBytes(ppm, testing::EncodePpm(source));
  // The output path must stay the last argument of each command, because the loop below takes it
  // from there.
  const std::vector<std::vector<std::string>> makers = {
      {testing::kConvert, ppm, "-alpha", "on", "BMP:" + dir + "/v5_32.bmp"},
      {testing::kConvert, ppm, "-define", "bmp:subtype=RGB565", "BMP:" + dir + "/v5_565.bmp"},
      {testing::kConvert, ppm, "-define", "bmp:subtype=ARGB4444", "BMP:" + dir + "/v5_4444.bmp"},
      {testing::kPython, "-c",
       "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])\n",
       ppm, dir + "/pillow_32.bmp"},
  };
  for (const auto& maker : makers) {
    ASSERT_EQ(testing::RunTool(maker), 0) << maker.back();
    // Cuts off the "BMP:" prefix by starting at the first slash. This needs an absolute directory:
    // a relative one would lose its first component.
    const std::string path = maker.back().substr(maker.back().find('/'));
    TBitmapGraphic picture;
    Load(picture, testing::ReadFileBytes(path));
    testing::RgbImage expected;
    ASSERT_TRUE(testing::PillowDecode(path, expected)) << path;
    EXPECT_EQ(testing::PictureToRgb(picture), expected) << path;
  }
}

TEST_F(BitmapGraphicReference, OurFilesDecodeInPillow) {
  for (TImageFormat format : {ifBlackWhite, ifColor16, ifColor256, ifTrueColor}) {
    TBitmapGraphic picture;
    testing::FillPattern(picture, 11, 6, format, 4);
    // Each format overwrites the same file, so Pillow has to decode it before the next round.
    const std::string path = dir_ / "ours.bmp";
    testing::WriteFileBytes(path, testing::SavedBytes(picture));
    testing::RgbImage got;
    ASSERT_TRUE(testing::PillowDecode(path, got));
    EXPECT_EQ(got, testing::PictureToRgb(picture)) << int{format};
  }
}

}  // namespace
}  // namespace imaging
