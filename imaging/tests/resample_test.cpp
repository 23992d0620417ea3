/*
 * Resizes small in-memory pictures through TResizeTransform and checks pixels, formats, errors and
 * progress reports against worked values. The Resample tests mostly take the interpolated path,
 * where a filter weighs source pixels; the Resize tests deal mainly with the plain stretch, which
 * either averages areas or picks single pixels. Resized sets up a fresh transform per call and
 * returns a new picture, so its calls share no settings; two tests drive a transform directly to
 * reach its other options.
 */
#include "imaging/transforms/resample.h"

#include <gtest/gtest.h>

#include "imaging/tests/test_pictures.h"

namespace imaging {
namespace {

// The caller owns the returned picture. An exception from ApplyOnDest passes straight through,
// which the one-pixel test relies on.
std::unique_ptr<TDibGraphic> Resized(const TDibGraphic& source, int width, int height, bool interpolated,
                    TResizeFilter filter = rfTriangle) {
  TResizeTransform t;
  t.Width = width;
  t.Height = height;
  t.Interpolated = interpolated;
  t.Filter = filter;
  auto out = std::make_unique<TDibGraphic>();
  t.ApplyOnDest(source, *out);
  return out;
}

// The outer columns of both pictures coincide, so four columns cross the source in thirds: column
// 2 takes 1/3 of 0 and 2/3 of 90, which is 60.
TEST(Resample, TriangleEnlargingTwoByTwoWeighsByDistance) {
  TDibGraphic g;
  g.NewImage(2, 2, ifTrueColor, nullptr, 0, 0);
  for (int y = 0; y < 2; ++y) g.SetPixels(1, y, MakeRgbQuad(90, 0, 0));
  const auto out = Resized(g, 4, 4, true);
  const int expected[4] = {0, 30, 60, 90};  // column 1 takes 2/3 of column 0, 1/3 of column 1
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out->Pixels(x, y).rgbRed, expected[x]) << x << "," << y;
}

// The weights are the filter's samples, not normalised: a flat colour stays
// within a few percent (Lanczos3 sampled at quarter steps sums to 0.975).
TEST(Resample, EveryFilterKeepsAFlatColourBothWays) {
  TDibGraphic g;
  g.NewImage(17, 9, ifTrueColor, nullptr, 0, 0);
  g.Fill(MakeRgbQuad(200, 100, 50));
  for (int f = 0; f < kResizeFilterCount; ++f) {
    for (auto [w, h] : {std::pair{40, 23}, std::pair{5, 3}}) {
      const auto out = Resized(g, w, h, true, static_cast<TResizeFilter>(f));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const TRGBQuad p = out->Pixels(x, y);
          // The tolerances are 3 to 4 percent of the channel. At a weight sum of 0.975, 200
          // becomes 195, which still fits within 6.
          ASSERT_NEAR(p.rgbRed, 200, 6) << ResizeFilterInfo(static_cast<TResizeFilter>(f)).Name << " " << w;
          ASSERT_NEAR(p.rgbGreen, 100, 3);
          ASSERT_NEAR(p.rgbBlue, 50, 2);
        }
    }
  }
}

TEST(Resample, OvershootAtSharpEdgesIsClampedNotWrapped) {
  TDibGraphic g;
  g.NewImage(8, 2, ifTrueColor, nullptr, 0, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 4; x < 8; ++x) g.SetPixels(x, y, MakeRgbQuad(255, 255, 255));
  for (TResizeFilter f : {rfLanczos3, rfMitchell}) {
    const auto out = Resized(g, 29, 3, true, f);
    // With the end columns coinciding, output column x lies at source position x / 4, so the edge
    // at 3.5 falls on column 14. Columns 12 to 16 are left out as the ramp. A value wrapped from
    // just below 0 would show near 255 on the dark side, and the reverse on the bright side.
    for (int x = 0; x < 29; ++x) {
      const int v = out->Pixels(x, 1).rgbRed;
      if (x < 12) {
        EXPECT_LE(v, 60) << x;
      }
      if (x > 16) {
        EXPECT_GE(v, 195) << x;
      }
    }
  }
}

