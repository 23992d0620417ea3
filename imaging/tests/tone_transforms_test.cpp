/*
 * Runs the colour transforms on small pictures built in memory and checks exact pixels, palette
 * indices or just the direction of a change. Apply is used to change a picture in place,
 * ApplyOnDest to leave the source untouched beside a new result. Where progress is tested, the log
 * is attached before the run, since the events it judges are fired during the call.
 */
#include "imaging/transforms/tone_transforms.h"

#include <gtest/gtest.h>

#include "imaging/tests/test_pictures.h"

namespace imaging {
namespace {

using testing::MakePattern;
using testing::SamePixels;

TEST(Negative, TwiceRestoresEveryFormat) {
  for (TImageFormat format : {ifBlackWhite, ifGray16, ifGray256, ifColor16, ifColor256, ifTrueColor}) {
    TDibGraphic g;
    MakePattern(g, 9, 4, format);
    TDibGraphic n;
    // The transform works on a copy, so g stays as the reference for both the inverted pixel and
    // the restored picture.
    n.Assign(&g);
    TNegativeTransform t;
    t.Apply(n);
    const TRGBQuad a = g.Pixels(3, 2), b = n.Pixels(3, 2);
    EXPECT_EQ(b, MakeRgbQuad(255 - a.rgbRed, 255 - a.rgbGreen, 255 - a.rgbBlue)) << int(format);
    t.Apply(n);
    EXPECT_TRUE(SamePixels(n, g)) << int(format);
  }
}

TEST(Negative, SixteenColoursKeepIndicesAndInvertThePalette) {
  TDibGraphic g;
  MakePattern(g, 4, 4, ifColor16);
  TDibGraphic n;
  TNegativeTransform t;
  testing::ProgressLog log;
  log.Attach(t);
  t.ApplyOnDest(g, n);
  log.ExpectConvention();
  // Equal indices show that the pixel data was left alone; the colour change then has to come from
  // the palette, checked at entry 0.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(n.PaletteIndex(x, 1), g.PaletteIndex(x, 1));
  EXPECT_EQ(n.LogPalette()->palPalEntry[0], (TPaletteEntry{255, 255, 255, 0}));
}

TEST(Hsl, PrimaryHuesAndRoundTrip) {
  // Red has hue 1 rather than 0, and the others follow in sixths: yellow 1/6, green 2/6, up to
  // magenta 5/6.
  const struct {
    TRGBQuad colour;
    float hue;
  } cases[] = {
      {MakeRgbQuad(255, 0, 0), 1.0f},        {MakeRgbQuad(0, 255, 0), 1.0f / 3},
      {MakeRgbQuad(0, 0, 255), 2.0f / 3},    {MakeRgbQuad(255, 255, 0), 1.0f / 6},
      {MakeRgbQuad(0, 255, 255), 0.5f},      {MakeRgbQuad(255, 0, 255), 5.0f / 6},
  };
  for (const auto& c : cases) {
    const THsl hsl = RgbToHsl(c.colour);
    EXPECT_NEAR(hsl.H, c.hue, 1e-6);
    EXPECT_EQ(HslToRgb(hsl), c.colour);
  }
  // A gray has no hue, which is reported as -1, outside the range of real hues.
  EXPECT_EQ(RgbToHsl(MakeRgbQuad(7, 7, 7)).H, -1);
  // Steps of 15 give 18 colours from (0, 255, 0) to (255, 0, 127), so the round trip is also
  // tested between the pure hues.
  for (int v = 0; v < 256; v += 15) {
    const TRGBQuad c = MakeRgbQuad(static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2));
    EXPECT_EQ(HslToRgb(RgbToHsl(c)), c) << v;
  }
}

TEST(Contrast, MiddleGrayStaysAndExtremesMoveApart) {
  TDibGraphic g;
  g.NewImage(3, 1, ifTrueColor, nullptr, 0, 0);
  // The channels differ by one because no gray has a lightness of exactly 0.5: (128 + 127) / 510 =
  // 0.5.
  g.SetPixels(0, 0, MakeRgbQuad(128, 127, 127));  // lightness 0.5
  g.SetPixels(1, 0, MakeRgbQuad(40, 40, 40));
  g.SetPixels(2, 0, MakeRgbQuad(215, 215, 215));
  TContrastTransform t;
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  EXPECT_EQ(out.Pixels(0, 0), g.Pixels(0, 0));
  EXPECT_LT(out.Pixels(1, 0).rgbRed, 40);
  EXPECT_GT(out.Pixels(2, 0).rgbRed, 215);
}

TEST(Brightness, WritingKeepsTheRangeAndRaisesLightness) {
  TBrightnessTransform t;
  t.SetBrightness(150);
  EXPECT_EQ(t.Brightness(), 100);
  t.SetBrightness(-150);
  EXPECT_EQ(t.Brightness(), -100);
  t.SetBrightness(10);
  TDibGraphic g;
  g.NewImage(1, 1, ifTrueColor, nullptr, 0, 0);
  g.SetPixels(0, 0, MakeRgbQuad(100, 100, 100));
  t.Apply(g);
  EXPECT_EQ(g.Pixels(0, 0), MakeRgbQuad(126, 126, 126));  // (200/510 + 0.1) x 255 = 125.5, half to even
}

TEST(Gamma, OneIsTheIdentityAndWritingKeepsTheRange) {
  TGammaTransform t;
  t.SetGamma(0);
  EXPECT_DOUBLE_EQ(t.Gamma(), 0.1);
  t.SetGamma(9);
  EXPECT_DOUBLE_EQ(t.Gamma(), 7.0);
  t.SetGamma(1.0);
  TDibGraphic g;
  g.NewImage(256, 1, ifTrueColor, nullptr, 0, 0);
  // Red climbs as green falls, so each of the 256 levels is checked in two channels.
  for (int x = 0; x < 256; ++x) g.SetPixels(x, 0, MakeRgbQuad(static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), 7));
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  EXPECT_TRUE(SamePixels(out, g));
  t.SetGamma(2.0);
  t.ApplyOnDest(g, out);
  EXPECT_GT(out.Pixels(64, 0).rgbRed, 64);
}

TEST(ConvertToGray, WhiteIs255AndResultUsesTheGrayPalette) {
  TDibGraphic g;
  g.NewImage(2, 1, ifTrueColor, nullptr, 0, 0);
  g.SetPixels(0, 0, MakeRgbQuad(255, 255, 255));
  g.SetPixels(1, 0, MakeRgbQuad(255, 0, 0));
  TConvertToGrayTransform t;
  testing::ProgressLog log;
  log.Attach(t);
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  log.ExpectConvention();
  EXPECT_EQ(out.ImageFormat(), ifGray256);
  EXPECT_EQ(out.PaletteIndex(0, 0), 255);
  EXPECT_EQ(out.PaletteIndex(1, 0), 76);  // 255 * 299 / 1000
}

}  // namespace
}  // namespace imaging
