/*
 * Checks the icon codec from three sides: pictures it saves itself, icons built byte by byte in
 * memory, and icons exchanged with Pillow and ImageMagick. Corner gives the expected result of a
 * save, because a saved icon holds 32x32 true colour pixels taken from the picture's top left.
 * CraftedIcon lays out a minimal one-image file, which the failure and mask tests then spoil or
 * fill in. Where a loaded icon has transparent parts, SetBackgroundColor has to come before
 * LoadFromStream, since the loaded pixels already contain that colour.
 */
#include "imaging/formats/icon_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/bcm_io.h"
#include "imaging/formats/ico_file.h"
#include "imaging/tests/bcm_test_util.h"
#include "imaging/tests/probe_harness.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

// The top-left width x height of a picture, black where it has no pixels.
testing::RgbImage Corner(const TDibGraphic& picture, int width, int height) {
  // The buffer starts as zeros, so whatever the loops below don't reach stays black. A 10x12
  // picture asked for 32x32 keeps black from column 10 and row 12 on.
  testing::RgbImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3), 0)};
  for (int y = 0; y < height && y < picture.Height(); ++y)
    for (int x = 0; x < width && x < picture.Width(); ++x) {
      const TRGBQuad c = picture.Pixels(x, y);
      // The row stride is the requested width, not the picture's: with width 32, pixel (2, 1)
      // starts at byte 3 * (32 + 2) = 102.
      uint8_t* p = &out.rgb[static_cast<size_t>(3 * (y * width + x))];
      p[0] = c.rgbRed, p[1] = c.rgbGreen, p[2] = c.rgbBlue;
    }
  return out;
}

TEST(IconGraphic, SavingGivesA32x32IconOfTheTopLeftCorner) {
  // The sizes cover a picture that must be cropped, one that must be filled up with black and one
  // that fits exactly. Palette formats are included because the icon is expected back as true
  // colour in each case.
  for (auto [width, height, format] : {std::tuple{100, 80, ifTrueColor}, std::tuple{10, 12, ifColor256},
                                       std::tuple{32, 32, ifBlackWhite}}) {
    TIconGraphic picture;
    testing::FillPattern(picture, width, height, format, 3);
    const std::vector<uint8_t> file = testing::SavedBytes(picture);
    base::TMemoryStream stream(file);
    // The load below uses the same stream without rewinding it, so it also depends on the probe
    // leaving the position alone.
    EXPECT_TRUE(TIconGraphic::CanLoadFromStream(stream));
    TIconGraphic back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.ImageFormat(), ifTrueColor);
    EXPECT_EQ(testing::PictureToRgb(back), Corner(picture, 32, 32)) << width << "x" << height;
  }
}

TEST(IconGraphic, ProbeAcceptsOnlyCommonSizes) {
  TIconGraphic picture;
  testing::FillPattern(picture, 32, 32, ifTrueColor, 1);
  const std::vector<uint8_t> file = testing::SavedBytes(picture);
  // 22 bytes are the 6-byte icon directory header plus one 16-byte entry.
  testing::ExpectProbeKeepsPosition(&TIconGraphic::CanLoadFromStream, file, 22);
  // Offsets 6 and 7 are the first entry's width and height, 2 is the file type (1 for icons, 2 for
  // cursors) and 4 is the image count. Each change is made on a fresh copy, so it alone must cause
  // the refusal.
  for (const auto& [at, value] : std::vector<std::pair<int, uint8_t>>{{6, 48}, {7, 48}, {2, 2}, {4, 0}}) {
    std::vector<uint8_t> other = file;
    other[static_cast<size_t>(at)] = value;
    testing::ExpectProbeRefuses(&TIconGraphic::CanLoadFromStream, other);
  }
}

// An icon of one DIB image with the given header fields and data bytes.
std::vector<uint8_t> CraftedIcon(int width, int height, int bits, int64_t data_bytes,
                                 uint32_t declared_size = 0, uint32_t offset = 22) {
  // Directory header and entry take 22 bytes, the DIB header 40. Fields not set below stay zero,
  // which for the compression field means uncompressed pixels.
  std::vector<uint8_t> f(22 + 40, 0);
  StoreLe16(&f[2], 1);
  StoreLe16(&f[4], 1);
  // The directory keeps width and height in one byte each, so the cast turns 256 into 0, which is
  // how the format writes 256.
  f[6] = static_cast<uint8_t>(width);
  f[7] = static_cast<uint8_t>(height);
  // A declared_size of 0 means the true size is computed, for example 40 + 100 = 140, so a
  // declared size of zero can't be produced here.
  StoreLe32(&f[14], declared_size ? declared_size : static_cast<uint32_t>(40 + data_bytes));
  StoreLe32(&f[18], offset);
  StoreLe32(&f[22], 40);
  StoreLe32(&f[26], static_cast<uint32_t>(width));
  // An icon's DIB height counts the colour rows and the AND mask rows together, so 16 becomes 32.
  StoreLe32(&f[30], static_cast<uint32_t>(2 * height));
  StoreLe16(&f[34], 1);
  StoreLe16(&f[36], static_cast<uint16_t>(bits));
  // The pixel and mask area gets a non-zero filler, so a test that needs particular pixels must
  // write them itself.
  f.resize(f.size() + static_cast<size_t>(data_bytes), 0x5A);
  return f;
}

