/*
 * Tests the PCX codec from both sides. Hand-built files, made by PcxHeader and WithTrailer, go
 * through DecodeBcm to pin header checks, run decoding, plane handling and behaviour on damaged
 * data. Images from PatternImage go through EncodeBcm and are examined byte by byte or decoded
 * again. Since a round trip cannot show an error that reader and writer share, the BcmPcxReference
 * tests exchange files with outside tools and compare pixels as top-down RGB.
 */
#include "imaging/formats/bcm_pcx.h"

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

// A PCX header; data and trailer are appended by the tests.
std::vector<uint8_t> PcxHeader(int width, int height, int bits, int planes, int bpl,
                               int version = 5) {
  // Bytes not set below stay 0, which puts the window's left and top edges at 0 and leaves the
  // header palette black.
  std::vector<uint8_t> h(128, 0);
  h[0] = 10;
  h[1] = static_cast<uint8_t>(version);
  h[2] = 1;
  h[3] = static_cast<uint8_t>(bits);
  // The window stores inclusive right and bottom edges, hence the minus one: a width of 4 is
  // stored as 3.
  StoreLe16(&h[8], static_cast<uint32_t>(width - 1));
  StoreLe16(&h[10], static_cast<uint32_t>(height - 1));
  h[65] = static_cast<uint8_t>(planes);
  StoreLe16(&h[66], static_cast<uint32_t>(bpl));
  return h;
}

// Appends 769 bytes: the marker and 256 palette entries of three bytes. Since i / 3 repeats each
// value three times, entry n is the gray (n, n, n). The file is taken by value, so the caller's
// copy stays as it was.
std::vector<uint8_t> WithTrailer(std::vector<uint8_t> file, uint8_t marker = 12) {
  file.push_back(marker);
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i / 3));
  return file;
}

TEST(BcmPcx, HeaderChecks) {
  // Changes one byte of an otherwise accepted header, so a refusal can come only from that field.
  // No pixel data is added, yet the accepted versions must run through all three decoding steps to
  // give kBcmOk.
  const auto with = [](int at, uint8_t value) {
    std::vector<uint8_t> h = WithTrailer(PcxHeader(4, 4, 8, 1, 4));
    h[static_cast<size_t>(at)] = value;
    return h;
  };
  std::vector<uint8_t> inverted_window = PcxHeader(4, 4, 8, 1, 4);
  // The right edge is 3 for a width of 4, so a left edge of 9 makes the width negative.
  StoreLe16(&inverted_window[4], 9);  // xmin above xmax
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int rc;
  } cases[] = {
      {"version 0", with(1, 0), kBcmOk},
      {"version 3", with(1, 3), kBcmOk},
      {"version 4", with(1, 4), kPcxBadVersion},
      {"version 6", with(1, 6), kPcxBadVersion},
      {"manufacturer", with(0, 11), kBcmBadMagic},
      {"encoding", with(2, 0), kPcxBadEncoding},
      {"2 bits per plane", with(3, 2), kPcxBadPlanes},
      {"8 bits, 2 planes", with(65, 2), kPcxBadPlanes},
      {"4 bits, 4 planes", PcxHeader(4, 4, 4, 4, 2), kPcxBadPlanes},
      {"empty window", inverted_window, kBcmBadSize},
      {"short header", testing::Prefix(PcxHeader(4, 4, 8, 1, 4), 69), kBcmReadFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBcm(c.file, kBcmTypePcx).rc, c.rc) << c.what;
}

TEST(BcmPcx, RoundTripsEveryDepth) {
  for (int bpp : {1, 4, 8, 24}) {
    // The widths cover whole and partly used bytes: 13 pixels at 1 bit fill one byte and five bits
    // of the next, while 64 fill exactly eight bytes.
    for (int width : {1, 5, 8, 13, 64}) {
      BcmImage image = PatternImage(width, 7, bpp, static_cast<uint32_t>(width + bpp));
      // The reader returns 1-bit images with black as entry 0 and white as entry 1, so the
      // pattern's own colours would not survive the round trip.
      if (bpp == 1) image.palette[0] = {0, 0, 0}, image.palette[1] = {255, 255, 255};
      std::vector<int> progress;
      int rc = -1;
      const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypePcx, "", &rc, &progress);
      ASSERT_EQ(rc, kBcmOk);
      EXPECT_TRUE(testing::ProgressWellFormed(progress));
      const testing::BcmRun run = DecodeBcm(file, kBcmTypePcx);
      ASSERT_EQ(run.rc, kBcmOk) << bpp << " " << width;
      EXPECT_EQ(run.image.bpp, bpp);
      EXPECT_EQ(testing::ToRgb(run.image), testing::ToRgb(image)) << bpp << " bits, width " << width;
      EXPECT_TRUE(testing::ProgressWellFormed(run.progress));
    }
  }
}

