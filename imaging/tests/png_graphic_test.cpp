/*
 * Exercises PNG reading and writing through TPngGraphic from two sides. Reading is checked against
 * files drawn by a Python generator, with expected pixels in PPM files beside them, and against
 * alpha pictures made by Pillow. Writing is checked by saving a pattern, looking at raw chunk
 * bytes with ChunkData and Be32, and loading the bytes back. The PngFixtures tests share one
 * generated directory, while the other tests make their own pictures. The warning sink,
 * NoPngWarnings and the format registry are process-wide, so a test that changes one of them
 * restores it before it ends.
 */
#include "imaging/formats/png_graphic.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>

#include "imaging/formats/codec_warnings.h"
#include "imaging/formats/icon_graphic.h"
#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"
#include "imaging/tests/codec_test_support.h"
#include "imaging/tests/probe_harness.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using namespace imaging::testing;

// The formats the round trip runs through: two-colour, then 4-bit and 8-bit in gray and in colour,
// then true colour.
const TImageFormat kAllFormats[] = {ifBlackWhite, ifGray16, ifGray256,
                                    ifColor16,    ifColor256, ifTrueColor};

// Reads a big-endian 32-bit value.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  // The bytes are widened before the shift because a plain uint8_t promotes to int, where a top
  // byte of 0x80 or more shifted by 24 would not fit. The caller makes sure that four bytes exist
  // at the offset.
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Offset of a chunk's data, 0 when the file has no such chunk.
size_t ChunkData(const std::vector<uint8_t>& png, const char* type) {
  // Starts behind the 8-byte signature. Each step needs the length and type fields, so a tail
  // shorter than 8 bytes ends the search.
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = Be32(png, at);
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at + 8;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, and the length counts
    // the data alone. IHDR at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  // 0 cannot be mistaken for a real offset, since the first chunk's data begins at 16.
  return 0;
}

// The generator runs once for the whole suite, so tests treat the directory as read-only; a test
// that needs to write makes a TempDir of its own.
class PngFixtures : public ::testing::Test {
 protected:
  // The directory is held by a pointer because it must be created and deleted with the suite, not
  // with each test object or at program start.
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir;
    ASSERT_EQ(RunTool({kPython, std::string(TARVEL_TEST_DIR) + "/make_png_fixtures.py", *dir_}), 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Path(const std::string& name) { return *dir_ / name; }
  static test_support::TempDir* dir_;
};
test_support::TempDir* PngFixtures::dir_ = nullptr;

TEST(PngGraphic, ProbeKeepsThePosition) {
  TPngGraphic g;
  FillPattern(g, 4, 4, ifTrueColor);
  ExpectProbeKeepsPosition(&TPngGraphic::CanLoadFromStream, SaveBytes(g), 8);
  // Nine bytes are more than the probe needs, so the refusal must come from the content and not
  // from the length.
  ExpectProbeRefuses(&TPngGraphic::CanLoadFromStream, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0});
}

