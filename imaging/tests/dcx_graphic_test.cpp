/*
 * Builds multi-page DCX streams with AppendToStream, then counts and reads them back by page
 * number. The tests depend on the layout of the page table: a four-byte signature, then 1,024
 * four-byte offsets ended by a 0 entry, so the first page starts at 4 + 4 * 1,024 = 4100. Damaged
 * copies of a good stream show which tables are refused.
 */
#include "imaging/formats/dcx_graphic.h"

#include <gtest/gtest.h>

#include "imaging/formats/bcm_io.h"
#include "imaging/tests/bcm_test_util.h"
#include "imaging/tests/probe_harness.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

// Stands in for a page number to make DcxErrorOf count pages instead of reading one. It must
// differ from the invalid page numbers under test, such as 0 and -1.
constexpr int kCountPages = -1000;

// Gives the error text, or an empty string on success. Only EDcxError is caught, so an exception
// of another type fails the calling test.
std::string DcxErrorOf(const std::vector<uint8_t>& bytes, int page) {
  base::TMemoryStream stream(bytes);
  TDcxGraphic picture;
  try {
    if (page == kCountPages) {
      picture.GetImageCount(stream);
    } else {
      picture.ReadImage(stream, page);
    }
  } catch (const EDcxError& e) {
    return e.what();
  }
  return "";
}

class DcxGraphicTest : public ::testing::Test {
 protected:
  // Three pages of different sizes and formats.
  void SetUp() override {
    const TImageFormat formats[] = {ifColor256, ifTrueColor, ifBlackWhite};
    for (int i = 0; i < 3; ++i) {
      pages_[i] = std::make_unique<TDcxGraphic>();
      // Sizes are 5 x 3, 6 x 4 and 7 x 5, so a mixed-up page order shows in the dimensions too.
      testing::FillPattern(*pages_[i], 5 + i, 3 + i, formats[i], static_cast<uint32_t>(i));
      pages_[i]->AppendToStream(stream_);
    }
  }
  std::unique_ptr<TDcxGraphic> pages_[3];
  base::TMemoryStream stream_;
};

TEST_F(DcxGraphicTest, ThreePagesLoadAsThreeFrames) {
  // SetUp leaves the stream where the last append ended, and counting moves it as well, so each
  // reading starts with a rewind.
  stream_.SetPosition(0);
  TDcxGraphic counter;
  EXPECT_EQ(counter.GetImageCount(stream_), 3);
  stream_.SetPosition(0);
  TDcxGraphic all;
  all.SetLoadAllFrames(true);
  all.LoadFromStream(stream_);
  ASSERT_EQ(all.FrameCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // Frames count from 1 while pages_ counts from 0.
    EXPECT_STREQ(all.Frame(i + 1).ClassName(), "TDcxGraphic");
    EXPECT_EQ(testing::PictureToRgb(all.Frame(i + 1)), testing::PictureToRgb(*pages_[i])) << i;
  }
  EXPECT_EQ(testing::PictureToRgb(all), testing::PictureToRgb(*pages_[0]));
}

TEST_F(DcxGraphicTest, CraftedTablesAreNotValid) {
  const std::vector<uint8_t> good = stream_.Bytes();
  const auto with_entry = [&](int entry, uint32_t value) {
    std::vector<uint8_t> b = good;
    // Entry 0 is the offset of page 1, at byte 4. Entry -1 lands on byte 0 and so overwrites the
    // signature.
    StoreLe32(&b[static_cast<size_t>(4 + 4 * entry)], value);
    return b;
  };
  const uint32_t second = LoadLe32(&good[8]);
  std::vector<uint8_t> endless = good;
  // Fills the whole table, so no 0 entry is left to end it.
  for (int e = 0; e < 1024; ++e) StoreLe32(&endless[static_cast<size_t>(4 + 4 * e)], 4100);
  // A page runs from its own entry to the next one, or to the end of the stream for the last page.
  // That is why the same bad entry 2 is tried both as the start of page 3 and as the end of page
  // 2.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int page;
  } cases[] = {
      {"next entry before the page", with_entry(1, 4000), 1},
      {"next entry equal to the page", with_entry(1, 4100), 1},
      {"last page beyond the end", with_entry(2, static_cast<uint32_t>(good.size() + 10)), 3},
      {"next entry beyond the end", with_entry(2, static_cast<uint32_t>(good.size() + 10)), 2},
      {"page 4 of 3", good, 4},
      {"page 0", good, 0},
      {"page -1", good, -1},
      {"no 0 entry in 1,024", endless, kCountPages},
      {"no 0 entry after page 1,023", endless, 1023},
      {"page 1,024", endless, 1024},
      {"short table", std::vector<uint8_t>(good.begin(), good.begin() + 10), 3},
      {"signature", with_entry(-1, 1), 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DcxErrorOf(c.bytes, c.page), "The DCX file header is not valid") << c.what;
  // Writing the value already there must still load, which shows that the errors above come from
  // the changed values.
  EXPECT_EQ(DcxErrorOf(with_entry(1, second), 1), "");
  // Two bytes end inside the signature, which raises a read error. The ten-byte table above has a
  // full signature and reports an invalid header instead.
  base::TMemoryStream tiny(std::vector<uint8_t>{0xB1, 0x68});
  TDcxGraphic picture;
  EXPECT_THROW(picture.GetImageCount(tiny), base::EReadError);
}