TEST(BcmPcx, RunsAreCutAt63AndHighBytesAreEscaped) {
  BcmImage image;
  image.width = 100;
  image.height = 1;
  image.bpp = 8;
  // A row of 100 bytes is already a multiple of four, so the whole buffer is pixels and index 99
  // is the last one.
  image.pixels.assign(static_cast<size_t>(image.RowBytes()), 0x41);
  image.pixels[99] = 0xC5;
  const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypePcx);
  // 99 bytes of 0x41: runs of 63 and 36; 0xC5 alone: 0xC1 0xC5.
  const std::vector<uint8_t> data(file.begin() + 128, file.end() - 769);
  // A run byte is 0xC0 plus the count: 63 gives 0xFF and 36 gives 0xE4. 0xC5 has both top bits set
  // and written bare would read as a run of 5, so it is stored as a run of one.
  EXPECT_EQ(data, (std::vector<uint8_t>{0xFF, 0x41, 0xE4, 0x41, 0xC1, 0xC5}));
  EXPECT_EQ(LoadLe16(&file[66]), 100);
  EXPECT_EQ(file[file.size() - 769], 12);
}

TEST(BcmPcx, OddWidth24BitPadsEachPlaneLine) {
  BcmImage image = PatternImage(5, 1, 24, 9);
  const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypePcx);
  EXPECT_EQ(file[3], 8);
  EXPECT_EQ(file[65], 3);
  // Bytes per line is rounded up to an even number, so 5 pixels take 6 bytes in each plane, 18 for
  // the whole line.
  EXPECT_EQ(LoadLe16(&file[66]), 6);
  // Decode the three plane lines and check the pad byte of each.
  base::TMemoryStream stream(file);
  stream.SetPosition(128);
  BcmReadBuffer in(&stream);
  std::vector<uint8_t> decoded;
  // Unpacks the runs by hand instead of calling DecodeBcm, which would drop the pad bytes this
  // test is about.
  while (decoded.size() < 18) {
    const int b = in.Next();
    ASSERT_GE(b, 0);
    if ((b & 0xC0) == 0xC0) {
      decoded.insert(decoded.end(), static_cast<size_t>(b & 0x3F), static_cast<uint8_t>(in.Next()));
    } else {
      decoded.push_back(static_cast<uint8_t>(b));
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(decoded[static_cast<size_t>(6 * k + 5)], 0) << "plane " << k;
    // Planes are stored red, green, blue while memory holds blue first, so plane k matches byte 2
    // - k of the pixel.
    EXPECT_EQ(decoded[static_cast<size_t>(6 * k)], image.pixels[static_cast<size_t>(2 - k)]);
  }
}

// The file's bit 0 stands for black, so an image whose entry 0 is the brighter one must have its
// bits flipped to keep its look. The decoded palette and bits are then both swapped against the
// source, and the RGB pictures agree. With 16 pixels the compared byte has no padding bits.
TEST(BcmPcx, OneBitWithBrighterEntryZeroIsWrittenInverted) {
  BcmImage image = PatternImage(16, 2, 1, 4);
  image.palette[0] = {255, 255, 255};
  image.palette[1] = {0, 0, 0};
  const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypePcx);
  const testing::BcmRun run = DecodeBcm(file, kBcmTypePcx);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(run.image.palette[0].red, 0);
  EXPECT_EQ(run.image.palette[1].red, 255);
  EXPECT_EQ(run.image.pixels[0], static_cast<uint8_t>(~image.pixels[0]));
  EXPECT_EQ(testing::ToRgb(run.image), testing::ToRgb(image));
}