// Every colour type and depth, plain and interlaced, against pixels the
// generator computed itself (and that Pillow agrees with where it can).
TEST_F(PngFixtures, EveryColourTypeAndDepthReadsAsTheGeneratorDrewIt) {
  struct Case {
    const char* name;
    TImageFormat format;
    // Composition rounds once, the reduction to 8 bits once more.
    int tolerance;
  };
  // Names give the PNG colour type and the bit depth: c3_d4 is a palette image of 4 bits. Two-bit
  // files land in the 16-entry formats because no picture format here has two bits, and 16-bit
  // samples land in the 8-bit formats. Only colour types 4 and 6 carry an alpha channel, hence
  // their tolerance of 1.
  const Case cases[] = {
      {"c0_d1", ifBlackWhite, 0}, {"c0_d2", ifGray16, 0},  {"c0_d4", ifGray16, 0},
      {"c0_d8", ifGray256, 0},    {"c0_d16", ifGray256, 0}, {"c2_d8", ifTrueColor, 0},
      {"c2_d16", ifTrueColor, 0}, {"c3_d1", ifBlackWhite, 0}, {"c3_d2", ifColor16, 0},
      {"c3_d4", ifColor16, 0},    {"c3_d8", ifColor256, 0},  {"c4_d8", ifGray256, 1},
      {"c4_d16", ifGray256, 1},   {"c6_d8", ifTrueColor, 1}, {"c6_d16", ifTrueColor, 1},
  };
  for (const Case& c : cases)
    for (const char* suffix : {"", "_i"}) {
      const std::string name = std::string(c.name) + suffix;
      TPngGraphic g;
      g.LoadFromFile(Path(name + ".png"));
      EXPECT_EQ(g.ImageFormat(), c.format) << name;
      RgbImage expected;
      ASSERT_TRUE(ParsePnm(ReadFileBytes(Path(name + ".ppm")), expected));
      // The largest difference of any channel is compared, so a single wrong pixel is enough to
      // fail the case.
      EXPECT_LE(MaxChannelDifference(RgbOf(g), expected), c.tolerance) << name;
    }
}

TEST_F(PngFixtures, PaletteDepthsKeepTheFilesEntriesAndGrayGetsTheDefault) {
  TPngGraphic pal1;
  pal1.LoadFromFile(Path("c3_d1.png"));
  ASSERT_EQ(pal1.LogPalette()->palNumEntries, 2);
  EXPECT_EQ(pal1.LogPalette()->palPalEntry[1], (TPaletteEntry{37, 244, 5, 0}));
  TPngGraphic pal2;
  pal2.LoadFromFile(Path("c3_d2.png"));
  // The picture holds 4-bit indices, yet the palette keeps the four entries of the file and is not
  // padded to 16.
  EXPECT_EQ(pal2.LogPalette()->palNumEntries, 4);
  TPngGraphic gray2;
  gray2.LoadFromFile(Path("c0_d2.png"));
  // Samples 0 to 3 are spread over the 16 gray levels by a factor of 5, giving indices 0, 5, 10
  // and 15. Unscaled samples 1 to 3 would show up here as remainders.
  for (int x = 0; x < gray2.Width(); ++x) EXPECT_EQ(gray2.PaletteIndex(x, 0) % 5, 0);
  TPngGraphic gray1;
  gray1.LoadFromFile(Path("c0_d1.png"));
  EXPECT_EQ(gray1.LogPalette()->palPalEntry[1], (TPaletteEntry{255, 255, 255, 0}));
}

TEST_F(PngFixtures, ResolutionAndGammaFromTheFile) {
  TPngGraphic g;
  // A value other than the expected 0.5 is set first; otherwise the check could not tell a reset
  // by the load from a Gamma left untouched.
  g.SetGamma(0.8);
  g.LoadFromFile(Path("phys300.png"));
  EXPECT_EQ(g.XDpi(), 300);
  EXPECT_EQ(g.Gamma(), 0.5) << "no gAMA chunk";
  TPngGraphic none;
  none.LoadFromFile(Path("c0_d8.png"));
  EXPECT_EQ(none.XDpi(), ScreenXDpi());
  TPngGraphic bilevel;
  // Same starting value as above with the opposite outcome: loading a 1-bit file must not reset
  // it.
  bilevel.SetGamma(0.8);
  bilevel.LoadFromFile(Path("c0_d1.png"));
  EXPECT_EQ(bilevel.Gamma(), 0.8) << "1-bit files leave Gamma alone";
}

// Low-depth rows with a background or transparency must still fit the
// picture's rows: they load, or are refused as damaged, never overrun.
TEST_F(PngFixtures, LowDepthGrayWithBackgroundAndTransparencyFitsItsRows) {
  for (const char* name : {"gray2_bkgd_trns", "gray1_bkgd"}) {
    TPngGraphic g;
    try {
      g.LoadFromFile(Path(std::string(name) + ".png"));
      EXPECT_EQ(g.Width(), 13) << name;
    } catch (const EPNGError& e) {
      // Refusal is accepted only as EPNGError with this text. Another exception type leaves the
      // test body and fails it.
      EXPECT_STREQ(e.what(), "PNG file is not valid or corrupted") << name;
    }
  }
}

