/*
 * Tests the Targa codec for colour-mapped, gray and true colour files, plain and run-length
 * packed. TgaHeader builds small files for header checks, packet rules and truncation, while
 * EncodeBcm and DecodeBcm cover the writer's depth and row order options. Both row orders must end
 * up in the same bottom-up memory layout. The BcmTargaReference tests then let outside tools read
 * the written files and supply packed files, which the writer tests here do not produce.
 */
#include "imaging/formats/bcm_targa.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/tests/bcm_test_util.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using testing::BcmImage;
using testing::DecodeBcm;
using testing::EncodeBcm;
using testing::PatternImage;

// Builds the 18 header bytes only; tests append the map and pixels. The map flag follows from
// map_length, and a descriptor of 0 means bottom-up rows while 0x20 means top-down. The
// identification length and first map index stay 0 unless a test patches them.
std::vector<uint8_t> TgaHeader(int type, int depth, int width, int height, int map_bits = 0,
                               int map_length = 0, uint8_t descriptor = 0) {
  std::vector<uint8_t> h(18, 0);
  h[1] = map_length > 0 ? 1 : 0;
  h[2] = static_cast<uint8_t>(type);
  StoreLe16(&h[5], static_cast<uint32_t>(map_length));
  h[7] = static_cast<uint8_t>(map_bits);
  StoreLe16(&h[12], static_cast<uint32_t>(width));
  StoreLe16(&h[14], static_cast<uint32_t>(height));
  h[16] = static_cast<uint8_t>(depth);
  h[17] = descriptor;
  return h;
}

// The two rows with types 3 and 9 expect a depth error, not a type error: the type is known, but
// its pixels must be 8 bits deep.
TEST(BcmTarga, HeaderChecks) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int rc;
  } cases[] = {
      {"type 2, depth 15", TgaHeader(2, 15, 1, 1), kTgaBadDepth},
      {"type 1, 16-bit map", TgaHeader(1, 8, 1, 1, 16, 2), kTgaBadMapEntry},
      {"type 32", TgaHeader(32, 8, 1, 1), kTgaBadType},
      {"type 0", TgaHeader(0, 8, 1, 1), kTgaBadType},
      {"type 3, depth 16", TgaHeader(3, 16, 1, 1), kTgaBadDepth},
      {"type 9, depth 24", TgaHeader(9, 24, 1, 1, 24, 1), kTgaBadDepth},
      {"width 0", TgaHeader(2, 24, 0, 1), kBcmBadSize},
      {"height 0", TgaHeader(2, 24, 1, 0), kBcmBadSize},
      {"17 header bytes", std::vector<uint8_t>(17, 0), kBcmReadFailed},
      {"empty", {}, kBcmReadFailed},
  };
  for (const auto& c : cases) {
    const testing::BcmRun run = DecodeBcm(c.file, kBcmTypeTarga);
    EXPECT_EQ(run.rc, c.rc) << c.what;
    // Stage 0 means the header step itself refused the file, before a palette was read or a pixel
    // buffer was sized from its numbers.
    EXPECT_EQ(run.stage, 0) << c.what;
  }
}

TEST(BcmTarga, RoundTripsEveryWrittenDepthAndOrder) {
  const struct {
    int bpp;
    const char* options;
    int depth;
  } cases[] = {{8, "", 8},       {24, "", 24},       {24, "24", 24},
               {24, "16", 16},   {24, "32", 32},     {24, "32 ydown", 32},
               {8, "ydown", 8},  {24, "yup,16", 16}};
  // Width 4 has rows without padding, which are read in blocks.
  for (int width : {13, 4}) {
    for (const auto& c : cases) {
      BcmImage image = PatternImage(width, 6, c.bpp, 11);
      if (c.depth == 16)  // 16-bit files keep 5 bits a channel
        for (uint8_t& b : image.pixels) b &= 0xF8;
      // Clearing the low three bits first makes the loss harmless: 0xAF would return as 0xA8, so
      // the image starts out as 0xA8.
      int rc = -1;
      std::vector<int> progress;
      const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypeTarga, c.options, &rc, &progress);
      ASSERT_EQ(rc, kBcmOk) << c.options;
      EXPECT_TRUE(testing::ProgressWellFormed(progress));
      EXPECT_EQ(file[16], c.depth) << c.options;
      // Type 1 is colour-mapped and type 2 true colour; the depth options do not change the type.
      EXPECT_EQ(file[2], c.bpp == 8 ? 1 : 2);
      const testing::BcmRun run = DecodeBcm(file, kBcmTypeTarga);
      ASSERT_EQ(run.rc, kBcmOk) << c.options;
      EXPECT_EQ(testing::ToRgb(run.image), testing::ToRgb(image)) << c.options;
      EXPECT_TRUE(testing::ProgressWellFormed(run.progress));
    }
  }
}

