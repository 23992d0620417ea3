/*
 * Tests TTiffGraphic in both directions: files it writes are read back and checked with outside
 * tools, and files from a Python script and tiffcp are loaded and compared with Pillow or with
 * computed samples. Further tests cover multi-page files, damaged input, limits and stream
 * failures. Tests on TiffFixtures share one generated folder, while the others make their own
 * pictures. Loading settings such as the page to load, all frames or enabled user tags must be set
 * before the load.
 */
#include "imaging/formats/tiff_graphic.h"

#include <gtest/gtest.h>

#include "imaging/graphic_registry.h"
#include "imaging/imaging_limits.h"
#include "imaging/tests/codec_test_support.h"
#include "imaging/tests/probe_harness.h"
#include "imaging/transforms/image_transform.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using namespace imaging::testing;

// Generates the sample files once for the whole suite, since the tests merely read them. The
// folder sits behind a static pointer so that it exists just between set-up and tear-down.
class TiffFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test_support::TempDir;
    ASSERT_EQ(RunTool({kPython, std::string(TARVEL_TEST_DIR) + "/make_tiff_fixtures.py", *dir_}),
              0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Path(const std::string& name) { return *dir_ / name + ".tif"; }
  // Loads with default settings into a fresh picture. Load errors pass through, so a call can be
  // wrapped in ErrorOf.
  static RgbImage Ours(const std::string& name) {
    TTiffGraphic g;
    g.LoadFromFile(Path(name));
    return RgbOf(g);
  }
  static test_support::TempDir* dir_;
};
test_support::TempDir* TiffFixtures::dir_ = nullptr;

// Turns an outcome into text: the message of a standard exception, or an empty string when the
// step finished. Comparing with "" therefore means that nothing was thrown.
std::string ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(TiffGraphic, ProbeKeepsThePositionForBothByteOrders) {
  ExpectProbeKeepsPosition(&TTiffGraphic::CanLoadFromStream, {'I', 'I', 42, 0, 8, 0, 0, 0}, 4);
  ExpectProbeKeepsPosition(&TTiffGraphic::CanLoadFromStream, {'M', 'M', 0, 42, 0, 0, 0, 8}, 4);
  // The byte order mark says little-endian, but 42 is stored high byte first, so the two disagree.
  ExpectProbeRefuses(&TTiffGraphic::CanLoadFromStream, {'I', 'I', 0, 42, 0, 0});
}

struct WriteCase {
  TImageFormat format;
  TTiffCompression compression;
};

// Gives 23 cases: six for black and white, three for each of the three formats in the first format
// loop, and four each for 8-bit gray and true colour. Value 6 appears just in that last group, and
// SetCompression raises for a pair that is not allowed.
std::vector<WriteCase> EveryAllowedCompression() {
  std::vector<WriteCase> cases;
  for (int c : {0, 1, 2, 3, 4, 5}) cases.push_back({ifBlackWhite, TTiffCompression(c)});
  for (TImageFormat f : {ifGray16, ifColor16, ifColor256})
    for (int c : {0, 1, 5}) cases.push_back({f, TTiffCompression(c)});
  for (TImageFormat f : {ifGray256, ifTrueColor})
    for (int c : {0, 1, 5, 6}) cases.push_back({f, TTiffCompression(c)});
  return cases;
}

// Our files read back exactly (JPEG closely) and read the same in netpbm's
// libtiff-based converter.
TEST(TiffGraphic, EveryFormatAndCompressionRoundTripsAndReadsInTifftopnm) {
  test_support::TempDir dir;
  for (const WriteCase& c : EveryAllowedCompression()) {
    const std::string label = std::to_string(c.format) + "/" + TiffCompressionName(c.compression);
    TTiffGraphic original;
    // A width of 43 leaves 3 pixels in the last byte of a 1-bit row and half a byte in a 4-bit
    // row, so row padding is tested too. The 200 is the resolution checked after loading.
    FillPattern(original, 43, 17, c.format, nullptr, 200);
    original.SetCompression(c.compression);
    const std::string path = dir / "out.tif";
    original.SaveToFile(path);
    TTiffGraphic copy;
    copy.LoadFromFile(path);
    EXPECT_EQ(copy.ImageFormat(), c.format) << label;
    EXPECT_EQ(copy.Compression(), c.compression) << label;
    EXPECT_EQ(copy.XDpi(), 200) << label;
    RgbImage netpbm;
    ASSERT_TRUE(NetpbmDecode("tifftopnm", path, netpbm)) << label;
    // JPEG loses detail, so closeness is measured as a signal-to-noise ratio instead of equality.
    if (c.compression == tcJPEG) {
      EXPECT_GT(Psnr(RgbOf(copy), RgbOf(original)), 30) << label;
      EXPECT_GT(Psnr(netpbm, RgbOf(original)), 30) << label;
    } else {
      EXPECT_EQ(RgbOf(copy), RgbOf(original)) << label;
      // netpbm scales 16-bit colour maps by 255/65535.
      EXPECT_LE(MaxChannelDifference(netpbm, RgbOf(original)), 1) << label;
    }
  }
}