TEST(Resample, DestinationOfOnePixelRaisesButThePlainStretchAcceptsIt) {
  TDibGraphic g;
  testing::MakePattern(g, 6, 6);
  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}}) {
    try {
      Resized(g, w, h, true);
      ADD_FAILURE();
    } catch (const EDedaravuError& e) {
      EXPECT_STREQ(e.what(), "Destination graphic too small");
    }
  }
  EXPECT_EQ(Resized(g, 1, 1, false)->Width(), 1);
}

TEST(Resample, OnePixelWideSourceSpreadsAcross) {
  TDibGraphic g;
  g.NewImage(1, 2, ifTrueColor, nullptr, 0, 0);
  g.Fill(MakeRgbQuad(10, 20, 30));
  const auto out = Resized(g, 5, 4, true, rfBSpline);
  // Taps reflected past a 1-pixel edge carry no weight, so the row darkens
  // evenly but never brightens or changes hue.
  for (int x = 0; x < 5; ++x) {
    const TRGBQuad p = out->Pixels(x, 2);
    EXPECT_GT(p.rgbRed, 0) << x;
    EXPECT_LE(p.rgbRed, 10);
    EXPECT_LT(p.rgbRed, p.rgbGreen);
    EXPECT_LT(p.rgbGreen, p.rgbBlue);
  }
}

TEST(Resize, PlainStretchAveragesOnlyLargeTrueColourSources) {
  // The picture is static because the lambda hands out a reference that is used after it returns.
  EXPECT_FALSE(UsesAreaAverage([] {
    static TDibGraphic g;
    g.NewImage(32, 32, ifTrueColor, nullptr, 0, 0);
    return std::cref(g);
  }()));
  // The first two cases sit on either side of the limit: 32 x 32 is 1024 pixels and 25 x 41 is
  // 1025. The third has 4096 pixels but a palette, so size alone does not switch averaging on.
  const struct {
    int width, height;
    TImageFormat format;
    bool averaged;
  } cases[] = {
      {32, 32, ifTrueColor, false}, {25, 41, ifTrueColor, true}, {64, 64, ifColor256, false},
  };
  for (const auto& c : cases) {
    TDibGraphic g;
    g.NewImage(c.width, c.height, c.format, nullptr, 0, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) g.SetPixels(x, y, (x + y) % 2 ? MakeRgbQuad(255, 255, 255) : TRGBQuad{});
    EXPECT_EQ(UsesAreaAverage(g), c.averaged);
    const auto out = Resized(g, 5, 1, false);
    // On a black and white checkerboard an average lands near 127, while a picked pixel is exactly
    // 0 or 255.
    const int v = out->Pixels(2, 0).rgbRed;
    if (c.averaged) {
      EXPECT_GT(v, 90) << c.width;
      EXPECT_LT(v, 165);
    } else {
      EXPECT_TRUE(v == 0 || v == 255) << c.width;
    }
  }
}

TEST(Resize, FormatIsKeptOrChanged) {
  TDibGraphic g;
  testing::MakePattern(g, 10, 10, ifColor16);
  TResizeTransform t;
  t.Width = 4;
  t.Height = 3;
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  EXPECT_EQ(out.ImageFormat(), ifColor16);
  EXPECT_EQ(out.Pixels(0, 0), g.Pixels(0, 0));
  // The same destination is used again, so the second run also has to replace the 16-colour format
  // left by the first.
  t.ChangeFormat = true;
  t.Interpolated = true;
  testing::ProgressLog log;
  log.Attach(t);
  t.ApplyOnDest(g, out);
  log.ExpectConvention();
  EXPECT_EQ(out.ImageFormat(), ifTrueColor);
}

TEST(Resize, OversizedTargetsAreRefused) {
  TDibGraphic g;
  testing::MakePattern(g, 4, 4);
  TResizeTransform t;
  // Both sides fit in an int, but their product of 4e18 pixels does not fit in 32 bits.
  t.Width = 2000000000;
  t.Height = 2000000000;
  TDibGraphic out;
  EXPECT_THROW(t.ApplyOnDest(g, out), base::EOutOfResources);
}

}  // namespace
}  // namespace imaging