TEST_F(PngFixtures, WarningsReachTheSinkOnItsOwnThreadOnly) {
  std::vector<std::vector<std::string>> shown;
  // The sink captures a local vector by reference, so it has to be removed before this test
  // returns.
  SetCodecWarningSink([&shown](const std::string& title, const std::vector<std::string>& w) {
    EXPECT_EQ(title, "PNG Error");
    shown.push_back(w);
  });
  TPngGraphic g;
  g.LoadFromFile(Path("badcrc.png"));
  EXPECT_FALSE(g.Warnings().empty());
  ASSERT_EQ(shown.size(), 1u) << "one box per file";
  // The worker loads the same damaged file while the sink belongs to the main thread. Its warnings
  // are still collected in the picture, but the sink must stay silent, so the count remains 1
  // after the join.
  std::thread worker([this] {
    TPngGraphic other;
    other.LoadFromFile(Path("badcrc.png"));
    EXPECT_FALSE(other.Warnings().empty()) << "collected all the same";
  });
  worker.join();
  EXPECT_EQ(shown.size(), 1u);
  // With the flag set, even a load on the sink's own thread shows nothing. The flag is global and
  // is put back at once so that later tests are not silenced.
  NoPngWarnings = true;
  g.LoadFromFile(Path("badcrc.png"));
  NoPngWarnings = false;
  EXPECT_EQ(shown.size(), 1u);
  SetCodecWarningSink(nullptr);
}

TEST(PngGraphic, RoundTripOfEveryFormatPassesPngcheckAndPillow) {
  test_support::TempDir dir;
  for (TImageFormat format : kAllFormats)
    for (bool interlaced : {false, true}) {
      TPngGraphic original;
      // A width of 21 fills no whole number of bytes at low depths: at 1 bit a row takes 3 bytes
      // with 5 bits used in the last, at 4 bits 11 bytes with half of the last used. Mistakes in
      // row padding become visible that way.
      FillPattern(original, 21, 11, format);
      original.SetInterlaced(interlaced);
      const std::string path = dir / "out.png";
      original.SaveToFile(path);
      int status = 0;
      const std::string report = ToolOutput({"/usr/bin/pngcheck", "-v", path}, &status);
      EXPECT_EQ(status, 0) << report;
      EXPECT_NE(report.find("gAMA"), std::string::npos);
      // Pillow decodes the file independently of this reader, which catches an error that saving
      // and loading share and that would cancel out in the copy below.
      EXPECT_EQ(PillowRgb(path), RgbOf(original)) << int{format} << interlaced;
      TPngGraphic copy;
      copy.LoadFromFile(path);
      EXPECT_EQ(copy.ImageFormat(), format);
      EXPECT_EQ(RgbOf(copy), RgbOf(original)) << int{format} << interlaced;
    }
}

TEST(PngGraphic, DefaultsWriteRgbInterlacedWithGammaHalfAndResolution) {
  TPngGraphic g;
  FillPattern(g, 5, 5, ifTrueColor, nullptr, 96);
  const std::vector<uint8_t> png = SaveBytes(g);
  // IHDR data starts at offset 16: width at 16, height at 20, depth at 24, colour type at 25,
  // compression at 26, filter at 27 and interlace at 28.
  EXPECT_EQ(png[24], 8) << "depth";
  EXPECT_EQ(png[25], 2) << "colour type";
  EXPECT_EQ(png[28], 1) << "interlaced";
  const size_t gama = ChunkData(png, "gAMA");
  ASSERT_NE(gama, 0u);
  // gAMA stores the value times 100000, so 0.5 becomes 50000.
  EXPECT_EQ(Be32(png, gama), 50000u);
  const size_t phys = ChunkData(png, "pHYs");
  ASSERT_NE(phys, 0u);
  // pHYs counts pixels per metre: 96 / 0.0254 = 3779.5, rounded to 3780.
  EXPECT_EQ(Be32(png, phys), 3780u);
  // Background and transparency chunks are left out unless the picture asks for them.
  EXPECT_EQ(ChunkData(png, "bKGD"), 0u);
  EXPECT_EQ(ChunkData(png, "tRNS"), 0u);
}

