/*
 * Exercises the JPEG codec by saving and loading in memory, by comparison with Pillow and djpeg,
 * and with damaged or oversized input. Many tests turn a FillPattern picture into bytes and then
 * patch, cut or extend them before loading. The patches rely on the saved file opening with the
 * start marker followed directly by a JFIF segment. The graphic registry and the imaging limits
 * are shared state, so the tests that change them reset them before they end.
 */
#include "imaging/formats/jpeg_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/jpeg_glue.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"
#include "imaging/tests/codec_test_support.h"
#include "imaging/tests/probe_harness.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using namespace imaging::testing;

// Gives the bytes of a patterned picture at quality 90. The format must be gray or true colour,
// because saving raises for the others.
std::vector<uint8_t> SavedJpeg(TImageFormat format, int width = 40, int height = 24,
                               uint16_t dpi = 96) {
  TJpegGraphic g;
  FillPattern(g, width, height, format, nullptr, dpi);
  g.SetQuality(90);
  return SaveBytes(g);
}

TEST(JpegGraphic, ProbeKeepsThePositionAndKnowsJfifOnly) {
  // The start marker takes 2 bytes and the JFIF segment 18, which makes the 20 given here.
  ExpectProbeKeepsPosition(&TJpegGraphic::CanLoadFromStream, SavedJpeg(ifTrueColor), 20);
  std::vector<uint8_t> exif = SavedJpeg(ifTrueColor);
  exif[3] = 0xE1;  // APP1 first: an Exif file
  ExpectProbeRefuses(&TJpegGraphic::CanLoadFromStream, exif);
}

TEST(JpegGraphic, RoundTripKeepsFormatResolutionAndPixelsClosely) {
  for (TImageFormat format : {ifGray256, ifTrueColor}) {
    TJpegGraphic original;
    FillPattern(original, 64, 48, format, nullptr, 300);
    // The vertical resolution differs from the horizontal one so that swapped fields would be
    // noticed.
    original.SetYDpi(150);
    original.SetQuality(92);
    for (bool progressive : {false, true}) {
      original.SetProgressive(progressive);
      original.SetOptimizeCoding(progressive);
      const std::vector<uint8_t> bytes = SaveBytes(original);
      // Byte 13 follows the 2-byte start marker, the segment's marker and length (4), the "JFIF"
      // tag with its zero (5) and the version (2).
      EXPECT_EQ(bytes[13], 1) << "density unit: dots per inch";
      TJpegGraphic copy;
      LoadBytes(copy, bytes);
      EXPECT_EQ(copy.ImageFormat(), format);
      EXPECT_EQ(copy.XDpi(), 300);
      EXPECT_EQ(copy.YDpi(), 150);
      // JPEG is lossy, so closeness is measured as a signal-to-noise ratio in decibels instead of
      // by equality.
      EXPECT_GT(Psnr(RgbOf(original), RgbOf(copy)), 30.0) << int{format} << progressive;
    }
  }
}

