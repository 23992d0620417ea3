/*
 * Checks how pictures are saved as enhanced metafiles and how EMF and placeable WMF files are
 * read. Saving wraps the pixels in one stretch-DIB record. Reading takes the size from the header,
 * prepares a true colour picture filled with the background and hands it to the function given to
 * SetMetafilePlayer. That player is shared state, so a test that expects a load to succeed must
 * set it first, and the fixture clears it afterwards.
 */
#include "imaging/formats/metafile_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/bcm_io.h"
#include "imaging/formats/metafile_header.h"
#include "imaging/tests/bcm_test_util.h"
#include "imaging/tests/probe_harness.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

// A placeable WMF header, a standard header and an end record.
std::vector<uint8_t> PlaceableWmf(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
  // 22 bytes of placeable header, 18 of standard header and 6 for the end record. The checksum
  // word at byte 20 stays zero, so loading such a file relies on the reader not comparing it.
  std::vector<uint8_t> f(22 + 18 + 6, 0);
  StoreLe32(&f[0], kPlaceableKey);
  StoreLe16(&f[6], static_cast<uint16_t>(left));
  StoreLe16(&f[8], static_cast<uint16_t>(top));
  StoreLe16(&f[10], static_cast<uint16_t>(right));
  StoreLe16(&f[12], static_cast<uint16_t>(bottom));
  StoreLe16(&f[14], inch);
  StoreLe16(&f[22], 1);
  // Sizes in a WMF are counted in 16-bit words: 9 words are the 18-byte header, and the 3 stored
  // at byte 40 are the 6-byte end record. That record's function number is 0 and needs no write.
  StoreLe16(&f[24], 9);
  StoreLe16(&f[26], 0x300);
  StoreLe32(&f[40], 3);
  return f;
}

class MetaFileGraphicTest : public ::testing::Test {
 protected:
  // Runs even after a failed assertion, so a player whose lambda refers to a finished test's local
  // variables is not left installed.
  void TearDown() override { SetMetafilePlayer(nullptr); }
};

TEST_F(MetaFileGraphicTest, SavedEmfCarriesThePictureAndItsSize) {
  TMetaFileGraphic picture;
  testing::FillPattern(picture, 37, 21, ifColor256, 4);
  const std::vector<uint8_t> file = testing::SavedBytes(picture);
  base::TMemoryStream stream(file);
  EXPECT_TRUE(TMetaFileGraphic::CanLoadFromStream(stream));
  const TMetafileHeader header = ParseMetafileHeader(file);
  EXPECT_EQ(header.kind, TMetafileKind::Emf);
  EXPECT_EQ(header.width, 37);
  EXPECT_EQ(header.height, 21);
  // Offset 48 of the EMF header holds the length of the whole file in bytes.
  EXPECT_EQ(LoadLe32(&file[48]), file.size());
  EXPECT_EQ(LoadLe32(&file[header.records_offset]), 81u);  // one stretch-DIB record
  // An end record without a palette is 20 bytes long and begins with its type, hence the distance
  // from the end.
  EXPECT_EQ(LoadLe32(&file[file.size() - 20]), 14u);        // then the end record
}

TEST_F(MetaFileGraphicTest, WmfAndEmfNamesGetTheSameEnhancedMetafile) {
  test_support::TempDir dir;
  TMetaFileGraphic picture;
  testing::FillPattern(picture, 8, 8, ifTrueColor, 1);
  // The file name's extension does not choose the format: both names give enhanced metafile bytes.
  picture.SaveToFile(dir / "a.wmf");
  picture.SaveToFile(dir / "a.emf");
  EXPECT_EQ(testing::ReadFileBytes(dir / "a.wmf"), testing::ReadFileBytes(dir / "a.emf"));
}

TEST_F(MetaFileGraphicTest, ReadingMakesATrueColourPictureOfTheHeaderSizeOverTheBackground) {
  std::vector<int> sizes;
  // This player draws nothing and just notes the size it is given, so the pixel checked below can
  // come from nowhere but the background fill.
  SetMetafilePlayer([&](const std::vector<uint8_t>&, TDibGraphic& target) {
    sizes.push_back(target.Width());
    sizes.push_back(target.Height());
  });
  TMetaFileGraphic picture;
  picture.SetBackgroundColor(MakeRgbQuad(1, 2, 3));
  // The box is 1440 by 720 units at 1440 units per inch, one inch by half an inch. At 96 dots per
  // inch that makes 96x48 pixels.
  const std::vector<uint8_t> wmf = PlaceableWmf(0, 0, 1440, 720, 1440);
  base::TMemoryStream stream(wmf);
  picture.LoadFromStream(stream);
  EXPECT_EQ(picture.ImageFormat(), ifTrueColor);
  EXPECT_EQ(picture.Width(), ScreenXDpi());
  EXPECT_EQ(picture.Height(), ScreenYDpi() / 2);
  EXPECT_EQ(picture.Pixels(3, 3), MakeRgbQuad(1, 2, 3));
  // Two numbers are noted per call, so a count of 2 means the player ran exactly once.
  EXPECT_EQ(sizes.size(), 2u);
}