// A two-colour picture whose palette is not black then white comes back
// with its colours; the plain one is written as 1-bit gray.
TEST(PngGraphic, TwoColourPaletteSurvivesAsAOneBitPaletteImage) {
  // White comes first and the second colour is a dark blue, so neither the order nor the colours
  // can be expressed as 1-bit gray.
  TLogPalette inverted;
  inverted.palVersion = kPaletteVersion;
  inverted.palNumEntries = 2;
  inverted.palPalEntry[0] = {255, 255, 255, 0};
  inverted.palPalEntry[1] = {0, 0, 128, 0};
  TPngGraphic g;
  FillPattern(g, 19, 5, ifBlackWhite, &inverted);
  const std::vector<uint8_t> png = SaveBytes(g);
  EXPECT_EQ(png[24], 1);
  // Colour type 3 is a palette image; the default two-colour palette below gives type 0, gray.
  EXPECT_EQ(png[25], 3);
  TPngGraphic copy;
  LoadBytes(copy, png);
  EXPECT_EQ(copy.ImageFormat(), ifBlackWhite);
  EXPECT_EQ(copy.LogPalette()->palPalEntry[0], inverted.palPalEntry[0]);
  EXPECT_EQ(copy.LogPalette()->palPalEntry[1], inverted.palPalEntry[1]);
  EXPECT_EQ(RgbOf(copy), RgbOf(g));

  TPngGraphic plain;
  FillPattern(plain, 19, 5, ifBlackWhite);
  EXPECT_EQ(SaveBytes(plain)[25], 0);
}

TEST(PngGraphic, TransparentPaletteIndexIsComposedOntoTheWrittenBackground) {
  test_support::TempDir dir;
  TPngGraphic g;
  FillPattern(g, 16, 4, ifColor16);
  g.SetTransparent(true);
  g.SetTransparentColor(MakeRgbQuad(0, 170, 0));  // entry 2
  g.SetSaveBackground(true);
  g.SetBackgroundColor(MakeRgbQuad(255, 255, 85));  // entry 14
  g.SaveToFile(dir / "t.png");
  const std::vector<uint8_t> png = ReadFileBytes(dir / "t.png");
  const size_t trns = ChunkData(png, "tRNS");
  ASSERT_NE(trns, 0u);
  // The length field lies 8 bytes before a chunk's data. One alpha byte for each of the 16 entries
  // is expected, although entry 2 is the only transparent one.
  EXPECT_EQ(Be32(png, trns - 8), 16u) << "alpha table as long as the palette";
  EXPECT_EQ(png[trns + 2], 0);
  int status = 0;
  ToolOutput({"/usr/bin/pngcheck", "-v", dir / "t.png"}, &status);
  EXPECT_EQ(status, 0);
  TPngGraphic copy;
  copy.LoadFromFile(dir / "t.png");
  // Loading replaces the fully transparent entry in the palette itself: entry 2 goes from (0, 170,
  // 0) to the background (255, 255, 85). Entry 3 is opaque and keeps its colour.
  EXPECT_EQ(copy.LogPalette()->palPalEntry[2], (TPaletteEntry{255, 255, 85, 0}));
  EXPECT_EQ(copy.LogPalette()->palPalEntry[3], g.LogPalette()->palPalEntry[3]);
}