TEST(JpegGraphic, DensityUnitsGiveDotsPerInch) {
  struct Case {
    uint8_t unit;
    uint16_t density;
    uint16_t dpi;
  };
  // Unit 2 is dots per centimetre: 118 * 2.54 = 299.7, rounded to 300. Unit 0 gives just an aspect
  // ratio, so the screen's resolution applies. 65000 * 2.54 = 165100 does not fit in 16 bits and
  // falls back to the screen too, which the table marks with dpi 0.
  const Case cases[] = {{1, 72, 72}, {2, 118, 300}, {0, 1, ScreenXDpi()}, {2, 65000, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = SavedJpeg(ifGray256);
    bytes[13] = c.unit;
    // Horizontal density is at byte 14 and vertical at 16, both with the high byte first.
    for (int at : {14, 16}) {
      bytes[at] = static_cast<uint8_t>(c.density >> 8);
      bytes[at + 1] = static_cast<uint8_t>(c.density);
    }
    TJpegGraphic g;
    LoadBytes(g, bytes);
    const uint16_t expected = c.dpi ? c.dpi : ScreenXDpi();
    EXPECT_EQ(g.XDpi(), expected) << int{c.unit} << " " << c.density;
  }
}

// Pillow decodes with the same libjpeg-turbo, so the pixels are identical.
TEST(JpegGraphic, PixelsEqualPillowAndDjpeg) {
  test_support::TempDir dir;
  // 97x61 is no multiple of the 8-pixel block size, so the right and bottom blocks are partly
  // used. The files cover baseline, progressive and gray coding, with chroma subsampling off (0),
  // 4:2:2 (1) and at Pillow's default.
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "im = Image.radial_gradient('L').resize((97, 61)).convert('RGB')\n"
      "im.paste((200, 30, 90), (10, 10, 40, 30))\n"
      "d = sys.argv[1]\n"
      "im.save(d + '/rgb.jpg', quality=75)\n"
      "im.save(d + '/prog.jpg', quality=60, progressive=True, subsampling=0)\n"
      "im.convert('L').save(d + '/gray.jpg', quality=85)\n"
      "im.save(d + '/s422.jpg', quality=80, subsampling=1)\n";
  ASSERT_TRUE(RunPython(script, {dir}));
  for (const char* name : {"rgb.jpg", "prog.jpg", "gray.jpg", "s422.jpg"}) {
    const std::string path = dir / name;
    TJpegGraphic g;
    g.LoadFromFile(path);
    EXPECT_EQ(RgbOf(g), PillowRgb(path)) << name;
    RgbImage djpeg;
    ASSERT_TRUE(NetpbmDecode("djpeg", path, djpeg)) << name;
    EXPECT_EQ(RgbOf(g), djpeg) << name;
  }
}

TEST(JpegGraphic, OnlyGrayAndTrueColorAreWrittenAndNothingElse) {
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifColor16, ifColor256}) {
    TJpegGraphic g;
    FillPattern(g, 8, 8, format);
    base::TMemoryStream stream;
    try {
      g.SaveToStream(stream);
      ADD_FAILURE() << "format " << int{format} << " was written";
    } catch (const EJpegError& e) {
      EXPECT_STREQ(e.what(), "JPEG image must be gray scale or true color");
    }
    // The refusal must come before any output, so a caller's stream is not left with part of a
    // file.
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(JpegGraphic, DamagedInputRaisesLibjpegsMessageOrWarns) {
  {
    TJpegGraphic g;
    // These are the first bytes of a PNG signature; 'P' is 0x50, which explains the second value
    // in the message.
    base::TMemoryStream stream(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 0, 0, 0});
    try {
      g.LoadFromStream(stream);
      ADD_FAILURE();
    } catch (const base::Exception& e) {
      EXPECT_STREQ(e.what(), "Not a JPEG file: starts with 0x89 0x50");
    }
  }
  {
    TJpegGraphic g;
    base::TMemoryStream empty;
    EXPECT_THROW(g.LoadFromStream(empty), base::Exception);
  }
  // Cut in the middle of the entropy-coded data: decodes with a warning.
  std::vector<uint8_t> bytes = SavedJpeg(ifTrueColor, 64, 64);
  // Two thirds of the file still include the headers, so the full size is known and the load
  // succeeds with a raised warning count.
  bytes.resize(bytes.size() * 2 / 3);
  TJpegGraphic g;
  LoadBytes(g, bytes);
  EXPECT_EQ(g.Width(), 64);
  EXPECT_GT(g.Warnings(), 0);
}

TEST(JpegGraphic, CmykFileRaisesUnsupportedConversion) {
  test_support::TempDir dir;
  // libjpeg has no conversion from CMYK to RGB, and its own message is expected to reach the
  // caller unchanged.
  ASSERT_TRUE(RunPython("import sys\nfrom PIL import Image\n"
                        "Image.new('CMYK', (16, 16), (10, 20, 30, 40)).save(sys.argv[1])\n",
                        {dir / "cmyk.jpg"}));
  TJpegGraphic g;
  try {
    g.LoadFromFile(dir / "cmyk.jpg");
    ADD_FAILURE();
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "Unsupported color conversion request");
  }
}

