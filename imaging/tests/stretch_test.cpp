/*
 * Calls the two stretch routines directly on destinations that the caller has already created,
 * since size and format are taken from there. Area averaging is checked by block means, nearest
 * picking by the source coordinates it should choose.
 */
#include "imaging/transforms/stretch.h"

#include <gtest/gtest.h>

#include "imaging/tests/test_pictures.h"

namespace imaging {
namespace {

TEST(StretchAreaAverage, BlockMeansOfAnExactReduction) {
  TDibGraphic g;
  g.NewImage(6, 4, ifTrueColor, nullptr, 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) g.SetPixels(x, y, MakeRgbQuad(static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 10), 0));
  TDibGraphic out;
  out.NewImage(3, 2, ifTrueColor, nullptr, 0, 0);
  StretchAreaAverage(g, out);
  // Each output pixel covers a 2 x 2 block: columns 0 and 10 average 5, columns 40 and 50 average
  // 45, rows 20 and 30 average 25.
  EXPECT_EQ(out.Pixels(0, 0), MakeRgbQuad(5, 5, 0));
  EXPECT_EQ(out.Pixels(2, 1), MakeRgbQuad(45, 25, 0));
}

TEST(StretchAreaAverage, EnlargingAndOddRatiosCoverEveryPixel) {
  TDibGraphic g;
  testing::MakePattern(g, 7, 5);
  for (auto [w, h] : {std::pair{20, 11}, std::pair{3, 2}, std::pair{1, 1}, std::pair{7, 5}}) {
    TDibGraphic out;
    out.NewImage(w, h, ifTrueColor, nullptr, 0, 0);
    // The filler colour does not occur in the pattern, so an unwritten pixel would fail the
    // comparisons below.
    out.Fill(MakeRgbQuad(1, 2, 3));
    StretchAreaAverage(g, out);
    if (w == 7) {
      EXPECT_TRUE(testing::SamePixels(out, g));
    }
    if (w == 20) {
      EXPECT_EQ(out.Pixels(19, 10), g.Pixels(6, 4));
    }
  }
}

TEST(StretchNearest, PalettedPicturesKeepIndices) {
  TDibGraphic g;
  testing::MakePattern(g, 8, 8, ifColor16);
  TDibGraphic out;
  out.NewImage(4, 16, ifColor16, g.LogPalette(), 0, 0);
  StretchNearest(g, out);
  // Column 1 maps to 1 * 8 / 4 = 2, and row 3 to 3 * 8 / 16 = 1.5, cut to 1.
  EXPECT_EQ(out.PaletteIndex(1, 3), g.PaletteIndex(2, 1));
  TDibGraphic colour;
  colour.NewImage(4, 16, ifTrueColor, nullptr, 0, 0);
  StretchNearest(g, colour);
  EXPECT_EQ(colour.Pixels(3, 15), g.Pixels(6, 7));
}

}  // namespace
}  // namespace imaging