TEST(PngGraphic, FileBackgroundWinsUnlessIgnored) {
  TPngGraphic g;
  FillPattern(g, 8, 8, ifTrueColor);
  g.SetTransparent(true);
  // The transparent colour is taken from the pattern, so pixel (2, 2) is sure to be transparent in
  // the file.
  g.SetTransparentColor(g.Pixels(2, 2));
  g.SetSaveBackground(true);
  g.SetBackgroundColor(MakeRgbQuad(9, 99, 199));
  const std::vector<uint8_t> png = SaveBytes(g);
  TPngGraphic file_background;
  file_background.SetBackgroundColor(MakeRgbQuad(1, 2, 3));
  LoadBytes(file_background, png);
  EXPECT_EQ(file_background.Pixels(2, 2), MakeRgbQuad(9, 99, 199));
  TPngGraphic own_background;
  own_background.SetBackgroundColor(MakeRgbQuad(1, 2, 3));
  // Both readers prefer (1, 2, 3) and get the same bytes; this flag alone decides whether the
  // file's (9, 99, 199) or the reader's own colour fills the pixel.
  own_background.SetIgnoreFileBackground(true);
  LoadBytes(own_background, png);
  EXPECT_EQ(own_background.Pixels(2, 2), MakeRgbQuad(1, 2, 3));
}

TEST(PngGraphic, TransparentTrueColourBecomesTheReadersBackground) {
  TPngGraphic g;
  FillPattern(g, 8, 8, ifTrueColor);
  const TRGBQuad key = g.Pixels(3, 3);
  g.SetTransparent(true);
  g.SetTransparentColor(key);
  const std::vector<uint8_t> png = SaveBytes(g);
  TPngGraphic copy;
  copy.SetBackgroundColor(MakeRgbQuad(1, 2, 3));
  LoadBytes(copy, png);
  EXPECT_EQ(copy.Pixels(3, 3), MakeRgbQuad(1, 2, 3));
  // The neighbour must keep its colour, which shows that the background replaces matching pixels
  // and not the whole picture.
  EXPECT_EQ(copy.Pixels(4, 3), g.Pixels(4, 3));
}

// A 16-colour picture may carry up to 256 palette entries; the file gets
// as many as four bits can index, and an alpha table of that length.
TEST(PngGraphic, PaletteLongerThanTheDepthIsCutToWhatTheDepthIndexes) {
  TLogPalette big;
  big.palVersion = kPaletteVersion;
  big.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) big.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), 7, 0};
  TPngGraphic g;
  FillPattern(g, 10, 3, ifColor16, &big);
  g.SetTransparent(true);
  // Entry 5 is (5, 255 - 5, 7). It lies within the first 16 entries, so it survives the cut and
  // still needs an alpha table.
  g.SetTransparentColor(MakeRgbQuad(5, 250, 7));
  const std::vector<uint8_t> png = SaveBytes(g);
  // 16 entries of 3 bytes each make 48; the uncut palette would take 768.
  EXPECT_EQ(Be32(png, ChunkData(png, "PLTE") - 8), 48u);
  EXPECT_EQ(Be32(png, ChunkData(png, "tRNS") - 8), 16u);
  TPngGraphic copy;
  LoadBytes(copy, png);
  EXPECT_EQ(copy.LogPalette()->palNumEntries, 16);
}