TEST(TiffGraphic, TextTagsSurviveAndShowInTiffdump) {
  test_support::TempDir dir;
  TTiffGraphic g;
  FillPattern(g, 8, 8, ifGray256);
  g.SetAnnotationText("note one\nline two");
  // A user tag is written just when enabled. Index 5 becomes tag 40005, counted from 40000, which
  // carries the annotation text.
  g.UserTag(5).WriteEnabled = true;
  g.UserTag(5).Value = "sixth private";
  g.Artist = "A. Artist";
  g.DocumentName = "doc";
  g.ImageDescription = "description";
  g.Make = "make";
  g.Model = "model";
  g.PageName = "page";
  g.HostComputer = "host";
  g.DateTime = "2003:07:14 09:05:31";
  g.SaveToFile(dir / "tags.tif");
  const std::string dump = ToolOutput({"/usr/bin/tiffdump", dir / "tags.tif"});
  for (const char* text : {"40000", "note one", "40005", "sixth private", "Dedaravu Image Library",
                           "2003:07:14 09:05:31", "A. Artist", "host"})
    EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;

  TTiffGraphic copy;
  // Reading has its own switch, separate from writing, and it must be on before the load. The
  // picture not_asked below leaves it off and gets an empty value from the same file.
  copy.UserTag(5).ReadEnabled = true;
  copy.LoadFromFile(dir / "tags.tif");
  EXPECT_EQ(copy.AnnotationText(), "note one\nline two");
  EXPECT_EQ(copy.UserTag(5).Value, "sixth private");
  EXPECT_EQ(copy.Artist, "A. Artist");
  EXPECT_EQ(copy.Software, "Dedaravu Image Library");
  EXPECT_EQ(copy.DateTime, "2003:07:14 09:05:31");
  EXPECT_EQ(copy.HostComputer, "host");
  TTiffGraphic not_asked;
  not_asked.LoadFromFile(dir / "tags.tif");
  EXPECT_EQ(not_asked.UserTag(5).Value, "");

  TTiffGraphic empty;
  FillPattern(empty, 2, 2, ifGray256);
  empty.SaveToFile(dir / "empty.tif");
  EXPECT_NE(ToolOutput({"/usr/bin/tiffdump", dir / "empty.tif"}).find("40000"),
            std::string::npos)
      << "the annotation tag is written even when empty";
}

// Files of libtiff's own copier, read as Pillow reads them.
TEST_F(TiffFixtures, TiffcpVariantsReadLikePillow) {
  // These variants store samples without loss, so the two decoders must agree on every byte.
  for (const char* name :
       {"rgb", "rgb_packbits", "rgb_tiles", "rgb_planar", "rgb_strips3", "gray", "gray_packbits",
        "gray_tiles", "pal", "pal_packbits", "pal_tiles", "bilevel", "bilevel_white_g3", "bilevel_white_g32d",
        "bilevel_white_g4", "bilevel_tiles", "gray_minwhite"})
    EXPECT_EQ(Ours(name), PillowRgb(Path(name))) << name;
  TTiffGraphic pal1;
  pal1.LoadFromFile(Path("pal1"));
  // The picture has no 1-bit format with a free palette here, so the indices move to 4 bits while
  // the palette keeps its two entries.
  EXPECT_EQ(pal1.ImageFormat(), ifColor16) << "1-bit indices unpacked into nibbles";
  EXPECT_EQ(pal1.LogPalette()->palNumEntries, 2);
  EXPECT_EQ(RgbOf(pal1), PillowRgb(Path("pal1")));
  // Two JPEG decoders may round differently, so a high ratio stands in for equality.
  for (const char* name : {"rgb_jpeg", "gray_jpeg", "gray_minwhite_jpeg"})
    EXPECT_GT(Psnr(Ours(name), PillowRgb(Path(name))), 40) << name;
}

