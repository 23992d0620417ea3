/*
 * Checks the bitmap reader and writer on hand-built files, on round trips and against other
 * programs. Small builders assemble headers and run-length data byte by byte, so that a single
 * field can be wrong or a stream cut short. Decoded images are compared by result code, by raw
 * pixel bytes or as RGB colours. The last tests pass files through a temporary folder to and from
 * Pillow, Netpbm and ImageMagick.
 */
#include "imaging/formats/bcm_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/tests/bcm_test_util.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using testing::BcmImage;
using testing::DecodeBcm;
using testing::EncodeBcm;
using testing::PatternImage;

// A new-format bitmap: file header, info header of cbfix bytes, palette of
// `colours` entries, then `data`.
std::vector<uint8_t> NewBitmap(uint32_t cbfix, int32_t width, int32_t height, int bits,
                               uint32_t compression, int colours, const std::vector<uint8_t>& data,
                               int planes = 1) {
  // At least 16 info bytes are allocated, whatever cbfix says, because the stores up to offset 29
  // are unconditional. The resize below then cuts the header to its stated size.
  std::vector<uint8_t> f(14 + std::max<uint32_t>(cbfix, 16), 0);
  f[0] = 'B';
  f[1] = 'M';
  StoreLe32(&f[10], 14 + cbfix + 4 * static_cast<uint32_t>(colours));
  StoreLe32(&f[14], cbfix);
  StoreLe32(&f[18], static_cast<uint32_t>(width));
  StoreLe32(&f[22], static_cast<uint32_t>(height));
  StoreLe16(&f[26], static_cast<uint32_t>(planes));
  StoreLe16(&f[28], static_cast<uint32_t>(bits));
  // The two optional fields are stored only when the header reaches their end: compression ends at
  // 14 + 20 and the colour count at 14 + 36.
  if (cbfix >= 20) StoreLe32(&f[30], compression);
  if (cbfix >= 36) StoreLe32(&f[46], static_cast<uint32_t>(colours));
  f.resize(14 + cbfix);  // a too-short header loses the fields it cannot hold
  // Each entry is blue, green, red and a spare byte, so entry i is a blue of strength i.
  for (int i = 0; i < colours; ++i) f.insert(f.end(), {static_cast<uint8_t>(i), 0, 0, 0});
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

TEST(BcmBitmap, HeaderSizesAndFieldChecks) {
  // One 8-bit pixel takes a whole row of 4 bytes, since rows are padded to a multiple of 4.
  const std::vector<uint8_t> row(4, 0);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int rc;
  } cases[] = {
      {"cbFix 40", NewBitmap(40, 1, 1, 8, 0, 2, row), kBcmOk},
      {"cbFix 42", NewBitmap(42, 1, 1, 8, 0, 2, row), kBcmOk},
      {"cbFix 44", NewBitmap(44, 1, 1, 8, 0, 2, row), kBcmOk},
      {"cbFix 46", NewBitmap(46, 1, 1, 8, 0, 2, row), kBcmOk},
      {"cbFix 64", NewBitmap(64, 1, 1, 8, 0, 2, row), kBcmOk},
      {"cbFix 16", NewBitmap(16, 1, 1, 8, 0, 0, row), kBcmOk},
      {"cbFix 41", NewBitmap(41, 1, 1, 8, 0, 2, row), kBmpBadCbFix},
      {"cbFix 14", NewBitmap(14, 1, 1, 8, 0, 2, row), kBmpBadCbFix},
      {"cbFix 68", NewBitmap(68, 1, 1, 8, 0, 2, row), kBmpBadCbFix},
      {"width 0", NewBitmap(40, 0, 1, 8, 0, 2, row), kBcmBadSize},
      {"negative width", NewBitmap(40, -1, 1, 8, 0, 2, row), kBcmBadSize},
      {"top-down", NewBitmap(40, 1, -1, 8, 0, 2, row), kBcmBadSize},
      {"2 planes", NewBitmap(40, 1, 1, 8, 0, 2, row, 2), kBmpBadPlanes},
      {"16 bits", NewBitmap(40, 1, 1, 16, 0, 0, row), kBmpBadBitCount},
      {"32 bits", NewBitmap(40, 1, 1, 32, 0, 0, row), kBmpBadBitCount},
      {"bit fields", NewBitmap(40, 1, 1, 8, 3, 2, row), kBmpBadCompression},
      {"magic", {'B', 'X', 0, 0}, kBcmBadMagic},
      {"short", {'B', 'M', 0, 0}, kBcmReadFailed},
      {"short info", testing::Prefix(NewBitmap(40, 1, 1, 8, 0, 0, {}), 40), kBcmReadFailed},
  };
  // The label is printed on failure, as the result code alone would not tell which header was
  // refused.
  for (const auto& c : cases) EXPECT_EQ(DecodeBcm(c.file, kBcmTypeBitmap).rc, c.rc) << c.what;
}

