/*
 * Saves and loads TGA pictures through memory streams and compares pixels, and builds headers by
 * hand for what the writer does not produce. Header bytes are addressed by offset: 2 is the image
 * type, 7 the bits of a colour map entry, 12 and 14 the low bytes of width and height, 16 the
 * pixel depth and 17 the descriptor.
 */
#include "imaging/formats/tga_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/bcm_io.h"
#include "imaging/tests/bcm_test_util.h"
#include "imaging/tests/probe_harness.h"

namespace imaging {
namespace {

TEST(TgaGraphic, EightBitAndTrueColourRoundTrip) {
  // Gray is stored as a colour-mapped picture, so it comes back as ifColor256 with the same
  // colours.
  const struct {
    TImageFormat written, read;
    uint8_t image_type;
  } cases[] = {{ifGray256, ifColor256, 1}, {ifColor256, ifColor256, 1}, {ifTrueColor, ifTrueColor, 2}};
  for (const auto& c : cases) {
    TTgaGraphic picture;
    testing::FillPattern(picture, 17, 6, c.written, 9);
    base::TMemoryStream stream;
    picture.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes()[2], c.image_type);
    EXPECT_EQ(stream.Bytes()[17], 0);  // bottom-up
    // Saving leaves the position behind the picture, so it must be moved back before loading.
    stream.SetPosition(0);
    TTgaGraphic back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.ImageFormat(), c.read);
    EXPECT_EQ(testing::PictureToRgb(back), testing::PictureToRgb(picture)) << int{c.written};
    // The basic TGA header has no resolution field, so a loaded picture takes that of the screen.
    EXPECT_EQ(back.XDpi(), ScreenXDpi());
  }
}

TEST(TgaGraphic, OtherFormatsAreRefused) {
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifColor16}) {
    TTgaGraphic picture;
    testing::FillPattern(picture, 2, 2, format, 1);
    base::TMemoryStream stream;
    try {
      picture.SaveToStream(stream);
      ADD_FAILURE() << int{format};
    } catch (const ETgaError& e) {
      EXPECT_STREQ(e.what(), "TARGA image must be true color or 8 bit with palette");
    }
    // The format has to be checked before the header goes out, or a refused save would leave a
    // partial file.
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(TgaGraphic, GrayFileLoadsWithAGrayRamp) {
  // A 2 x 1 picture of type 3 with 8-bit samples, and no colour map for the loader to use.
  std::vector<uint8_t> file(18, 0);
  file[2] = 3;
  file[12] = 2;
  file[14] = 1;
  file[16] = 8;
  file.insert(file.end(), {10, 200});
  base::TMemoryStream stream(file);
  TTgaGraphic picture;
  picture.LoadFromStream(stream);
  EXPECT_EQ(picture.ImageFormat(), ifColor256);
  EXPECT_EQ(picture.LogPalette()->palPalEntry[77].peGreen, 77);
  EXPECT_EQ(picture.Pixels(1, 0), MakeRgbQuad(200, 200, 200));
}

TEST(TgaGraphic, ReadsFromAStreamPositionedInside) {
  TTgaGraphic picture;
  testing::FillPattern(picture, 5, 5, ifTrueColor, 2);
  base::TMemoryStream stream;
  stream.WriteBuffer("0123456789", 10);
  picture.SaveToStream(stream);
  stream.SetPosition(10);
  TTgaGraphic back;
  back.LoadFromStream(stream);
  EXPECT_EQ(testing::PictureToRgb(back), testing::PictureToRgb(picture));
}

TEST(TgaGraphic, ProbeKeepsThePositionAndChecksTypeAndDepth) {
  TTgaGraphic picture;
  testing::FillPattern(picture, 2, 2, ifColor256, 1);
  base::TMemoryStream stream;
  picture.SaveToStream(stream);
  testing::ExpectProbeKeepsPosition(&TTgaGraphic::CanLoadFromStream, stream.Bytes(), 18);
  // Types 9 to 11 are the run-length forms of 1 to 3. Mapped pictures pass with a 24-bit map and
  // fail with 16, true colour passes at 16 and 32 bits but not 15, and gray passes at 8.
  const struct {
    uint8_t type, depth, map_bits;
    bool ok;
  } cases[] = {{1, 8, 24, true},  {9, 8, 24, true},   {1, 8, 16, false}, {2, 16, 0, true},
               {10, 32, 0, true}, {2, 15, 0, false},  {3, 8, 0, true},   {11, 8, 0, true},
               {3, 16, 0, false}, {32, 8, 24, false}, {0, 8, 0, false}};
  for (const auto& c : cases) {
    std::vector<uint8_t> h(18, 0);
    h[2] = c.type;
    h[7] = c.map_bits;
    h[16] = c.depth;
    base::TMemoryStream s(h);
    EXPECT_EQ(TTgaGraphic::CanLoadFromStream(s), c.ok) << int{c.type} << "/" << int{c.depth};
  }
}

}  // namespace
}  // namespace imaging
