/*
 * Saves patterned pictures as PCX, edits or embeds the bytes and loads them again, comparing
 * pixels, resolution, stream position and error texts. The edits depend on the fixed 128-byte
 * header and, for 256 colours, on the palette trailer at the end of the file. Saving and loading
 * both work from the stream's current position and both report through OnProgress.
 */
#include "imaging/formats/pcx_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/bcm_graphic.h"
#include "imaging/formats/bcm_io.h"
#include "imaging/tests/bcm_test_util.h"
#include "imaging/tests/probe_harness.h"

namespace imaging {
namespace {

TEST(PcxGraphic, EveryFormatRoundTripsWithItsResolution) {
  // Gray pictures come back in the colour format of the same depth, so the comparison is made on
  // RGB values and not on the format.
  const struct {
    TImageFormat written, read;
  } cases[] = {{ifBlackWhite, ifBlackWhite}, {ifGray16, ifColor16},   {ifColor16, ifColor16},
               {ifGray256, ifColor256},      {ifColor256, ifColor256}, {ifTrueColor, ifTrueColor}};
  for (const auto& c : cases) {
    TPcxGraphic picture;
    // 19 pixels don't fill whole bytes at one bit each, and the odd width also makes padded rows
    // at 8 bits, since PCX rows have an even length.
    testing::FillPattern(picture, 19, 7, c.written, 5);
    picture.SetXDpi(300);
    picture.SetYDpi(72);
    const std::vector<uint8_t> file = testing::SavedBytes(picture);
    // Header bytes 12 and 14 hold the horizontal and vertical resolution as 16-bit numbers.
    EXPECT_EQ(LoadLe16(&file[12]), 300);
    EXPECT_EQ(LoadLe16(&file[14]), 72);
    TPcxGraphic back;
    base::TMemoryStream stream(file);
    back.LoadFromStream(stream);
    EXPECT_EQ(back.ImageFormat(), c.read) << int{c.written};
    EXPECT_EQ(testing::PictureToRgb(back), testing::PictureToRgb(picture)) << int{c.written};
    EXPECT_EQ(back.XDpi(), 300);
    EXPECT_EQ(back.YDpi(), 72);
  }
}

TEST(PcxGraphic, SaveLeavesTheStreamAtTheEndOfThePcx) {
  TPcxGraphic picture;
  testing::FillPattern(picture, 8, 8, ifColor256, 1);
  base::TMemoryStream stream;
  stream.WriteBuffer("lead", 4);
  picture.SaveToStream(stream);
  // A caller may go on writing after the picture, so the position must be at the end and not
  // somewhere inside the PCX.
  EXPECT_EQ(stream.Position(), stream.Size());
  stream.WriteBuffer("tail", 4);  // writing on does not overwrite the PCX
  stream.SetPosition(4);
  TPcxGraphic back;
  // Dropping 4 bytes on each side leaves the PCX by itself. Had the tail overwritten part of it,
  // the comparison below would fail.
  std::vector<uint8_t> pcx(stream.Bytes().begin() + 4, stream.Bytes().end() - 4);
  base::TMemoryStream exact(pcx);
  back.LoadFromStream(exact);
  EXPECT_EQ(testing::PictureToRgb(back), testing::PictureToRgb(picture));
}

TEST(PcxGraphic, ReadsAPcxEmbeddedAfterOtherData) {
  TPcxGraphic picture;
  testing::FillPattern(picture, 10, 4, ifTrueColor, 2);
  std::vector<uint8_t> bytes(1000, 0xAB);
  const std::vector<uint8_t> file = testing::SavedBytes(picture);
  bytes.insert(bytes.end(), file.begin(), file.end());
  base::TMemoryStream stream(bytes);
  // The reader must count its offsets from here; measured from the start of the stream they would
  // land in the 0xAB filler.
  stream.SetPosition(1000);
  TPcxGraphic back;
  back.LoadFromStream(stream);
  EXPECT_EQ(testing::PictureToRgb(back), testing::PictureToRgb(picture));
}

TEST(PcxGraphic, ZeroResolutionFieldsLoadAsZero) {
  TPcxGraphic picture;
  testing::FillPattern(picture, 3, 3, ifColor16, 3);
  std::vector<uint8_t> file = testing::SavedBytes(picture);
  // One 32-bit zero clears both 16-bit resolution fields.
  StoreLe32(&file[12], 0);
  base::TMemoryStream stream(file);
  TPcxGraphic back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.XDpi(), 0);
  EXPECT_EQ(back.YDpi(), 0);
}

TEST(PcxGraphic, ProbeAndFailures) {
  TPcxGraphic picture;
  testing::FillPattern(picture, 3, 3, ifColor256, 3);
  std::vector<uint8_t> file = testing::SavedBytes(picture);
  testing::ExpectProbeKeepsPosition(&TPcxGraphic::CanLoadFromStream, file, 128);
  // Byte 0 is the PCX signature (10), 1 the version, 2 the encoding (1 for run-length) and 3 the
  // bits per pixel. Each value is tried on its own copy.
  for (const auto& [at, value] : std::vector<std::pair<int, uint8_t>>{{0, 11}, {1, 1}, {1, 6}, {2, 0}, {3, 3}}) {
    std::vector<uint8_t> other = file;
    other[static_cast<size_t>(at)] = value;
    testing::ExpectProbeRefuses(&TPcxGraphic::CanLoadFromStream, other);
  }
  const struct {
    int at;
    uint8_t value;
    const char* text;
  } failures[] = {{1, 4, "bcm_read_header failed."},                 // version 4
                  {static_cast<int>(file.size()) - 769, 0, "bcm_read_header failed."}};  // trailer
  for (const auto& f : failures) {
    std::vector<uint8_t> bad = file;
    bad[static_cast<size_t>(f.at)] = f.value;
    base::TMemoryStream stream(bad);
    TPcxGraphic back;
    try {
      back.LoadFromStream(stream);
      ADD_FAILURE() << "no error at " << f.at;
    } catch (const EBcmError& e) {
      EXPECT_STREQ(e.what(), f.text);
    }
  }
}

TEST(PcxGraphic, ProgressStartsAt0AndEndsAt100) {
  TPcxGraphic picture;
  testing::FillPattern(picture, 40, 30, ifTrueColor, 3);
  std::vector<int> heard;
  picture.OnProgress = [&](const void*, uint8_t p) { heard.push_back(p); };
  const std::vector<uint8_t> file = testing::SavedBytes(picture);
  EXPECT_EQ(heard.front(), 0);
  EXPECT_EQ(heard.back(), 100);
  // The same object saves and loads, so the save's reports are dropped to judge the load's alone.
  heard.clear();
  base::TMemoryStream stream(file);
  picture.LoadFromStream(stream);
  EXPECT_EQ(heard.front(), 0);
  EXPECT_EQ(heard.back(), 100);
  // Rules out a load that reports little more than its start and end.
  EXPECT_GT(heard.size(), 10u);
}

}  // namespace
}  // namespace imaging