// The last scan of a progressive file repeated: libjpeg only warns about the
// bogus progression, and each repeat costs a pass over the picture.
TEST(JpegGraphic, ProgressiveFileWithTooManyScansIsRefused) {
  TJpegGraphic source;
  FillPattern(source, 16, 16, ifGray256);
  source.SetProgressive(true);
  std::vector<uint8_t> bytes = SaveBytes(source);
  size_t last_scan = 0;
  // Finds the last start-of-scan marker. Inside entropy-coded data a 0xFF byte is followed by a
  // stuffed zero or a restart marker, so FF DA does not turn up there by chance.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) last_scan = i;
  ASSERT_GT(last_scan, 0u);
  // The copy runs from the scan marker up to, but without, the 2-byte end marker. That marker is
  // removed below and put back after the repeats, because a decoder would stop at it.
  const std::vector<uint8_t> scan(bytes.begin() + static_cast<ptrdiff_t>(last_scan), bytes.end() - 2);
  bytes.resize(bytes.size() - 2);
  // The file already has at least one scan, so adding kMaxJpegScans more is sure to exceed the
  // limit.
  for (int i = 0; i < kMaxJpegScans; ++i) bytes.insert(bytes.end(), scan.begin(), scan.end());
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  TJpegGraphic g;
  try {
    LoadBytes(g, bytes);
    ADD_FAILURE();
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "JPEG file has too many scans");
  }
}

TEST(JpegGraphic, WorkingMemoryFollowsTheImagingLimits) {
  // A progressive gray picture keeps two bytes of coefficients per pixel
  // while it decodes, twice the picture's own memory.
  TJpegGraphic big;
  FillPattern(big, 1024, 1024, ifGray256);
  big.SetProgressive(true);
  const std::vector<uint8_t> bytes = SaveBytes(big);
  const ImagingLimits saved = GetImagingLimits();
  // 3 << 19 is 1572864 bytes: enough for the picture's 1048576, too little for the 2097152 bytes
  // of coefficients. The failure therefore comes from the decoder's working memory, not the
  // picture's size.
  SetImagingLimits(ImagingLimits{3 << 19});
  TJpegGraphic g;
  EXPECT_THROW(LoadBytes(g, bytes), base::Exception);
  // EXPECT_THROW does not leave the test when it fails, so the process-wide limits are restored
  // either way. Loading into the same object then shows that it survives a failed load.
  SetImagingLimits(saved);
  LoadBytes(g, bytes);
  EXPECT_EQ(g.Width(), 1024);
}

TEST(JpegGraphic, StreamFailuresReachTheCaller) {
  TJpegGraphic g;
  FillPattern(g, 48, 32, ifTrueColor);
  ExpectEveryCutWriteRaises(g);
  ExpectReadFailureArrives<TJpegGraphic>(SaveBytes(g), 100);
}

TEST(JpegGraphic, RegistersJpgAndJpeg) {
  RegisterJpegGraphic();
  EXPECT_EQ(FindDibGraphicClass("photo.JPG"), DibGraphicClassOf<TJpegGraphic>());
  EXPECT_EQ(FindDibGraphicClass(".jpeg"), DibGraphicClassOf<TJpegGraphic>());
  base::TMemoryStream stream(SavedJpeg(ifGray256));
  EXPECT_EQ(FindDibGraphicClassByStream(stream), DibGraphicClassOf<TJpegGraphic>());
  // The registry outlives this test, so it is emptied to keep the class from showing up in later
  // ones.
  ClearDibGraphicRegistry();
}

TEST(JpegGraphic, ReportsProgressFromZeroToHundredOnce) {
  TJpegGraphic g;
  // 300 rows are more than the 101 possible percentages, so a report per row would repeat values
  // and be caught by the last loop.
  FillPattern(g, 16, 300, ifGray256);
  std::vector<int> seen;
  g.OnProgress = [&seen](const void*, uint8_t p) { seen.push_back(p); };
  const std::vector<uint8_t> bytes = SaveBytes(g);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]);
}

}  // namespace
}  // namespace imaging