TEST_F(TiffFixtures, CompressionsReadAsTheirStoredValue) {
  const std::pair<const char*, TTiffCompression> cases[] = {
      {"rgb", tcNone},        {"rgb_packbits", tcPackbits}, {"bilevel_white_g3", tcGroup3_1D},
      {"bilevel_white_g32d", tcGroup3_2D}, {"bilevel_white_g4", tcGroup4}, {"rgb_jpeg", tcJPEG}};
  for (const auto& [name, compression] : cases) {
    TTiffGraphic g;
    g.LoadFromFile(Path(name));
    EXPECT_EQ(g.Compression(), compression) << name;
  }
  // LZW has a message of its own, while the zip file is reported by its raw compression number.
  EXPECT_EQ(ErrorOf([] { Ours("rgb_lzw"); }), "LZW compression not supported");
  EXPECT_THROW(RaiseLzwNotSupported(), EDedaravuError);
  EXPECT_EQ(ErrorOf([] { Ours("rgb_zip"); }), "ETiffError Unsupported compression tag, 8");
}

TEST_F(TiffFixtures, SixteenBitSamplesTakeTheirHighByte) {
  TTiffGraphic g;
  g.LoadFromFile(Path("gray16"));
  EXPECT_EQ(g.ImageFormat(), ifGray256);
  // The generator's sample k is little-endian bytes 2k, 2k + 1 of i * 37.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 19; ++x)
      ASSERT_EQ(g.PaletteIndex(x, y), (2 * (y * 19 + x) + 1) * 37 % 256) << x << "," << y;
  // Two samples a pixel: pixel x is sample 2x, not sample x.
  TTiffGraphic alpha;
  alpha.LoadFromFile(Path("gray16_alpha"));
  // Pixel 1 holds 8000, whose high byte is 31; pixel 4 holds 32000, giving 125.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(alpha.PaletteIndex(x, 0), (x * 8000) % 65536 >> 8) << x;
  // A 16-bit palette cannot be indexed by a byte: true colour from its map.
  TTiffGraphic pal16;
  pal16.LoadFromFile(Path("pal16"));
  EXPECT_EQ(pal16.ImageFormat(), ifTrueColor);
  // The red, green and blue tables follow one another with 65536 entries each, so index 65535
  // reads entries 65535, 131071 and 196607. Three times each of these, modulo 65536, is 65533, and
  // the high byte is 255 in all three channels.
  EXPECT_EQ(pal16.Pixels(0, 1), MakeRgbQuad(65535 * 3 % 65536 >> 8, (65536 + 65535) * 3 % 65536 >> 8,
                                            (131072 + 65535) * 3 % 65536 >> 8));
}

// Sample layouts that the bits per sample alone would misjudge, odd rows
// per strip and short strips: each loads with the right size or raises,
// and never writes past a row (the sanitizer build watches).
TEST_F(TiffFixtures, OddSampleLayoutsAndStripSizesStayInsideTheRows) {
  for (const char* name : {"spp3_gray", "spp8_bits1", "spp2_bits4", "spp3_palette", "rows0",
                           "rows_huge", "short_strip", "pal4_nomap"}) {
    TTiffGraphic g;
    const std::string error = ErrorOf([&] { g.LoadFromFile(Path(name)); });
    // Both outcomes are accepted, because libtiff may refuse such a file before the loader sees
    // it. What is fixed is the size after a load and the error type after a failure.
    if (error.empty()) {
      EXPECT_EQ(g.Width(), 21) << name;
      EXPECT_EQ(g.Height(), 9) << name;
    } else {
      EXPECT_EQ(error.rfind("ETiffError", 0), 0u) << name << ": " << error;
    }
  }
  TTiffGraphic huge;
  huge.LoadFromFile(Path("rows_huge"));
  EXPECT_EQ(huge.RowsPerStrip(), 9) << "clamped to the image length";
  // The last pixel of the last row: 240 + 56 = 296, which wraps to 40. Reaching it shows that the
  // clamped strip was read to its end.
  EXPECT_EQ(huge.PaletteIndex(20, 8), (20 * 12 + 8 * 7) % 256);
  TTiffGraphic rows0;
  // A strip height of zero may be refused, but if it loads, the pixels must match those of the
  // oversized strip.
  if (ErrorOf([&] { rows0.LoadFromFile(Path("rows0")); }).empty()) {
    EXPECT_EQ(RgbOf(rows0), RgbOf(huge));
  }
}