TEST(IconGraphic, BrokenIconsRaiseAndNeverReadOutside) {
  // A 16x16 image at 24 bits needs 16 * 48 = 768 pixel bytes and 16 * 4 = 64 mask bytes. "mask
  // short" therefore has complete pixels but 10 mask bytes. The cases for 16 bits and for 65535
  // entries carry enough image data, so the changed field is what must be refused; that many
  // entries would need a directory of 6 + 65535 * 16 = 1048566 bytes.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"image beyond the end", CraftedIcon(16, 16, 24, 100, 0, 5000)},
      {"size beyond the end", CraftedIcon(16, 16, 24, 100, 0x7FFFFFFF)},
      {"pixels short", CraftedIcon(16, 16, 24, 100)},
      {"mask short", CraftedIcon(16, 16, 24, 16 * 48 + 10)},
      {"height 0", CraftedIcon(16, 0, 24, 100)},
      {"bit count 16", CraftedIcon(16, 16, 16, 16 * 32 + 64)},
      {"huge width", [] { auto f = CraftedIcon(16, 16, 1, 200); StoreLe32(&f[26], 0x40000000); return f; }()},
      {"directory only", std::vector<uint8_t>{0, 0, 1, 0, 1, 0}},
      {"65535 entries in a small file", [] { auto f = CraftedIcon(16, 16, 24, 16 * 48 + 16 * 4); StoreLe16(&f[4], 0xFFFF); return f; }()},
  };
  for (const auto& c : cases) {
    base::TMemoryStream stream(c.bytes);
    TIconGraphic picture;
    EXPECT_THROW(picture.LoadFromStream(stream), base::Exception) << c.what;
  }
}

TEST(IconGraphic, MaskedPixelsShowTheBackgroundColour) {
  // 16x16 at 8 bits: palette entry 1 red, the left half masked out.
  std::vector<uint8_t> f = CraftedIcon(16, 16, 8, 4 * 256 + 16 * 16 + 16 * 4);
  // Offset 32 of the DIB header is the number of palette colours used, 256 here, so the palette
  // takes 256 * 4 = 1024 bytes right after the header.
  StoreLe32(&f[22 + 32], 256);
  uint8_t* palette = &f[22 + 40];
  // Clears the 0x5A filler, leaving black in the entries other than 1.
  std::fill(palette, palette + 1024, 0);
  // Palette entries are stored as blue, green, red and a spare byte, so the red of entry 1 is at 4
  // + 2 = 6.
  palette[4 + 2] = 255;  // entry 1: red
  uint8_t* pixels = palette + 1024;
  std::fill(pixels, pixels + 256, 1);
  uint8_t* mask = pixels + 256;
  // A mask row of 16 bits takes 2 bytes and is padded to 4. 0xFF masks columns 0 to 7 and 0 leaves
  // columns 8 to 15 opaque, which is why columns 3 and 12 are sampled below.
  for (int y = 0; y < 16; ++y) mask[4 * y] = 0xFF, mask[4 * y + 1] = 0;
  for (TRGBQuad background : {MakeRgbQuad(255, 255, 255), MakeRgbQuad(0, 0, 255)}) {
    base::TMemoryStream stream(f);
    TIconGraphic picture;
    picture.SetBackgroundColor(background);
    picture.LoadFromStream(stream);
    // Masked with a non-black colour: the screen colour XOR red.
    const TRGBQuad left = picture.Pixels(3, 3);
    // Over white the red channel becomes 255 ^ 255 = 0, over blue 0 ^ 255 = 255. Blue stays as in
    // the background because the image colour has none.
    EXPECT_EQ(left.rgbRed, background.rgbRed ^ 255);
    EXPECT_EQ(left.rgbBlue, background.rgbBlue);
    EXPECT_EQ(picture.Pixels(12, 3), MakeRgbQuad(255, 0, 0));
  }
}

class IconGraphicReference : public ::testing::Test {
 protected:
  // Scratch directory for the files exchanged with the external tools. The framework builds a new
  // fixture object for each test, so tests don't share it.
  test_support::TempDir dir_;
};