TEST(BcmPcx, RunCrossingLineEndContinuesUnlessTrunc) {
  // Two 8-bit lines of 2 bytes; the first run of 3 crosses into line 2.
  std::vector<uint8_t> file = PcxHeader(2, 2, 8, 1, 2);
  // Unpacks to 7, 7, 7, 9, 10 for four pixels. By default the third 7 opens the second line and
  // the 10 is left unread.
  file.insert(file.end(), {0xC3, 0x07, 0x09, 0x0A});
  file = WithTrailer(file);
  const testing::BcmRun carried = DecodeBcm(file, kBcmTypePcx);
  ASSERT_EQ(carried.rc, kBcmOk);
  // Bottom-up memory: row 1 (first in memory) is the file's second line.
  EXPECT_EQ(carried.image.pixels[4 + 0], 7);
  EXPECT_EQ(carried.image.pixels[4 + 1], 7);
  EXPECT_EQ(carried.image.pixels[0], 7);
  EXPECT_EQ(carried.image.pixels[1], 9);
  // With "trunc" the rest of a run is discarded at the line end, so the second line starts at the
  // next code and becomes 9, 10.
  const testing::BcmRun dropped = DecodeBcm(file, kBcmTypePcx, "trunc");
  ASSERT_EQ(dropped.rc, kBcmOk);
  EXPECT_EQ(dropped.image.pixels[0], 9);
  EXPECT_EQ(dropped.image.pixels[1], 10);
}

// Three lines of two bytes are expected and one byte is present. The end of the data is no error
// for this codec: the missing bytes become 0xFF. The file also has no trailer, which a 4-bit image
// does not need.
TEST(BcmPcx, TruncatedDataDecodesAs255) {
  std::vector<uint8_t> file = PcxHeader(4, 3, 4, 1, 2);
  file.push_back(0x12);
  const testing::BcmRun run = DecodeBcm(file, kBcmTypePcx);
  ASSERT_EQ(run.rc, kBcmOk);
  // Rows are four bytes apart and stored bottom-up, so the top line of three starts at byte 8.
  EXPECT_EQ(run.image.pixels[2 * 4], 0x12);  // top line, first byte
  EXPECT_EQ(run.image.pixels[2 * 4 + 1], 0xFF);
  EXPECT_EQ(run.image.pixels[0], 0xFF);
  EXPECT_EQ(run.image.pixels[2], 0);  // padding stays zero
}

TEST(BcmPcx, TrailerMustStartWith12AndFitTheStream) {
  std::vector<uint8_t> body = PcxHeader(2, 1, 8, 1, 2);
  body.insert(body.end(), {1, 2});
  EXPECT_EQ(DecodeBcm(WithTrailer(body, 11), kBcmTypePcx).rc, kPcxBadTrailer);
  EXPECT_EQ(DecodeBcm(WithTrailer(body), kBcmTypePcx).rc, kBcmOk);
  // Shorter than a header and a trailer: no trailer, not a seek before 0.
  std::vector<uint8_t> tiny = PcxHeader(2, 1, 8, 1, 2);
  // At 700 bytes the file is shorter than the 769-byte trailer alone, so its start would fall at
  // -69. The filler is 12, the valid marker, so looking at a wrong place behind the header could
  // pass by accident.
  tiny.resize(700, 12);
  const testing::BcmRun run = DecodeBcm(tiny, kBcmTypePcx);
  EXPECT_EQ(run.rc, kPcxBadTrailer);
  // Stage 1 shows that the header was accepted and the palette step refused the file.
  EXPECT_EQ(run.stage, 1);
}