TEST(PngGraphic, GrayTransparencyIsRefusedBeforeAnythingIsWritten) {
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifGray256}) {
    TPngGraphic g;
    FillPattern(g, 4, 4, format);
    g.SetTransparent(true);
    base::TMemoryStream stream;
    try {
      g.SaveToStream(stream);
      ADD_FAILURE();
    } catch (const EPNGError& e) {
      EXPECT_STREQ(e.what(),
                   "Gray scale transparent PNG images are not supported.\rUse the ifColor16 or "
                   "ifColor256 image format instead.");
    }
    // The check has to come before the signature is written, otherwise the caller would be left
    // with the start of a useless file.
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(PngGraphic, DamagedFilesRaiseClearErrors) {
  TPngGraphic source;
  FillPattern(source, 64, 64, ifTrueColor);
  source.SetInterlaced(false);
  const std::vector<uint8_t> png = SaveBytes(source);
  // Cut inside the image data: the short read is a libpng error.
  for (size_t keep : {size_t{4}, size_t{20}, png.size() / 2, png.size() - 13}) {
    TPngGraphic g;
    EXPECT_THROW(LoadBytes(g, std::vector<uint8_t>(png.begin(), png.begin() + long(keep))),
                 EPNGError)
        << keep;
  }
  // A flipped byte in the image data fails its checksum.
  std::vector<uint8_t> flipped = png;
  // XOR with a nonzero value is certain to change the byte, whatever the compressed data holds
  // there.
  flipped[ChunkData(png, "IDAT") + 10] ^= 0x55;
  TPngGraphic g;
  EXPECT_THROW(LoadBytes(g, flipped), EPNGError);
}

TEST(PngGraphic, HugeTwoBitImageIsRefusedBeforeItsBufferIsMade) {
  // IHDR of a 1 x 2^30 two-bit gray image, then nothing.
  TPngGraphic small;
  FillPattern(small, 1, 1, ifGray256);
  small.SetInterlaced(false);
  std::vector<uint8_t> png = SaveBytes(small);
  // The big-endian height becomes 0x40000000, which is 2^30. With rows padded to 4 bytes, the
  // picture would need 4 GiB.
  png[20] = 0x40;  // height
  png[21] = png[22] = png[23] = 0;
  png[24] = 2;  // depth
  // The chunk checksum covers the type and the data but not the length: 4 + 13 = 17 bytes from
  // offset 12. It is recomputed so that the header passes its check and the size is what gets
  // refused.
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(&png[12]), 17));
  // The checksum follows the IHDR data at 16 + 13 = 29, high byte first.
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  TPngGraphic g;
  EXPECT_THROW(LoadBytes(g, png), base::EOutOfResources);
}

TEST(PngGraphic, RegistersPng) {
  RegisterPngGraphic();
  EXPECT_EQ(FindDibGraphicClass("png"), DibGraphicClassOf<TPngGraphic>());
  const std::vector<TGraphicFormat> formats = RegisteredGraphicFormats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().Description, "Portable Network Graphic");
  // The registry outlives the test, so it is emptied for the tests that follow.
  ClearDibGraphicRegistry();
}

TEST(PngGraphic, StreamFailuresReachTheCaller) {
  for (TImageFormat format : {ifColor16, ifTrueColor}) {
    TPngGraphic g;
    FillPattern(g, 40, 30, format);
    // Level 0 stores the pixels without compressing them, which keeps the output long and leaves
    // more places where a write can be cut.
    g.SetCompressionLevel(0);
    ExpectEveryCutWriteRaises(g);
  }
  TPngGraphic g;
  FillPattern(g, 40, 30, ifTrueColor);
  ExpectReadFailureArrives<TPngGraphic>(SaveBytes(g), 300);
}


// Semi-transparent pictures without gAMA, written by Pillow with their
// straight RGBA pixels beside them: 8-bit RGBA, gray+alpha, and the same RGBA
// as an icon whose image is a PNG and as one whose image is a 32-bit bitmap.
constexpr const char* kAlphaFixtures = R"(import sys
from PIL import Image
d = sys.argv[1]
im = Image.new('RGBA', (32, 32))
im.putdata([((x * 8) % 256, (y * 8) % 256, (x * y) % 256, (x * 32 + y * 7) % 256)
            for y in range(32) for x in range(32)])