TEST(BcmBitmap, RoundTripsBothFormatsAndEveryDepth) {
  for (const char* options : {"", "win", "2.0", "1.1"}) {
    for (int bpp : {1, 4, 8, 24}) {
      // A width of 11 leaves padding at the end of the row at every depth: 2, 6, 11 and 33 bytes
      // become 4, 8, 12 and 36.
      BcmImage image = PatternImage(11, 5, bpp, static_cast<uint32_t>(bpp * 3));
      // A two-colour palette comes back as black and white whatever it held, as the next test
      // shows, so the colours can match only if they start that way.
      if (bpp == 1) image.palette[0] = {0, 0, 0}, image.palette[1] = {255, 255, 255};
      // Starting from -1 makes sure that the success code was really stored by the encoder.
      int rc = -1;
      std::vector<int> progress;
      const std::vector<uint8_t> file = EncodeBcm(image, kBcmTypeBitmap, options, &rc, &progress);
      ASSERT_EQ(rc, kBcmOk);
      EXPECT_EQ(progress, (std::vector<int>{0, 5, 10, 100}));
      // The info header's own size tells the formats apart: 12 bytes for 1.1 and 40 for the
      // others.
      EXPECT_EQ(LoadLe32(&file[14]), std::string(options) == "1.1" ? 12u : 40u);
      const testing::BcmRun run = DecodeBcm(file, kBcmTypeBitmap, "inv");
      ASSERT_EQ(run.rc, kBcmOk) << options << " " << bpp;
      EXPECT_EQ(testing::ToRgb(run.image), testing::ToRgb(image)) << options << " " << bpp;
      EXPECT_EQ(run.image.pixels, image.pixels);
    }
  }
  int rc = 0;
  // Naming both formats at once is an error, not a case of the last one winning.
  EncodeBcm(PatternImage(2, 2, 8, 1), kBcmTypeBitmap, "1.1 win", &rc);
  EXPECT_EQ(rc, kBcmBadOption);
}

TEST(BcmBitmap, OneBitPaletteOrderAndInversionOptions) {
  BcmImage image = PatternImage(8, 1, 1, 2);
  // The byte is half ones and half zeros, so an inversion shows clearly as 0x0F.
  image.pixels[0] = 0xF0;
  image.palette[0] = {200, 200, 200};
  image.palette[1] = {10, 10, 10};
  // The option inv swaps the two palette entries and leaves the pixels alone, and it acts on
  // either side: given once, entry 0 is black; given twice or not at all, it is white. The option
  // invb flips the pixel bits and leaves the palette alone. With darkfg and lightfg the bits flip
  // or stay according to which source entry is brighter, here 200 against 10.
  const struct {
    const char* write_options;
    const char* read_options;
    BcmRgb entry0;
    uint8_t first_byte;
  } cases[] = {
      {"", "inv", {0, 0, 0}, 0xF0},
      {"inv", "inv", {255, 255, 255}, 0xF0},
      {"", "", {255, 255, 255}, 0xF0},
      {"invb", "inv", {0, 0, 0}, 0x0F},
      {"", "inv invb", {0, 0, 0}, 0x0F},
      {"darkfg", "inv", {0, 0, 0}, 0xF0},   // entry 0 is the brighter one
      {"lightfg", "inv", {0, 0, 0}, 0x0F},  // entry 1 is not brighter
  };
  for (const auto& c : cases) {
    const testing::BcmRun run = DecodeBcm(EncodeBcm(image, kBcmTypeBitmap, c.write_options),
                                          kBcmTypeBitmap, c.read_options);
    ASSERT_EQ(run.rc, kBcmOk);
    EXPECT_EQ(run.image.palette[0].red, c.entry0.red) << c.write_options << "/" << c.read_options;
    EXPECT_EQ(run.image.pixels[0], c.first_byte) << c.write_options << "/" << c.read_options;
  }
}