TEST(BcmTarga, Depth32WritesZeroFourthBytes) {
  const std::vector<uint8_t> file = EncodeBcm(PatternImage(3, 2, 24, 1), kBcmTypeTarga, "32");
  // 18 header bytes and six pixels of four bytes make 42, so no row padding and nothing after the
  // pixels is written.
  ASSERT_EQ(file.size(), 18u + 3 * 2 * 4);
  for (size_t i = 18 + 3; i < file.size(); i += 4) EXPECT_EQ(file[i], 0) << i;
}

// Two depths, or both row orders, contradict each other, and the writer reports that instead of
// letting the first or last word win. rc starts at 0, the success value, so the error has to come
// from the call.
TEST(BcmTarga, ConflictingWriterOptionsGive3) {
  for (const char* options : {"16 32", "16,24", "24 32 16", "yup ydown"}) {
    int rc = 0;
    EncodeBcm(PatternImage(2, 2, 24, 1), kBcmTypeTarga, options, &rc);
    EXPECT_EQ(rc, kBcmBadOption) << options;
  }
  int rc = 0;
  // A single depth word is refused as well when the image is 8-bit, since the depth choice applies
  // to 24-bit images.
  EncodeBcm(PatternImage(2, 2, 8, 1), kBcmTypeTarga, "16", &rc);
  EXPECT_EQ(rc, kBcmBadOption);
}

// Even when the palette is a plain gray ramp, the writer keeps type 1 with a map and does not
// switch to the gray type 3.
TEST(BcmTarga, GrayImageIsWrittenColourMappedWithItsPalette) {
  BcmImage image = PatternImage(4, 4, 8, 2);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    image.palette[static_cast<size_t>(i)] = {v, v, v};
  }
  const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypeTarga);
  EXPECT_EQ(file[1], 1);
  EXPECT_EQ(file[2], 1);
  // The map follows the header with three bytes per entry, so entry 200 starts at 18 + 600.
  EXPECT_EQ(file[18 + 3 * 200], 200);
  const testing::BcmRun run = DecodeBcm(file, kBcmTypeTarga);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(run.image.palette[77].green, 77);
}

TEST(BcmTarga, BottomUpAndTopDownFilesReadAlike) {
  const BcmImage image = PatternImage(9, 5, 24, 6);
  const testing::BcmRun up = DecodeBcm(EncodeBcm(image, kBcmTypeTarga, "yup"), kBcmTypeTarga);
  const testing::BcmRun down = DecodeBcm(EncodeBcm(image, kBcmTypeTarga, "ydown"), kBcmTypeTarga);
  ASSERT_EQ(up.rc, kBcmOk);
  ASSERT_EQ(down.rc, kBcmOk);
  // Whole buffers can be compared, padding included: 9 pixels take 27 of 28 bytes, and the last
  // one is zero in the pattern and in the buffer DecodeBcm hands out.
  EXPECT_EQ(up.image.pixels, image.pixels);
  EXPECT_EQ(down.image.pixels, image.pixels);
}