TEST(DcxGraphic, AppendToAnEmptyStreamEqualsSave) {
  TDcxGraphic picture;
  testing::FillPattern(picture, 7, 7, ifColor16, 8);
  base::TMemoryStream saved, appended;
  picture.SaveToStream(saved);
  picture.AppendToStream(appended);
  EXPECT_EQ(saved.Bytes(), appended.Bytes());
  EXPECT_EQ(LoadLe32(&saved.Bytes()[4]), 4100u);
  // The second entry stays 0 and ends the table after one page.
  EXPECT_EQ(LoadLe32(&saved.Bytes()[8]), 0u);
}

TEST(DcxGraphic, TableHolds1023PagesThenIsFull) {
  TDcxGraphic picture;
  testing::FillPattern(picture, 1, 1, ifBlackWhite, 1);
  base::TMemoryStream stream;
  // With 1,024 entries and one kept as the closing 0, 1,023 pages fit.
  for (int i = 0; i < kDcxMaxPages; ++i) picture.AppendToStream(stream);
  const std::vector<uint8_t> before = stream.Bytes();
  try {
    picture.AppendToStream(stream);
    ADD_FAILURE() << "page 1,024 was appended";
  } catch (const EDcxError& e) {
    EXPECT_STREQ(e.what(), "The DCX file header is full");
  }
  // The refused append must not have written anything, or a full file would be damaged by the
  // attempt.
  EXPECT_EQ(stream.Bytes(), before);
  stream.SetPosition(0);
  EXPECT_EQ(picture.GetImageCount(stream), kDcxMaxPages);
  stream.SetPosition(0);
  TDcxGraphic last;
  last.ReadImage(stream, kDcxMaxPages);
  EXPECT_EQ(testing::PictureToRgb(last), testing::PictureToRgb(picture));
}

TEST(DcxGraphic, Probe) {
  TDcxGraphic picture;
  testing::FillPattern(picture, 2, 2, ifColor16, 8);
  base::TMemoryStream stream;
  picture.SaveToStream(stream);
  testing::ExpectProbeKeepsPosition(&TDcxGraphic::CanLoadFromStream, stream.Bytes(), 4);
  // Only the last byte differs from the DCX signature, so all four have to be compared.
  testing::ExpectProbeRefuses(&TDcxGraphic::CanLoadFromStream, {0xB1, 0x68, 0xDE, 0x3B});
}

TEST(DcxGraphic, PagesDecodeInImageMagick) {
  test_support::TempDir dir;
  base::TMemoryStream stream;
  TDcxGraphic pages[2];
  testing::FillPattern(pages[0], 9, 5, ifTrueColor, 3);
  testing::FillPattern(pages[1], 6, 4, ifColor256, 4);
  for (TDcxGraphic& page : pages) page.AppendToStream(stream);
  const std::string path = dir / "pages.dcx";
  testing::WriteFileBytes(path, stream.Bytes());
  for (int i = 0; i < 2; ++i) {
    testing::RgbImage got;
    // ImageMagick selects pages from 0, unlike ReadImage, which counts from 1.
    ASSERT_TRUE(testing::MagickDecode(path + "[" + std::to_string(i) + "]", got, "DCX"));
    EXPECT_EQ(got, testing::PictureToRgb(pages[i])) << "page " << i + 1;
  }
}

}  // namespace
}  // namespace imaging