TEST(BcmPcx, ShortBytesPerLineNeverReadsPastThePlaneBuffers) {
  // Four bit planes of a 64-pixel line need 8 bytes; 24-bit planes need
  // width bytes. The header claims 1 and 2.
  const struct {
    int bits, planes, bpl;
  } cases[] = {{1, 4, 1}, {8, 3, 2}, {8, 1, 1}, {1, 1, 0}, {4, 1, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> file = PcxHeader(64, 3, c.bits, c.planes, c.bpl);
    // 0x3F is below 0xC0 and so a plain byte. Forty of them are more than the 18 that the largest
    // case, three planes of 2 bytes over 3 lines, consumes.
    for (int i = 0; i < 40; ++i) file.push_back(0x3F);
    file = WithTrailer(file);
    const testing::BcmRun run = DecodeBcm(file, kBcmTypePcx);
    ASSERT_EQ(run.rc, kBcmOk) << c.bits << "x" << c.planes;
    // Missing bytes read as 0: the right part of each row is black/index 0.
    const int64_t row = run.image.RowBytes();
    // 64 pixels fill the row exactly at each of these depths, so its last byte is a real pixel and
    // not padding.
    EXPECT_EQ(run.image.pixels[static_cast<size_t>(row - 1)], 0) << c.bits << "x" << c.planes;
  }
}

TEST(BcmPcx, FourBitPlanesComposeTheColourIndex) {
  // One line of 8 pixels: plane k has only pixel k set.
  std::vector<uint8_t> file = PcxHeader(8, 1, 1, 4, 2);
  // Each plane line is two bytes, the second being padding. Plane k supplies bit k of the index,
  // so the first four pixels are 1, 2, 4 and 8, packed as 0x12 and 0x48. 0x80 lacks the second top
  // bit and is no run code.
  for (int k = 0; k < 4; ++k) file.insert(file.end(), {static_cast<uint8_t>(0x80 >> k), 0});
  const testing::BcmRun run = DecodeBcm(file, kBcmTypePcx);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(run.image.bpp, 4);
  EXPECT_EQ(run.image.pixels[0], 0x12);
  EXPECT_EQ(run.image.pixels[1], 0x48);
  EXPECT_EQ(run.image.pixels[2], 0);
}

// GoogleTest builds a new fixture object for each test, so the two tests do not share a directory.
class BcmPcxReference : public ::testing::Test {
 protected:
  test_support::TempDir dir_;
};

TEST_F(BcmPcxReference, OurFilesDecodeInPillowNetpbmAndImageMagick) {
  for (int bpp : {1, 4, 8, 24}) {
    // 37 is odd and no multiple of 8, so the outside decoders also have to agree on line padding
    // and partly used bytes.
    BcmImage image = PatternImage(37, 11, bpp, static_cast<uint32_t>(bpp));
    if (bpp == 1) image.palette[0] = {0, 0, 0}, image.palette[1] = {255, 255, 255};
    const std::string path = dir_ / "ours" + std::to_string(bpp) + ".pcx";
    testing::WriteFileBytes(path, EncodeBcm(image, kBcmTypePcx));
    const testing::RgbImage expected = testing::ToRgb(image);
    testing::RgbImage got;
    // Pillow has no packed 4-bit mode; ImageMagick takes the colours of a
    // 1-bit file from the header's palette, which the format leaves zero.
    if (bpp != 4) {
      ASSERT_TRUE(testing::PillowDecode(path, got)) << bpp;
      EXPECT_EQ(got, expected) << "Pillow, " << bpp << " bits";
    }
    ASSERT_TRUE(testing::NetpbmDecode("pcxtoppm", path, got)) << bpp;
    EXPECT_EQ(got, expected) << "pcxtoppm, " << bpp << " bits";
    if (bpp != 1) {
      ASSERT_TRUE(testing::MagickDecode(path, got)) << bpp;
      EXPECT_EQ(got, expected) << "convert, " << bpp << " bits";
    }
  }
}

// The opposite direction: a file from another encoder must decode to the pixels it was made from.
// 24-bit output keeps the colours exact, so the comparison needs no tolerance.
TEST_F(BcmPcxReference, NetpbmFilesDecodeToTheirPixels) {
  testing::RgbImage source{29, 9, testing::PatternBytes(29 * 9 * 3, 5)};
  const std::string ppm = dir_ / "source.ppm";
  testing::WriteFileBytes(ppm, testing::EncodePpm(source));
  const testing::BcmRun run = DecodeBcm(testing::NetpbmEncode("ppmtopcx", {"-24bit"}, ppm), kBcmTypePcx);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(testing::ToRgb(run.image), source);
}

}  // namespace
}  // namespace imaging