TEST_F(TiffFixtures, BitsPerSampleMustBeGivenOutsideFaxPages) {
  // TIFF defines a default of one bit for a missing tag, but the loader raises here instead of
  // assuming it.
  EXPECT_EQ(ErrorOf([] { Ours("bilevel_nobits"); }), "ETiffError Bits per sample not specified");
}

TEST_F(TiffFixtures, MinIsWhiteIsInvertedOnceWhateverThePath) {
  RgbImage strips = Ours("gray_minwhite");
  EXPECT_EQ(strips.rgb[0], 255) << "sample 0 of min-is-white is white";
  EXPECT_EQ(strips, PillowRgb(Path("gray_minwhite")));
  // Inverting twice, or not at all, would turn the picture into a negative and push the ratio far
  // below 30.
  EXPECT_GT(Psnr(Ours("gray_minwhite_jpeg"), strips), 30) << "JPEG path is not a negative";

  // A Group 4 page is written min-is-white; tiled, it goes through RGBA.
  test_support::TempDir dir;
  TTiffGraphic g;
  FillPattern(g, 40, 20, ifBlackWhite);
  g.SaveToFile(dir / "g4.tif");
  // Tiles of 16 x 16 over 40 x 20 pixels make three columns and two rows, with partly filled tiles
  // at the right and bottom.
  ASSERT_EQ(RunTool({"/usr/bin/tiffcp", "-t", "-w", "16", "-l", "16", dir / "g4.tif",
                     dir / "g4_tiles.tif"}),
            0);
  TTiffGraphic tiled;
  tiled.LoadFromFile(dir / "g4_tiles.tif");
  EXPECT_EQ(RgbOf(tiled), RgbOf(g));
}

TEST(TiffGraphic, FaxPageSayingMinIsBlackShowsLikeMinIsWhite) {
  TTiffGraphic g;
  FillPattern(g, 40, 20, ifBlackWhite);
  std::vector<uint8_t> bytes = SaveBytes(g);
  // The Photometric entry (tag 262, SHORT, count 1) holds 0; make it 1.
  bool patched = false;
  // A directory entry takes 12 bytes: tag, type, count, then the value at offset 8. Tag 262 is
  // 0x0106, stored as 06 01 in little-endian order. The search stops at the first match, and the
  // assertion below catches a file where none was found.
  for (size_t i = 0; i + 12 <= bytes.size(); ++i)
    if (bytes[i] == 0x06 && bytes[i + 1] == 0x01 && bytes[i + 2] == 3 && bytes[i + 4] == 1 &&
        bytes[i + 8] == 0) {
      bytes[i + 8] = 1;
      patched = true;
      break;
    }
  ASSERT_TRUE(patched);
  TTiffGraphic copy;
  LoadBytes(copy, bytes);
  // Fax codes describe white and black runs themselves, so the changed tag must not turn the page
  // into a negative.
  EXPECT_EQ(RgbOf(copy), RgbOf(g));
}

TEST(TiffGraphic, TwoColourPaletteIsWrittenWithTheBrighterEntryAsWhite) {
  // Index 0 is white here, the reverse of black first, so copying the bits without regard to the
  // palette would produce a negative. Plain and fax compressions are both tried, as the meaning of
  // a bit is settled differently in them.
  TLogPalette white_first;
  white_first.palVersion = kPaletteVersion;
  white_first.palNumEntries = 2;
  white_first.palPalEntry[0] = {255, 255, 255, 0};
  white_first.palPalEntry[1] = {0, 0, 0, 0};
  test_support::TempDir dir;
  for (TTiffCompression c : {tcNone, tcPackbits, tcGroup4, tcGroup3_2D}) {
    TTiffGraphic g;
    FillPattern(g, 30, 6, ifBlackWhite, &white_first);
    g.SetCompression(c);
    g.SaveToFile(dir / "bw.tif");
    EXPECT_EQ(PillowRgb(dir / "bw.tif"), RgbOf(g)) << TiffCompressionName(c);
    TTiffGraphic copy;
    copy.LoadFromFile(dir / "bw.tif");
    EXPECT_EQ(RgbOf(copy), RgbOf(g)) << TiffCompressionName(c);
  }
}

