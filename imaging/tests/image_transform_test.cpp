/*
 * Pins down how transforms behave on small generated pictures: the base class's refusal when a
 * subclass supplies no work of its own, and the format conversion's choice of palette, dithering
 * and progress reports. ApplyOnDest reads one picture and fills another, while Apply changes a
 * picture in place. A TImageFormatTransform is configured through its fields before the call, and
 * its Palette field can also carry a result back.
 */
#include "imaging/transforms/image_transform.h"

#include <gtest/gtest.h>

#include "imaging/tests/test_pictures.h"

namespace imaging {
namespace {

using testing::MakePattern;

// Overrides nothing but the name, so calls land in the base class and the error text can be
// checked for it.
class TNoOwnTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TNoOwnTransform"; }
};

TEST(ImageTransform, BaseApplyOnDestNamesTheClass) {
  TNoOwnTransform t;
  TDibGraphic g, out;
  MakePattern(g, 2, 2);
  try {
    t.ApplyOnDest(g, out);
    FAIL();
  } catch (const EDedaravuError& e) {
    EXPECT_STREQ(e.what(), "Method \"ApplyOnDest\" not implemented for TNoOwnTransform class");
  }
  EXPECT_THROW(t.Apply(g), EDedaravuError);
  EXPECT_EQ(g.Width(), 2);  // a failed in-place transform keeps the picture
}

TEST(FormatTransform, SameFormatApplyDoesNothingAndReportsNothing) {
  TDibGraphic g;
  MakePattern(g, 4, 4);
  // DestFormat is left alone, so the test relies on its default matching the format of the
  // pattern.
  TImageFormatTransform t;
  testing::ProgressLog log;
  log.Attach(t);
  t.Apply(g);
  EXPECT_TRUE(log.percents.empty());
  EXPECT_EQ(g.ImageFormat(), ifTrueColor);
}

TEST(FormatTransform, UnquantizedEmptyPaletteTakesTheDefault) {
  TDibGraphic g;
  MakePattern(g, 8, 8);
  TImageFormatTransform t;
  t.DestFormat = ifColor256;
  t.Quantize = false;
  t.Dither = false;
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  // The chosen palette is written back into the transform as well as into the output picture.
  EXPECT_EQ(t.Palette.palNumEntries, 256);
  EXPECT_EQ(t.Palette.palPalEntry[40], DefaultPalette(ifColor256)->palPalEntry[40]);
  EXPECT_EQ(out.LogPalette()->palPalEntry[40], DefaultPalette(ifColor256)->palPalEntry[40]);
}

TEST(FormatTransform, GrayIgnoresQuantizeAndTheCallersPalette) {
  TDibGraphic g;
  MakePattern(g, 8, 8);
  TImageFormatTransform t;
  t.DestFormat = ifGray256;
  // A one-entry palette would ruin the result if it were used; gray output must still have 256
  // entries, with entry 77 being level 77.
  t.Palette.palNumEntries = 1;
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  EXPECT_EQ(out.LogPalette()->palNumEntries, 256);
  EXPECT_EQ(out.LogPalette()->palPalEntry[77], (TPaletteEntry{77, 77, 77, 0}));
}

TEST(FormatTransform, EveryPathReportsProgressByTheConvention) {
  for (bool quantize : {false, true})
    for (bool dither : {false, true}) {
      TDibGraphic g;
      MakePattern(g, 40, 30);
      TImageFormatTransform t;
      t.DestFormat = ifColor16;
      t.Quantize = quantize;
      t.Dither = dither;
      testing::ProgressLog log;
      log.Attach(t);
      TDibGraphic out;
      t.ApplyOnDest(g, out);
      log.ExpectConvention();
      EXPECT_EQ(out.ImageFormat(), ifColor16);
    }
}

TEST(FormatTransform, DitheringMixesEntriesToApproachAFlatColour) {
  TDibGraphic g;
  g.NewImage(64, 64, ifTrueColor, nullptr, 0, 0);
  g.Fill(MakeRgbQuad(128, 128, 128));
  TImageFormatTransform t;
  t.DestFormat = ifBlackWhite;
  TDibGraphic plain, dithered;
  t.Dither = false;
  t.ApplyOnDest(g, plain);
  t.Dither = true;
  t.ApplyOnDest(g, dithered);
  int plain_white = 0, dithered_white = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      plain_white += plain.PaletteIndex(x, y);
      dithered_white += dithered.PaletteIndex(x, y);
    }
  // Level 128 is 127 away from white and 128 from black, so without dithering each pixel becomes
  // index 1. Summing the indices thus counts white pixels.
  EXPECT_EQ(plain_white, 64 * 64);
  // The bounds are loose on purpose of the check: they demand a mix of both entries without fixing
  // the dither pattern.
  EXPECT_GT(dithered_white, 64 * 64 / 4);
  EXPECT_LT(dithered_white, 64 * 64);
}

TEST(FormatTransform, NarrowPicturesAreConvertedWithoutSpreading) {
  for (int width : {1, 2}) {
    TDibGraphic g;
    g.NewImage(width, 3, ifTrueColor, nullptr, 0, 0);
    g.Fill(MakeRgbQuad(100, 100, 100));
    TImageFormatTransform t;
    t.DestFormat = ifBlackWhite;
    TDibGraphic out;
    t.ApplyOnDest(g, out);
    // Level 100 is nearer to black (100 against 155). An error passed on to a neighbour could lift
    // it past the middle and give index 1, so zeros throughout show that none was spread.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(out.PaletteIndex(x, y), 0);
  }
}

}  // namespace
}  // namespace imaging
