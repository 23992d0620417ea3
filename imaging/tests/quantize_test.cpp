/*
 * Checks how a true-colour picture is reduced to a palette. QuantizeColors groups pixels into
 * colour cells 8 levels wide per channel and turns cells into entries, and TImageFormatTransform
 * uses such a palette for its 256-colour output. SelectColors is tested alone on small candidate
 * lists, where the expected picks can be worked out by hand.
 */
#include "imaging/transforms/quantize.h"

#include <gtest/gtest.h>

#include <set>

#include "imaging/transforms/image_transform.h"

namespace imaging {
namespace {

TEST(Quantize, TenColoursGiveThoseCellCornersThenBlack) {
  TDibGraphic g;
  g.NewImage(100, 10, ifTrueColor, nullptr, 0, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x) g.SetPixels(x, y, MakeRgbQuad(static_cast<uint8_t>(y * 25 + 3), 100, 7));
  TLogPalette palette;
  uint8_t last = kNoPercentYet;
  QuantizeColors(g, palette, 256, last, nullptr);
  EXPECT_EQ(palette.palNumEntries, 256);
  EXPECT_EQ(palette.palVersion, kPaletteVersion);
  // An entry is the low corner of its cell, with the lower three bits of each channel cleared. Row
  // 1 has red 28, which becomes 24, while green 100 becomes 96 and blue 7 becomes 0.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(palette.palPalEntry[i], (TPaletteEntry{static_cast<uint8_t>((i * 25 + 3) & ~7), 96, 0, 0}));
  // The entry count stays at the 256 asked for, and places without a colour are zeroed.
  for (int i = 10; i < 256; ++i) EXPECT_EQ(palette.palPalEntry[i], TPaletteEntry{});
}

TEST(Quantize, SparsePhotoDoesNotTurnBlack) {
  // 5000 distinct cells, each in two pixels: none passes its threshold.
  TDibGraphic g;
  g.NewImage(100, 100, ifTrueColor, nullptr, 0, 0);
  for (int i = 0; i < 10000; ++i) {
    // Two neighbouring pixels share a cell. The largest is 4999 * 6 = 29994, below the 32768 cells
    // of a cube with 5 bits per channel, so no two pairs coincide.
    const int cell = (i / 2) * 6;  // spread over the cube
    g.SetPixels(i % 100, i / 100,
                MakeRgbQuad(static_cast<uint8_t>((cell & 31) << 3), static_cast<uint8_t>(((cell >> 5) & 31) << 3),
                            static_cast<uint8_t>(((cell >> 10) & 31) << 3)));
  }
  TImageFormatTransform t;
  t.DestFormat = ifColor256;
  TDibGraphic out;
  t.ApplyOnDest(g, out);
  std::set<uint32_t> entries;
  for (int i = 0; i < 256; ++i) {
    const TPaletteEntry& e = t.Palette.palPalEntry[i];
    entries.insert(uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue);
  }
  // 256 different entries mean that no place was left as repeated black.
  EXPECT_EQ(entries.size(), 256u);
  int64_t light = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TRGBQuad p = out.Pixels(x, y);
      light += p.rgbRed + p.rgbGreen + p.rgbBlue;
    }
  // The mean channel value must exceed 40, which a mostly black result would miss.
  EXPECT_GT(light, 100 * 100 * 3 * 40);
}

TEST(Quantize, FillersFollowTheCountThenTheCellOrder) {
  // Cells: A x5 (passes threshold 2), B x2, C x1, D x2 with B before D.
  TDibGraphic g;
  g.NewImage(10, 1, ifTrueColor, nullptr, 0, 0);
  const TRGBQuad a = MakeRgbQuad(200, 0, 0), b = MakeRgbQuad(8, 0, 0), c = MakeRgbQuad(0, 8, 0),
                 d = MakeRgbQuad(0, 0, 8);
  // D appears before B in the picture, so an order taken from first appearance would swap them.
  // Both have two pixels, and the lower cell number, 1 against 1024, puts B first.
  const TRGBQuad pixels[10] = {a, a, a, a, a, d, c, b, d, b};
  for (int x = 0; x < 10; ++x) g.SetPixels(x, 0, pixels[x]);
  TLogPalette palette;
  uint8_t last = kNoPercentYet;
  QuantizeColors(g, palette, 16, last, nullptr);
  EXPECT_EQ(palette.palPalEntry[0], (TPaletteEntry{200, 0, 0, 0}));
  EXPECT_EQ(palette.palPalEntry[1], (TPaletteEntry{8, 0, 0, 0}));  // cell 1
  EXPECT_EQ(palette.palPalEntry[2], (TPaletteEntry{0, 0, 8, 0}));  // cell 1024
  EXPECT_EQ(palette.palPalEntry[3], (TPaletteEntry{0, 8, 0, 0}));  // count 1
  // Four colours exist, so the fifth entry is already empty.
  EXPECT_EQ(palette.palPalEntry[4], TPaletteEntry{});
}

TEST(SelectColors, FirstIsNearestWhiteThenFarthestApart) {
  std::vector<TPaletteEntry> candidates = {
      {0, 0, 0, 0}, {240, 240, 240, 0}, {8, 8, 8, 0}, {248, 248, 240, 0}, {0, 0, 248, 0}};
  uint8_t last = kNoPercentYet;
  std::vector<int> reported;
  SelectColors(candidates, 3, last, [&](const void*, uint8_t p) { reported.push_back(p); });
  // Picks are moved to the front in order of choice. (248, 248, 240) is nearer to white than (240,
  // 240, 240): squared distances 323 and 675.
  EXPECT_EQ(candidates[0], (TPaletteEntry{248, 248, 240, 0}));
  EXPECT_EQ(candidates[1], (TPaletteEntry{0, 0, 0, 0}));
  // Blue wins over (8, 8, 8), which almost touches black, and (240, 240, 240), which almost
  // touches the first pick.
  EXPECT_EQ(candidates[2], (TPaletteEntry{0, 0, 248, 0}));
  EXPECT_EQ(reported.front(), 0);
}

TEST(SelectColors, ScoresBeyondThirtyTwoBitsStillOrder) {
  // 256 chosen colours within distance 1..3 of the rest give scores far past
  // 2^32; selection must still finish with distinct picks.
  std::vector<TPaletteEntry> candidates;
  for (int i = 0; i < 300; ++i)
    candidates.push_back(TPaletteEntry{static_cast<uint8_t>(i % 16), static_cast<uint8_t>(i / 16), 0, 0});
  uint8_t last = kNoPercentYet;
  SelectColors(candidates, 256, last, nullptr);
  std::set<int> picked;
  // Turns red and green back into the candidate's index, so a colour picked twice would shrink the
  // set.
  for (int i = 0; i < 256; ++i) picked.insert(candidates[i].peRed + 16 * candidates[i].peGreen);
  EXPECT_EQ(picked.size(), 256u);
}

}  // namespace
}  // namespace imaging