TEST(BcmTarga, SixteenBitPixelsExpandFiveBitChannels) {
  std::vector<uint8_t> file = TgaHeader(2, 16, 2, 1);
  // Little-endian 0x7FFF has all three channels at 31, and 31 << 3 gives 248, not 255. 0x8000 sets
  // only the top bit, which belongs to no channel, so that pixel is black.
  file.insert(file.end(), {0xFF, 0x7F, 0x00, 0x80});
  const testing::BcmRun run = DecodeBcm(file, kBcmTypeTarga);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(std::vector<uint8_t>(run.image.pixels.begin(), run.image.pixels.begin() + 6),
            (std::vector<uint8_t>{248, 248, 248, 0, 0, 0}));
}

TEST(BcmTarga, RunLengthPacketsCrossRowsAndStopAtTheImageEnd) {
  // 4x2 gray: a run of 6 (0x85) then 6 literals (0x05) of which 2 fit.
  std::vector<uint8_t> file = TgaHeader(11, 8, 4, 2, 0, 0, 0x20);
  // The top bit of a packet byte marks a run and the low seven bits hold the count minus one. The
  // run fills the top row and half of the next; the literals 3 to 6 find no pixel left and are
  // ignored.
  file.insert(file.end(), {0x85, 9, 0x05, 1, 2, 3, 4, 5, 6});
  const testing::BcmRun run = DecodeBcm(file, kBcmTypeTarga);
  ASSERT_EQ(run.rc, kBcmOk);
  // Top-down file: memory row 1 is the top row.
  EXPECT_EQ(std::vector<uint8_t>(run.image.pixels.begin() + 4, run.image.pixels.end()),
            (std::vector<uint8_t>{9, 9, 9, 9}));
  EXPECT_EQ(std::vector<uint8_t>(run.image.pixels.begin(), run.image.pixels.begin() + 4),
            (std::vector<uint8_t>{9, 9, 1, 2}));
  EXPECT_TRUE(testing::ProgressWellFormed(run.progress));
}

TEST(BcmTarga, RunLengthTruncationRules) {
  // Data ending at a packet header gives 7; a pixel byte missing reads 255.
  std::vector<uint8_t> at_header = TgaHeader(10, 24, 3, 1);
  // 0x80 is a run of one pixel, so one of three pixels is complete when the next packet byte is
  // missing.
  at_header.insert(at_header.end(), {0x80, 1, 2, 3});
  EXPECT_EQ(DecodeBcm(at_header, kBcmTypeTarga).rc, kBcmReadFailed);
  std::vector<uint8_t> in_pixel = TgaHeader(10, 32, 2, 1);
  // A run of two pixels of four bytes each, with only two bytes present. The third reads as 255,
  // the fourth is not kept, and the run repeats the result, giving 1, 2, 255 twice.
  in_pixel.insert(in_pixel.end(), {0x81, 1, 2});
  const testing::BcmRun run = DecodeBcm(in_pixel, kBcmTypeTarga);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(std::vector<uint8_t>(run.image.pixels.begin(), run.image.pixels.begin() + 6),
            (std::vector<uint8_t>{1, 2, 255, 1, 2, 255}));
}

TEST(BcmTarga, ColourMapEntriesFromTheFirstIndexOn) {
  std::vector<uint8_t> file = TgaHeader(1, 8, 1, 1, 24, 2);
  StoreLe16(&file[3], 255);  // first entry 255: the second entry is not stored
  file[0] = 3;               // identification field of 3 bytes
  // Three identification bytes, two map entries in blue, green, red order, and the pixel. The
  // second entry would be index 256, past the palette, but its bytes must still be consumed:
  // otherwise 40 would be taken as the pixel.
  file.insert(file.end(), {'a', 'b', 'c', 10, 20, 30, 40, 50, 60, 255});
  const testing::BcmRun run = DecodeBcm(file, kBcmTypeTarga);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(run.image.palette[255].red, 30);
  EXPECT_EQ(run.image.palette[255].blue, 10);
  EXPECT_EQ(run.image.palette[0].red, 0);
  EXPECT_EQ(run.image.pixels[0], 255);
  // 24 bytes hold the header, the identification and one entry. The absent second entry is an
  // error even though it would not have been stored.
  std::vector<uint8_t> short_map(file.begin(), file.begin() + 24);
  EXPECT_EQ(DecodeBcm(short_map, kBcmTypeTarga).rc, kBcmReadFailed);
}