TEST_F(TiffFixtures, ColourMapsAndResolutionUnits) {
  TTiffGraphic white;
  white.LoadFromFile(Path("map_white"));
  EXPECT_EQ(white.Pixels(0, 0), MakeRgbQuad(255, 255, 255));
  EXPECT_EQ(white.Pixels(1, 0), MakeRgbQuad(255, 255, 255));
  TTiffGraphic cm;
  cm.LoadFromFile(Path("res_cm"));
  // TIFF can give resolution per centimetre; 300 dots per inch is about 118.1 per centimetre, so
  // the factor 2.54 has to be applied.
  EXPECT_EQ(cm.XDpi(), 300);
  TTiffGraphic none;
  none.LoadFromFile(Path("gray"));
  EXPECT_EQ(none.ImageFormat(), ifGray256);

  // A 256-colour picture with 16 entries writes a full map, the rest black.
  TLogPalette sixteen = *DefaultPalette(ifColor16);
  TTiffGraphic g;
  FillPattern(g, 16, 2, ifColor256, &sixteen);
  TTiffGraphic copy;
  LoadBytes(copy, SaveBytes(g));
  ASSERT_EQ(copy.LogPalette()->palNumEntries, 256);
  EXPECT_EQ(copy.LogPalette()->palPalEntry[15], sixteen.palPalEntry[15]);
  EXPECT_EQ(copy.LogPalette()->palPalEntry[200], (TPaletteEntry{0, 0, 0, 0}));
}