TEST_F(IconGraphicReference, OurIconsDecodeInPillowAndImageMagick) {
  TIconGraphic picture;
  testing::FillPattern(picture, 50, 40, ifTrueColor, 6);
  const std::string path = dir_ / "ours.ico";
  testing::WriteFileBytes(path, testing::SavedBytes(picture));
  testing::RgbImage got;
  // ASSERT stops the test if the tool fails, so a picture left in got by an earlier decode is not
  // compared.
  ASSERT_TRUE(testing::PillowDecode(path, got));
  EXPECT_EQ(got, Corner(picture, 32, 32));
  ASSERT_TRUE(testing::MagickDecode(path, got));
  EXPECT_EQ(got, Corner(picture, 32, 32));
}

TEST_F(IconGraphicReference, PngImagesLoadOverTheBackground) {
  const std::string dir = dir_;
  const std::string out = dir + "/png.ico";
  // 256 x 256 with a transparent top half: Pillow stores it as PNG.
  ASSERT_EQ(testing::RunTool({testing::kPython, "-c",
                              "import sys\nfrom PIL import Image\n"
                              "im=Image.new('RGBA',(256,256),(200,100,50,255))\n"
                              "im.paste((0,0,0,0),(0,0,256,128))\n"
                              "im.save(sys.argv[1], sizes=[(256,256)])\n",
                              out}),
            0);
  const std::vector<uint8_t> file = testing::ReadFileBytes(out);
  // Image data starts at byte 22, and a PNG signature has 'P' as its second byte. Without this
  // check the test could pass through the DIB path if Pillow stored the image that way.
  ASSERT_EQ(file[22 + 1], 'P');
  base::TMemoryStream stream(file);
  TIconGraphic picture;
  picture.SetBackgroundColor(MakeRgbQuad(0, 0, 255));
  picture.LoadFromStream(stream);
  // The directory byte for 256 is 0, so the width can't be taken from it literally. ASSERT also
  // keeps the pixel reads below inside the picture.
  ASSERT_EQ(picture.Width(), 256);
  EXPECT_EQ(picture.ImageFormat(), ifTrueColor);
  EXPECT_EQ(picture.Pixels(10, 10), MakeRgbQuad(0, 0, 255));
  EXPECT_EQ(picture.Pixels(10, 200), MakeRgbQuad(200, 100, 50));
}

TEST_F(IconGraphicReference, ReferenceIconsLoadOverTheBackground) {
  const std::string dir = dir_;
  const std::string source = dir + "/source.ppm";
  testing::WriteFileBytes(source, testing::EncodePpm({48, 48, testing::PatternBytes(48 * 48 * 3, 3)}));
  // Pillow: 32-bit with alpha, the left half transparent; ImageMagick: a
  // paletted 48 x 48 icon with its AND mask.
  ASSERT_EQ(testing::RunTool({testing::kPython, "-c",
                              "import sys\nfrom PIL import Image\n"
                              "im=Image.open(sys.argv[1]).convert('RGBA')\n"
                              "for y in range(48):\n  for x in range(24): im.putpixel((x,y),(0,0,0,0))\n"
                              "im.save(sys.argv[2], sizes=[(48,48)], bitmap_format='bmp')\n",
                              source, dir + "/alpha.ico"}),
            0);
  ASSERT_EQ(testing::RunTool({testing::kConvert, source, "-colors", "16", "ICO:" + dir + "/sixteen.ico"}), 0);
  for (const char* name : {"/alpha.ico", "/sixteen.ico"}) {
    const std::vector<uint8_t> file = testing::ReadFileBytes(dir + name);
    base::TMemoryStream stream(file);
    // The probe turns down this size, yet the load below must succeed: LoadFromStream accepts
    // icons that the probe does not claim.
    EXPECT_FALSE(TIconGraphic::CanLoadFromStream(stream)) << name;  // 48 x 48
    TIconGraphic picture;
    picture.SetBackgroundColor(MakeRgbQuad(10, 20, 30));
    picture.LoadFromStream(stream);
    testing::RgbImage expected;
    ASSERT_TRUE(testing::PillowDecode(dir + name, expected));
    // PillowDecode is told no background colour, so the transparent left half of the reference is
    // overwritten with the one the picture used. The ImageMagick icon is compared as decoded.
    if (std::string(name) == "/alpha.ico") {
      EXPECT_EQ(picture.Pixels(5, 5), MakeRgbQuad(10, 20, 30));
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 24; ++x) {
          uint8_t* p = &expected.rgb[static_cast<size_t>(3 * (y * 48 + x))];
          p[0] = 10, p[1] = 20, p[2] = 30;
        }
    }
    EXPECT_EQ(testing::PictureToRgb(picture), expected) << name;
  }
}

}  // namespace
}  // namespace imaging