TEST(BcmTarga, ShortUncompressedDataGives7) {
  std::vector<uint8_t> file = TgaHeader(2, 24, 4, 4);
  // 47 of the 48 pixel bytes are present. Unpacked data must be complete, unlike a packed pixel,
  // whose missing bytes are filled in.
  file.resize(file.size() + 4 * 4 * 3 - 1, 0x33);
  EXPECT_EQ(DecodeBcm(file, kBcmTypeTarga).rc, kBcmReadFailed);
}

class BcmTargaReference : public ::testing::Test {
 protected:
  test_support::TempDir dir_;
};

TEST_F(BcmTargaReference, OurFilesDecodeInPillowNetpbmAndImageMagick) {
  const struct {
    int bpp;
    const char* options;
  } cases[] = {{8, ""}, {24, ""}, {24, "32"}, {24, "16"}, {24, "ydown"}};
  int n = 0;
  for (const auto& c : cases) {
    BcmImage image = PatternImage(23, 7, c.bpp, 17);
    if (std::string(c.options) == "16")
      for (uint8_t& b : image.pixels) b &= 0xF8;
    // The counter keeps the names apart, since four of the cases share the same bit depth.
    const std::string path = dir_ / "ours" + std::to_string(n++) + ".tga";
    testing::WriteFileBytes(path, EncodeBcm(image, kBcmTypeTarga, c.options));
    const testing::RgbImage expected = testing::ToRgb(image);
    // Decoders widen 5-bit channels in their own ways (v << 3 here).
    const int tolerance = std::string(c.options) == "16" ? 7 : 0;
    testing::RgbImage got;
    ASSERT_TRUE(testing::PillowDecode(path, got)) << c.options;
    EXPECT_LE(testing::MaxChannelDifference(got, expected), tolerance) << "Pillow " << c.options;
    ASSERT_TRUE(testing::NetpbmDecode("tgatoppm", path, got)) << c.options;
    EXPECT_LE(testing::MaxChannelDifference(got, expected), tolerance) << "tgatoppm " << c.options;
    ASSERT_TRUE(testing::MagickDecode(path, got)) << c.options;
    EXPECT_LE(testing::MaxChannelDifference(got, expected), tolerance) << "convert " << c.options;
  }
}

TEST_F(BcmTargaReference, PillowRunLengthFilesDecodeToTheirPixels) {
  testing::RgbImage source{31, 12, testing::PatternBytes(31 * 12 * 3, 8)};
  const std::string ppm = dir_ / "source.ppm";
  testing::WriteFileBytes(ppm, testing::EncodePpm(source));
  // The modes yield packed files of 24-bit, 32-bit, gray and colour-mapped pixels.
  for (const char* mode : {"RGB", "RGBA", "L", "P"}) {
    const std::string out = dir_ / "rle_" + mode + ".tga";
    ASSERT_EQ(testing::RunTool({testing::kPython, "-c",
                                "import sys\nfrom PIL import Image\n"
                                "im=Image.open(sys.argv[1])\n"
                                "im=im.convert(sys.argv[3]) if sys.argv[3]!='P' else im.quantize(200)\n"
                                "im.save(sys.argv[2], compression='tga_rle')\n",
                                ppm, out, mode}),
              0);
    const testing::BcmRun run = DecodeBcm(testing::ReadFileBytes(out), kBcmTypeTarga);
    ASSERT_EQ(run.rc, kBcmOk) << mode;
    // The reference is Pillow's reading of its own file, not the source, because gray conversion
    // and reduction to 200 colours change the pixels.
    testing::RgbImage expected;
    ASSERT_TRUE(testing::PillowDecode(out, expected));
    EXPECT_EQ(testing::ToRgb(run.image), expected) << mode;
  }
}

}  // namespace
}  // namespace imaging
