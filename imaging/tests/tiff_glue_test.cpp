/*
 * Exercises the thin layer between libtiff and the stream classes: a TTiffHandle opens a TIFF over
 * a stream, field helpers set and read tags, and failures arrive as ETiffError naming the call.
 */
#include "imaging/formats/tiff_glue.h"

#include <gtest/gtest.h>

namespace imaging {
namespace {

TEST(TiffGlue, SettersRaiseWithTheTagAndGettersReportAbsence) {
  base::TMemoryStream stream;
  TTiffHandle handle(stream, TTiffOpenMode::Write, 0);
  try {
    // Zero samples per pixel is a value libtiff rejects; 277 is the number of that tag.
    TIFFSetIntField(handle.Get(), tiff_tag::SamplesPerPixel, 0);
    ADD_FAILURE();
  } catch (const ETiffError& e) {
    EXPECT_STREQ(e.what(), "ETiffError TIFFSetIntField: Tag = 277");
  }
  // An absent tag must leave the caller's string alone, so a default can be put there beforehand.
  std::string text = "kept";
  EXPECT_FALSE(TIFFGetFieldValue(handle.Get(), tiff_tag::Artist, text));
  EXPECT_EQ(text, "kept");
  TIFFSetStringField(handle.Get(), tiff_tag::UserTag(19), "last private tag");
  EXPECT_TRUE(TIFFGetFieldValue(handle.Get(), tiff_tag::UserTag(19), text));
  EXPECT_EQ(text, "last private tag");
}

TEST(TiffGlue, ClosingLeavesTheStreamUsable) {
  base::TMemoryStream stream;
  {
    TTiffHandle handle(stream, TTiffOpenMode::Write, 0);
    TIFF* tif = handle.Get();
    TIFFSetIntField(tif, tiff_tag::ImageWidth, 1u);
    TIFFSetIntField(tif, tiff_tag::ImageLength, 1u);
    TIFFSetIntField(tif, tiff_tag::BitsPerSample, uint16_t{8});
    TIFFSetIntField(tif, tiff_tag::Photometric, uint16_t{PHOTOMETRIC_MINISBLACK});
    uint8_t pixel = 7;
    ASSERT_EQ(TIFFWriteScanline(tif, &pixel, 0, 0), 1);
    // The handle is closed here and then destroyed at the end of the block, while the stream
    // outlives both.
    handle.FlushAndClose();
  }
  const int64_t size = stream.Size();
  // A TIFF header alone takes 8 bytes, so more than that means data and a directory were written.
  EXPECT_GT(size, 8);
  stream.SetPosition(0);
  TTiffHandle reader(stream, TTiffOpenMode::Read, 0);
  EXPECT_EQ(TIFFCountDirectories(reader.Get(), 100), 1);
  EXPECT_EQ(stream.Size(), size);
}

TEST(TiffGlue, OpenFailureRaisesTiffOpen) {
  base::TMemoryStream empty;
  try {
    TTiffHandle handle(empty, TTiffOpenMode::Read, 0);
    ADD_FAILURE();
  } catch (const ETiffError& e) {
    EXPECT_STREQ(e.what(), "ETiffError TIFFOpen");
  }
}

}  // namespace
}  // namespace imaging