im.save(d + '/rgba.png')
open(d + '/rgba.raw', 'wb').write(im.tobytes())
la = Image.new('LA', (32, 32))
la.putdata([((x * 8 + y) % 256, (y * 8 + x * 3) % 256) for y in range(32) for x in range(32)])
la.save(d + '/la.png')
open(d + '/la.raw', 'wb').write(la.convert('RGBA').tobytes())
im.save(d + '/png.ico', sizes=[(32, 32)])
im.save(d + '/bmp.ico', sizes=[(32, 32)], bitmap_format='bmp')
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
row = b'\0' + b''.join(struct.pack('>H', v) for v in
                       [0x0000, 0x12FF, 0x3480, 0x567F, 0x7801, 0xABCD, 0xFFFF, 0x8000])
open(d + '/gray16_trns.png', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 8, 1, 16, 0, 0, 0, 0)) +
    chunk(b'tRNS', struct.pack('>H', 0xABCD)) + chunk(b'IDAT', zlib.compress(row)) + chunk(b'IEND', b''))
)";

uint8_t Over(uint8_t colour, uint8_t alpha, uint8_t background) {
  // Adding 127 before the division rounds to the nearest value. Colour 201 at alpha 128 over 0
  // gives 25728 / 255 = 100.9, which becomes 101 and would be 100 without it. The largest sum, 255
  // * 255 + 127, still yields 255.
  return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

TEST(PngGraphic, AlphaWithoutGammaChunkIsComposedOnTheStoredValues) {
  test_support::TempDir dir;
  ASSERT_TRUE(RunPython(kAlphaFixtures, {dir}));
  for (const char* name : {"rgba", "la"}) {
    // Both raw files hold four bytes per pixel, because the gray picture was converted to RGBA
    // before it was written.
    const std::vector<uint8_t> rgba = ReadFileBytes(dir / name + ".raw");
    for (TRGBQuad chosen : {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 255, 255), MakeRgbQuad(40, 140, 240)}) {
      TPngGraphic g;
      g.SetBackgroundColor(chosen);
      // A gray picture composes onto the gray of the background record, 0.
      const TRGBQuad background = std::string(name) == "la" ? MakeRgbQuad(0, 0, 0) : chosen;
      g.LoadFromFile(dir / name + ".png");
      EXPECT_EQ(g.Gamma(), 0.5);
      ASSERT_EQ(g.Width(), 32);
      // The worst difference is gathered over the picture and checked once, so a failure gives one
      // message instead of up to 1024.
      int worst = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const uint8_t* p = &rgba[static_cast<size_t>(4 * (y * 32 + x))];
          const TRGBQuad got = g.Pixels(x, y);
          const int expected[3] = {Over(p[0], p[3], background.rgbRed), Over(p[1], p[3], background.rgbGreen),
                                   Over(p[2], p[3], background.rgbBlue)};
          const int have[3] = {got.rgbRed, got.rgbGreen, got.rgbBlue};
          for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(have[c] - expected[c]));
        }
      EXPECT_LE(worst, 1) << name << " over " << int{chosen.rgbRed};
    }
  }
  // An icon shows the same pixels whether its image is a PNG or a bitmap.
  for (TRGBQuad background : {MakeRgbQuad(0, 0, 0), MakeRgbQuad(255, 255, 255)}) {
    TIconGraphic as_png, as_bmp;
    as_png.SetBackgroundColor(background);
    as_bmp.SetBackgroundColor(background);
    as_png.LoadFromFile(dir / "png.ico");
    as_bmp.LoadFromFile(dir / "bmp.ico");
    EXPECT_EQ(RgbOf(as_png), RgbOf(as_bmp));
  }
  // 16-bit samples keep their high byte; the tRNS value becomes the
  // background's gray.
  TPngGraphic g16;
  g16.LoadFromFile(dir / "gray16_trns.png");
  // Samples are cut, not rounded: 0x12FF gives 0x12 and 0x567F gives 0x56. 0xABCD equals the tRNS
  // value and turns into the background's gray, 0.
  const int expected[8] = {0x00, 0x12, 0x34, 0x56, 0x78, 0, 0xFF, 0x80};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(g16.Pixels(x, 0).rgbRed, expected[x]) << x;
}

}  // namespace
}  // namespace imaging
