/*
 * Compares sample entries of the built-in palettes with known colours and checks that the
 * nearest-colour search picks the first of equal matches and is not misled by its cache.
 */
#include "imaging/palette.h"

#include <gtest/gtest.h>

namespace imaging {
namespace {

TEST(DefaultPalettes, EntriesOfEachFormat) {
  // The written-out sums are indices 68 and 247. Entry 248, right after the second, is black
  // although the palette still counts 256 entries.
  const struct {
    TImageFormat format;
    int index;
    TPaletteEntry entry;
    int entries;
  } cases[] = {
      {ifBlackWhite, 1, {255, 255, 255, 0}, 2},  {ifGray16, 3, {51, 51, 51, 0}, 16},
      {ifGray256, 200, {200, 200, 200, 0}, 256}, {ifColor16, 6, {170, 85, 0, 0}, 16},
      {ifColor256, 6, {170, 85, 0, 0}, 256},     {ifColor256, 21, {69, 69, 69, 0}, 256},
      {ifColor256, 32, {0, 0, 255, 0}, 256},     {ifColor256, 33, {65, 0, 255, 0}, 256},
      {ifColor256, 32 + 24 + 12, {255, 255, 125, 0}, 256},
      {ifColor256, 32 + 24 * 8 + 23, {44, 48, 65, 0}, 256}, {ifColor256, 248, {0, 0, 0, 0}, 256},
  };
  for (const auto& c : cases) {
    const TLogPalette* p = DefaultPalette(c.format);
    // ASSERT is needed because p is dereferenced next, and a null palette is a legal answer, as
    // true colour shows below.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->palVersion, kPaletteVersion);
    EXPECT_EQ(p->palNumEntries, c.entries);
    EXPECT_EQ(p->palPalEntry[c.index], c.entry) << int(c.format) << " entry " << c.index;
  }
  EXPECT_EQ(DefaultPalette(ifTrueColor), nullptr);
}

TEST(NearestIndex, TiesGoToTheFirstAndTheCacheNeverLies) {
  TLogPalette p;
  p.palNumEntries = 3;
  p.palPalEntry[0] = {10, 0, 0, 0};
  p.palPalEntry[1] = {30, 0, 0, 0};
  p.palPalEntry[2] = {30, 0, 0, 0};
  TRgbToPaletteConverter converter(&p);
  // Red 20 is 10 away from both 10 and 30, so the tie goes to index 0. Red 30 matches entries 1
  // and 2 exactly and gives 1.
  EXPECT_EQ(converter.NearestIndex(MakeRgbQuad(20, 0, 0)), 0);
  EXPECT_EQ(converter.NearestIndex(MakeRgbQuad(30, 0, 0)), 1);
  // Two colours in the same cache slot (numbers 1020 apart) each get their own answer.
  const TRGBQuad a{0, 0, 0, 0};
  // 1020 is 0x3FC, split into a low byte of 252 and a high byte of 3.
  const TRGBQuad b{static_cast<uint8_t>(1020 & 255), static_cast<uint8_t>(1020 >> 8), 0, 0};
  // The second round asks for each colour after the other may have taken the shared slot.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(converter.NearestIndex(a), 0);
    EXPECT_EQ(converter.NearestIndex(b), 0);
    EXPECT_EQ(converter.NearestIndex(MakeRgbQuad(29, 0, 0)), 1);
  }
  TLogPalette empty;
  // With no entries there is nothing to compare, and the answer is still index 0.
  EXPECT_EQ(TRgbToPaletteConverter(&empty).NearestIndex(MakeRgbQuad(1, 2, 3)), 0);
}

}  // namespace
}  // namespace imaging