TEST_F(TiffFixtures, MissingPagesAndMapsRaise) {
  TTiffGraphic g;
  // Pages count from 1, so this asks for a second page in a file that has one.
  g.SetImageToLoad(2);
  EXPECT_EQ(ErrorOf([&] { g.LoadFromFile(Path("gray")); }), "ETiffError TIFFSetDirectory");
  const std::string no_map = ErrorOf([] { Ours("pal4_nomap"); });
  // The missing colour map may be noticed when libtiff opens the file or later when tag 320 is
  // fetched, so either message will do.
  EXPECT_TRUE(no_map == "ETiffError TIFFOpen" || no_map == "ETiffError TIFFGetField: Tag = 320")
      << no_map;
  // A valid signature whose directory offset, 0x7FFFFFFF, points far beyond the 8 bytes of the
  // stream.
  base::TMemoryStream garbage(std::vector<uint8_t>{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(ErrorOf([&] { TTiffGraphic().LoadFromStream(garbage); }), "ETiffError TIFFOpen");
}

// libtiff's RGBA reader failing on damaged tiles is an error, not a blank
// picture.
TEST(TiffGraphic, FailedRgbaReadRaises) {
  TTiffGraphic g;
  FillPattern(g, 64, 64, ifTrueColor);
  // Compressed data makes the damage detectable; in uncompressed tiles the overwritten bytes would
  // just be other colours.
  g.SetCompression(tcZLib);
  test_support::TempDir dir;
  g.SaveToFile(dir / "zip.tif");
  ASSERT_EQ(RunTool({"/usr/bin/tiffcp", "-t", "-w", "16", "-l", "16", dir / "zip.tif",
                     dir / "tiles.tif"}),
            0);
  std::vector<uint8_t> bytes = ReadFileBytes(dir / "tiles.tif");
  // Overwrite the compressed tiles (they follow the 8-byte header).
  for (size_t i = 16; i < bytes.size() / 2; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  TTiffGraphic damaged;
  EXPECT_EQ(ErrorOf([&] { LoadBytes(damaged, bytes); }), "ETiffError TIFFReadRGBAImage");
}

TEST_F(TiffFixtures, PagesCountAndLoadThroughOneHandle) {
  TTiffGraphic counter;
  base::TFileStream three(Path("three_pages"), base::fmOpenRead);
  EXPECT_EQ(counter.GetImageCount(three), 3);
  base::TFileStream broken(Path("broken_second"), base::fmOpenRead);
  // Counting stops at a damaged page and keeps the good ones before it, without raising.
  EXPECT_EQ(counter.GetImageCount(broken), 1);

  TTiffGraphic all;
  all.SetLoadAllFrames(true);
  all.LoadFromFile(Path("three_pages"));
  ASSERT_EQ(all.FrameCount(), 3);
  // Frame counts from 1 while n counts from 0. Page n stores n * 10 + x in its first row, so the
  // third frame shows 21 at x = 1.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(all.Frame(n + 1).PaletteIndex(1, 0), n * 10 + 1);
  EXPECT_EQ(all.PaletteIndex(1, 0), 1) << "the picture shows frame 1";
  TTiffGraphic second;
  second.SetImageToLoad(2);
  second.LoadFromFile(Path("three_pages"));
  EXPECT_EQ(second.PaletteIndex(0, 0), 10);
}

TEST_F(TiffFixtures, PagesStopBeforeTheyPassTheSizeCap) {
  // The limits are shared by the whole process, so they are restored before the first expectation.
  // ErrorOf catches a failed load, so the restore is still reached.
  const ImagingLimits saved = GetImagingLimits();
  SetImagingLimits(ImagingLimits{20});  // each 3 x 2 gray page takes 8 bytes
  TTiffGraphic all;
  all.SetLoadAllFrames(true);
  const std::string error = ErrorOf([&] { all.LoadFromFile(Path("three_pages")); });
  SetImagingLimits(saved);
  EXPECT_EQ(error, "");
  // Two pages take 16 bytes and a third would make 24, above the cap of 20. Loading then ends
  // quietly with the pages that fit.
  EXPECT_EQ(all.FrameCount(), 2);
}

TEST_F(TiffFixtures, ManyPagesStopAtTheFrameCap) {
  TTiffGraphic all;
  all.SetLoadAllFrames(true);
  all.LoadFromFile(Path("many_pages"));
  EXPECT_EQ(all.FrameCount(), kMaxTiffFrames);
  // The last kept frame is page kMaxTiffFrames - 1 counted from 0, and its number is stored in one
  // byte, hence the modulo.
  EXPECT_EQ(all.Frame(kMaxTiffFrames).PaletteIndex(0, 0), (kMaxTiffFrames - 1) % 256);
}

TEST(TiffGraphic, AppendedPagesReadBackInOrder) {
  base::TMemoryStream file;
  const TImageFormat formats[] = {ifBlackWhite, ifColor256, ifTrueColor};
  std::vector<RgbImage> written;
  for (TImageFormat f : formats) {
    TTiffGraphic page;
    // Adding the format value gives the pages different widths, so two swapped pages could not
    // compare equal.
    FillPattern(page, 12 + f, 7, f);
    page.AppendToStream(file);
    written.push_back(RgbOf(page));
  }
  file.SetPosition(0);
  TTiffGraphic all;
  EXPECT_EQ(all.GetImageCount(file), 3);
  // Counting moves the stream, so it has to be rewound again before the load.
  file.SetPosition(0);
  all.SetLoadAllFrames(true);
  all.LoadFromStream(file);
  ASSERT_EQ(all.FrameCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RgbOf(all.Frame(i + 1)), written[size_t(i)]) << i;
}

// An append that fails part-way (here a progress handler that cancels)
// leaves the file with the pages it had, readable and unchanged.
TEST(TiffGraphic, FailedAppendKeepsTheStoredPages) {
  base::TMemoryStream file;
  std::vector<RgbImage> stored;
  for (TImageFormat f : {ifGray256, ifColor16}) {
    TTiffGraphic page;
    FillPattern(page, 30, 20, f);
    page.AppendToStream(file);
    stored.push_back(RgbOf(page));
  }
  TTiffGraphic extra;
  FillPattern(extra, 64, 64, ifTrueColor);
  extra.OnProgress = [](const void*, uint8_t percent) {
    // Throwing in the middle of the work means that part of the new page may already be in the
    // stream. If 50 percent were not reported, nothing would be thrown and the check below would
    // fail.
    if (percent == 50) throw base::Exception("cancelled");
  };
  EXPECT_EQ(ErrorOf([&] { extra.AppendToStream(file); }), "cancelled");
  file.SetPosition(0);
  TTiffGraphic all;
  EXPECT_EQ(all.GetImageCount(file), 2);
  file.SetPosition(0);
  all.SetLoadAllFrames(true);
  all.LoadFromStream(file);
  ASSERT_EQ(all.FrameCount(), 2);
  EXPECT_EQ(RgbOf(all.Frame(1)), stored[0]);
  EXPECT_EQ(RgbOf(all.Frame(2)), stored[1]);
}

TEST(TiffGraphic, PictureInsideALargerStreamReadsAndWrites) {
  TTiffGraphic g;
  FillPattern(g, 9, 9, ifColor16);
  base::TMemoryStream stream;
  stream.WriteBuffer("lead", 4);
  g.SaveToStream(stream);
  // TIFF offsets count from the start of the TIFF data, which here is byte 4, so both writer and
  // reader must add the starting position of the stream.
  stream.SetPosition(4);
  TTiffGraphic copy;
  copy.LoadFromStream(stream);
  EXPECT_EQ(RgbOf(copy), RgbOf(g));
}

TEST(TiffGraphic, RegistersTifAndTiffAndIsFoundByItsBytes) {
  RegisterTiffGraphic();
  // The upper-case extension shows that the lookup ignores case.
  EXPECT_EQ(FindDibGraphicClass("/home/u/scan.TIFF"), DibGraphicClassOf<TTiffGraphic>());
  EXPECT_EQ(FindDibGraphicClass("x.tif"), DibGraphicClassOf<TTiffGraphic>());
  TTiffGraphic g;
  FillPattern(g, 3, 3, ifGray16);
  base::TMemoryStream stream(SaveBytes(g));
  EXPECT_EQ(FindDibGraphicClassByStream(stream), DibGraphicClassOf<TTiffGraphic>());
  // The registry is global, so it is emptied again for the tests that follow.
  ClearDibGraphicRegistry();
}

TEST(TiffGraphic, CompressionSetterChecksTheImageFormat) {
  TTiffGraphic g;
  FillPattern(g, 4, 4, ifColor16);
  EXPECT_EQ(g.Compression(), tcPackbits);
  EXPECT_EQ(ErrorOf([&] { g.SetCompression(tcJPEG); }),
            "JPEG compression not supported with " + ImageFormatName(ifColor16) + " images");
  // 7 lies just past the last known compression: setting it raises, while asking for its name
  // below gives an empty string.
  EXPECT_THROW(g.SetCompression(7), EDedaravuError);
  TTiffGraphic bw;
  FillPattern(bw, 4, 4, ifBlackWhite);
  EXPECT_EQ(bw.Compression(), tcGroup4);
  EXPECT_EQ(TiffCompressionName(2), "CCITT Group 3, 1D");
  EXPECT_EQ(TiffCompressionName(7), "");
}

// However the picture is remade (through the base class, a format
// transform, an Assign), it starts with its new format's default
// compression, and that is what the file gets.
TEST(TiffGraphic, RemadePicturesTakeTheDefaultCompressionOfTheirFormat) {
  TTiffGraphic g;
  FillPattern(g, 8, 8, ifTrueColor);
  g.SetCompression(tcJPEG);
  // The call goes through the base class on purpose, since that is how general code remakes a
  // picture. The old JPEG setting would not be valid for black and white.
  static_cast<TDibGraphic&>(g).NewImage(8, 8, ifBlackWhite, nullptr, 0, 0);
  EXPECT_EQ(g.Compression(), tcGroup4);
  TTiffGraphic reread;
  LoadBytes(reread, SaveBytes(g));
  EXPECT_EQ(reread.Compression(), tcGroup4);

  g.SetCompression(tcZLib);
  TImageFormatTransform to_color;
  to_color.DestFormat = ifColor16;
  to_color.Apply(g);
  EXPECT_EQ(g.Compression(), tcPackbits);

  TTiffGraphic copy;
  copy.SetCompression(tcZLib);
  TDibGraphic source;
  source.NewImage(4, 4, ifBlackWhite, nullptr, 0, 0);
  // The source is a plain TDibGraphic with no TIFF setting to hand over, so the copy drops its own
  // tcZLib for the default.
  copy.Assign(&source);
  EXPECT_EQ(copy.Compression(), tcGroup4);
}

TEST(TiffGraphic, StreamFailuresReachTheCaller) {
  // The four cases use different compressors, which hand their output to the stream in different
  // ways, so a failed write has to be reported from each.
  for (const WriteCase& c : {WriteCase{ifBlackWhite, tcGroup4}, WriteCase{ifTrueColor, tcNone},
                             WriteCase{ifTrueColor, tcZLib}, WriteCase{ifGray256, tcJPEG}}) {
    TTiffGraphic g;
    FillPattern(g, 40, 30, c.format);
    g.SetCompression(c.compression);
    ExpectEveryCutWriteRaises(g);
  }
  TTiffGraphic g;
  FillPattern(g, 40, 30, ifTrueColor);
  ExpectReadFailureArrives<TTiffGraphic>(SaveBytes(g), 200);
}

}  // namespace
}  // namespace imaging