TEST_F(MetaFileGraphicTest, ProbeAndHeaderChecks) {
  TMetaFileGraphic picture;
  testing::FillPattern(picture, 4, 4, ifTrueColor, 1);
  // Four bytes hold the number each kind starts with: the header record's type in an EMF, the key
  // in a placeable WMF.
  testing::ExpectProbeKeepsPosition(&TMetaFileGraphic::CanLoadFromStream, testing::SavedBytes(picture), 4);
  testing::ExpectProbeKeepsPosition(&TMetaFileGraphic::CanLoadFromStream, PlaceableWmf(0, 0, 10, 10, 96), 4);
  std::vector<uint8_t> plain = PlaceableWmf(0, 0, 10, 10, 96);
  // Without its first 22 bytes the file is a standard WMF. It starts with 01 00 09 00, so its
  // first 32-bit number differs from an EMF's 1, and it has no placeable key.
  plain.erase(plain.begin(), plain.begin() + 22);
  testing::ExpectProbeRefuses(&TMetaFileGraphic::CanLoadFromStream, plain);
  const std::vector<std::vector<uint8_t>> broken = {
      PlaceableWmf(0, 0, 10, 10, 0),      // no units per inch
      PlaceableWmf(10, 0, 10, 10, 96),    // empty box
      plain,                              // no window extent to size it
      std::vector<uint8_t>(100, 0),
      {},
  };
  for (const auto& bytes : broken) {
    base::TMemoryStream stream(bytes);
    TMetaFileGraphic reader;
    // A player is installed so that the error must come from the header check and not from its
    // absence.
    SetMetafilePlayer([](const std::vector<uint8_t>&, TDibGraphic&) {});
    EXPECT_THROW(reader.LoadFromStream(stream), EDedaravuError);
  }
}

// emf2svg turns the stretch-DIB record into an image element of the
// picture's size holding the picture's pixels.
TEST_F(MetaFileGraphicTest, OurEmfRendersInEmf2svg) {
  if (!testing::ToolExists("/usr/bin/emf2svg-conv")) GTEST_SKIP() << "emf2svg is not installed";
  test_support::TempDir dir;
  for (TImageFormat format : {ifTrueColor, ifColor256, ifBlackWhite}) {
    TMetaFileGraphic picture;
    // At 23 pixels a row takes 69, 23 or 3 bytes in the three formats. None is a multiple of 4, so
    // wrong row padding would shift the picture.
    testing::FillPattern(picture, 23, 11, format, 5);
    const std::string emf = dir / "ours.emf", svg = dir / "ours.svg", ppm = dir / "image.ppm";
    testing::WriteFileBytes(emf, testing::SavedBytes(picture));
    ASSERT_EQ(testing::RunTool({"/usr/bin/emf2svg-conv", "-i", emf, "-o", svg}), 0);
    const std::string size_file = dir / "size.txt";
    // The script pulls the width, height and base64 data out of the SVG's image element, writes
    // the pixels as PPM and prints the rounded size, which goes to size_file.
    ASSERT_EQ(testing::RunTool({testing::kPython, "-c",
                                "import base64, io, re, sys\nfrom PIL import Image\n"
                                "svg = open(sys.argv[1]).read()\n"
                                "m = re.search(r'<image width=\"([0-9.]+)\" height=\"([0-9.]+)\"[^>]*base64,([^\"]+)', svg)\n"
                                "Image.open(io.BytesIO(base64.b64decode(m.group(3)))).convert('RGB').save(sys.argv[2], 'PPM')\n"
                                "print(round(float(m.group(1))), round(float(m.group(2))))\n",
                                svg, ppm},
                               size_file),
              0);
    const std::vector<uint8_t> size_text = testing::ReadFileBytes(size_file);
    EXPECT_EQ(std::string(size_text.begin(), size_text.end()), "23 11\n") << int{format};
    testing::RgbImage image;
    ASSERT_TRUE(testing::ParsePnm(testing::ReadFileBytes(ppm), image));
    EXPECT_EQ(image, testing::PictureToRgb(picture)) << int{format};
  }
}

TEST_F(MetaFileGraphicTest, WithoutAPlayerReadingRaises) {
  TMetaFileGraphic picture;
  testing::FillPattern(picture, 4, 4, ifTrueColor, 1);
  base::TMemoryStream stream(testing::SavedBytes(picture));
  TMetaFileGraphic reader;
  // The bytes are a valid EMF, so the missing player is the sole reason to fail, and the reader
  // must stay empty rather than keep a blank picture.
  EXPECT_THROW(reader.LoadFromStream(stream), EDedaravuError);
  EXPECT_TRUE(reader.IsEmpty());
}

}  // namespace
}  // namespace imaging