TEST(BcmBitmap, BitmapArrayReadsItsFirstBitmap) {
  BcmImage image = PatternImage(6, 3, 24, 4);
  std::vector<uint8_t> bitmap = EncodeBcm(image, kBcmTypeBitmap, "1.1");
  // An array header of 14 bytes, tagged BA, goes in front of an ordinary bitmap.
  std::vector<uint8_t> file = {'B', 'A', 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The data offset counts from the start of the stream.
  StoreLe32(&bitmap[10], LoadLe32(&bitmap[10]) + 14);
  file.insert(file.end(), bitmap.begin(), bitmap.end());
  const testing::BcmRun run = DecodeBcm(file, kBcmTypeBitmap);
  ASSERT_EQ(run.rc, kBcmOk);
  EXPECT_EQ(run.image.pixels, image.pixels);
}

// Runs RLE data into a 10-wide image of `height` rows at `bits`.
testing::BcmRun DecodeRle(int bits, int height, const std::vector<uint8_t>& data) {
  // Compression 1 goes with 8 bits and 2 with 4 bits. No palette entries are stored, so the
  // callers look at pixel bytes and not at colours.
  return DecodeBcm(NewBitmap(40, 10, height, bits, bits == 8 ? 1 : 2, 0, data), kBcmTypeBitmap);
}

TEST(BcmBitmap, Rle8EndOfBitmapZeroesTheRest) {
  std::vector<uint8_t> data;
  // Each group is a run of ten 7s, filling the row, and the end-of-line code 0, 0.
  for (int r = 0; r < 3; ++r) data.insert(data.end(), {10, 7, 0, 0});
  // The code 0, 1 ends the bitmap, so the 5, 5 after it must not be drawn.
  data.insert(data.end(), {4, 9, 0, 1, 5, 5});  // row 3: 4 pixels then the end
  const testing::BcmRun run = DecodeRle(8, 10, data);
  ASSERT_EQ(run.rc, kBcmOk);
  const int64_t row = run.image.RowBytes();
  EXPECT_EQ(run.image.pixels[static_cast<size_t>(2 * row + 9)], 7);
  EXPECT_EQ(run.image.pixels[static_cast<size_t>(3 * row + 3)], 9);
  // The check starts just after the four 9s and covers row padding as well as pixels.
  for (int64_t i = 3 * row + 4; i < 10 * row; ++i) ASSERT_EQ(run.image.pixels[static_cast<size_t>(i)], 0) << i;
}

TEST(BcmBitmap, Rle8DeltaSkipsColumnsAndRows) {
  // Five 1s leave the cursor at column 5 of row 0. The delta 0, 2, 2, 1 moves it 2 columns right
  // and 1 row on, so the single 8 lands at column 7 of row 1. The skipped pixels stay 0.
  const std::vector<uint8_t> data = {5, 1, 0, 2, 2, 1, 1, 8, 0, 0, 0, 1};
  const testing::BcmRun run = DecodeRle(8, 3, data);
  ASSERT_EQ(run.rc, kBcmOk);
  const int64_t row = run.image.RowBytes();
  EXPECT_EQ(run.image.pixels[4], 1);
  EXPECT_EQ(run.image.pixels[5], 0);
  EXPECT_EQ(run.image.pixels[static_cast<size_t>(row + 6)], 0);
  EXPECT_EQ(run.image.pixels[static_cast<size_t>(row + 7)], 8);
  EXPECT_EQ(run.image.pixels[static_cast<size_t>(row + 8)], 0);
}

TEST(BcmBitmap, Rle8LiteralsWithPadAndCutRuns) {
  // Literal of 3 bytes plus a pad, then a run of 200 cut at the row end,
  // then a delta far outside the image and more data that is dropped.
  const std::vector<uint8_t> data = {0, 3, 1, 2, 3, 0xEE, 200, 4, 0, 0, 0, 2, 255, 255, 9, 9};
  const testing::BcmRun run = DecodeRle(8, 2, data);
  ASSERT_EQ(run.rc, kBcmOk);
  // A row of 10 pixels is stored in 12 bytes. After the three literals the run of 200 writes nine
  // 4s, so it is cut at the end of the stored row and fills the two padding bytes too.
  EXPECT_EQ(std::vector<uint8_t>(run.image.pixels.begin(), run.image.pixels.begin() + 12),
            (std::vector<uint8_t>{1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
  // The first byte of the next row shows that the cut run did not spill over.
  EXPECT_EQ(run.image.pixels[12], 0);
}

TEST(BcmBitmap, Rle4RunsAndLiteralsByNibble) {
  // Run (5, 0x12): 1 2 1 2 1; literal of 3 pixels 3 4 5 in 2 bytes (+ pad).
  const std::vector<uint8_t> data = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1};
  const testing::BcmRun run = DecodeRle(4, 1, data);
  ASSERT_EQ(run.rc, kBcmOk);
  // The run ends in the middle of the third byte, so the literal's 3 shares it with the last 1,
  // giving 0x13. The fifth byte holds pixels 8 and 9, which nothing wrote.
  EXPECT_EQ(std::vector<uint8_t>(run.image.pixels.begin(), run.image.pixels.begin() + 5),
            (std::vector<uint8_t>{0x12, 0x12, 0x13, 0x45, 0}));
}

TEST(BcmBitmap, TruncatedRleStaysInsideTheImage) {
  for (int bits : {4, 8}) {
    // In turn: no data, a count without its value, a delta lacking its second byte, a literal of
    // 200 with only 2 bytes present, and runs longer than a row that end on a lone count.
    for (const std::vector<uint8_t>& data :
         {std::vector<uint8_t>{}, {255}, {0, 2, 3}, {0, 200, 1, 2}, {255, 1, 255, 1, 255, 1, 255}}) {
      const testing::BcmRun run = DecodeRle(bits, 2, data);
      EXPECT_EQ(run.rc, kBcmOk) << bits;
      EXPECT_EQ(run.image.pixels.size(), static_cast<size_t>(2 * run.image.RowBytes()));
    }
  }
}

// The framework builds a new fixture for each test, so the tests do not share a folder object.
class BcmBitmapReference : public ::testing::Test {
 protected:
  test_support::TempDir dir_;
};

TEST_F(BcmBitmapReference, OurFilesDecodeInPillowNetpbmAndImageMagick) {
  for (const char* options : {"", "1.1"}) {
    for (int bpp : {1, 4, 8, 24}) {
      // A width of 21 needs row padding at all four depths, so a padding mistake would show up in
      // the other decoders.
      BcmImage image = PatternImage(21, 9, bpp, static_cast<uint32_t>(bpp + 40));
      if (bpp == 1) image.palette[0] = {0, 0, 0}, image.palette[1] = {255, 255, 255};
      // Depth and option are both part of the name, which keeps the eight files apart.
      const std::string path = dir_ / "ours" + std::to_string(bpp) + options + ".bmp";
      testing::WriteFileBytes(path, EncodeBcm(image, kBcmTypeBitmap, options));
      const testing::RgbImage expected = testing::ToRgb(image);
      testing::RgbImage got;
      ASSERT_TRUE(testing::PillowDecode(path, got));
      EXPECT_EQ(got, expected) << "Pillow " << bpp << " " << options;
      ASSERT_TRUE(testing::NetpbmDecode("bmptopnm", path, got));
      EXPECT_EQ(got, expected) << "bmptopnm " << bpp << " " << options;
      ASSERT_TRUE(testing::MagickDecode(path, got));
      EXPECT_EQ(got, expected) << "convert " << bpp << " " << options;
    }
  }
}

TEST_F(BcmBitmapReference, ReferenceFilesDecodeToTheirPixels) {
  testing::RgbImage source{19, 7, testing::PatternBytes(19 * 7 * 3, 21)};
  const std::string ppm = dir_ / "source.ppm";
  testing::WriteFileBytes(ppm, testing::EncodePpm(source));
  // The two switches make the tool write the newer and the older header format, so both are read
  // from a foreign writer.
  for (const auto& args : {std::vector<std::string>{"-windows"}, std::vector<std::string>{"-os2"}}) {
    const testing::BcmRun run =
        DecodeBcm(testing::NetpbmEncode("ppmtobmp", args, ppm), kBcmTypeBitmap, "inv");
    ASSERT_EQ(run.rc, kBcmOk) << args[0];
    EXPECT_EQ(testing::ToRgb(run.image), source) << args[0];
  }
  // An RLE8 file from ImageMagick (it writes no RLE4).
  const std::string out = dir_ / "rle8.bmp";
  ASSERT_EQ(testing::RunTool({testing::kConvert, ppm, "-colors", "60", "-compress", "RLE",
                              "BMP3:" + out}),
            0);
  const std::vector<uint8_t> file = testing::ReadFileBytes(out);
  // Makes sure the tool really wrote run-length data; an uncompressed file would decode as well
  // and prove nothing about the runs.
  ASSERT_EQ(LoadLe32(&file[30]), 1u);
  const testing::BcmRun run = DecodeBcm(file, kBcmTypeBitmap, "inv");
  ASSERT_EQ(run.rc, kBcmOk);
  testing::RgbImage expected;
  // The tool reduced the picture to at most 60 colours, so the expected pixels come from Pillow's
  // reading of the same file and not from the source.
  ASSERT_TRUE(testing::PillowDecode(out, expected));
  EXPECT_EQ(testing::ToRgb(run.image), expected);
}

}  // namespace
}  // namespace imaging
