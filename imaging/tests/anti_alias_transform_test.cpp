#include "imaging/transforms/anti_alias_transform.h"

#include <gtest/gtest.h>

#include "imaging/tests/test_pictures.h"

namespace imaging {
namespace {

std::unique_ptr<TDibGraphic> Reduced(const TDibGraphic& source, int width, int height) {
  TAntiAliasTransform t;
  t.Width = width;
  t.Height = height;
  auto out = std::make_unique<TDibGraphic>();
  t.ApplyOnDest(source, *out);
  return out;
}

TEST(AntiAlias, WhiteBlackAndSparseBlack) {
  TDibGraphic g;
  g.NewImage(16, 16, ifBlackWhite, nullptr, 0, 0);
  EXPECT_EQ(Reduced(g, 4, 4)->PaletteIndex(1, 1), 0);  // all black
  g.Fill(MakeRgbQuad(255, 255, 255));
  const auto white = Reduced(g, 4, 4);
  EXPECT_EQ(white->ImageFormat(), ifGray256);
  EXPECT_EQ(white->PaletteIndex(2, 2), 255);
  g.SetPaletteIndex(5, 5, 0);  // one black pixel in its block
  EXPECT_EQ(Reduced(g, 4, 4)->PaletteIndex(1, 1), 255);
}

TEST(AntiAlias, PartlyCoveredBytesCountTheirOwnBitsOnly) {
  // Columns 0..7 white (a byte of 255), 8..15 black. Reduced to 3 columns the
  // spans are 0..4, 5..9 and 10..14: the middle one holds 3 white pixels of
  // its byte of 255, not 8.
  TDibGraphic g;
  g.NewImage(16, 1, ifBlackWhite, nullptr, 0, 0);
  g.ScanLine(0)[0] = 0xFF;
  const auto out = Reduced(g, 3, 1);
  EXPECT_EQ(out->PaletteIndex(0, 0), 255);
  EXPECT_EQ(out->PaletteIndex(1, 0), 153);  // 3 * 255 / 5
  EXPECT_EQ(out->PaletteIndex(2, 0), 0);
}

TEST(AntiAlias, EnlargingGivesNoEmptyWhiteSpans) {
  TDibGraphic g;
  g.NewImage(2, 2, ifBlackWhite, nullptr, 0, 0);  // all black
  const auto out = Reduced(g, 8, 8);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(out->PaletteIndex(x, 3), 0) << x;
}

TEST(AntiAlias, OtherFormatsAreLeftAlone) {
  TDibGraphic g;
  testing::MakePattern(g, 5, 5, ifColor16);
  TAntiAliasTransform t;
  t.Width = 2;
  t.Height = 2;
  t.Apply(g);
  EXPECT_EQ(g.Width(), 5);
  EXPECT_EQ(g.ImageFormat(), ifColor16);
}

}  // namespace
}  // namespace imaging
