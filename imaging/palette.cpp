/*
 * Builds the five default palettes and finds the palette entry closest to a colour. The palettes
 * are members of one static object, made together on the first request, and callers get pointers
 * into it that they must not free. The converter puts a small cache in front of a linear search: a
 * colour's number picks one slot, and another colour landing there replaces what it held.
 */
#include "imaging/palette.h"

namespace imaging {

namespace {

constexpr uint8_t kColors16[16][3] = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

constexpr uint8_t kGrayLevels[16] = {0,   20,  32,  44,  56,  69,  81,  97,
                                     113, 130, 146, 162, 182, 203, 227, 255};

// Five levels L, a, b, c, M per ring of 24 entries.
constexpr uint8_t kRings[9][5] = {
    {0, 65, 125, 190, 255}, {125, 158, 190, 223, 255}, {182, 199, 219, 235, 255},
    {0, 28, 56, 85, 113},   {56, 69, 85, 97, 113},     {81, 89, 97, 105, 113},
    {0, 16, 32, 48, 65},    {32, 40, 48, 56, 65},      {44, 48, 52, 60, 65}};

// The 24 entries of a ring as indices into L, a, b, c, M (red, green, blue).
constexpr uint8_t kRingOrder[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

void Put(TLogPalette& p, int index, uint8_t r, uint8_t g, uint8_t b) {
  p.palPalEntry[index] = TPaletteEntry{r, g, b, 0};
}

TLogPalette Start(int entries) {
  TLogPalette p;
  p.palVersion = kPaletteVersion;
  p.palNumEntries = static_cast<uint16_t>(entries);
  return p;
}

TLogPalette Make16() {
  TLogPalette p = Start(16);
  for (int i = 0; i < 16; ++i) Put(p, i, kColors16[i][0], kColors16[i][1], kColors16[i][2]);
  return p;
}

TLogPalette Make256() {
  TLogPalette p = Start(256);
  for (int i = 0; i < 16; ++i) Put(p, i, kColors16[i][0], kColors16[i][1], kColors16[i][2]);
  for (int i = 0; i < 16; ++i) Put(p, 16 + i, kGrayLevels[i], kGrayLevels[i], kGrayLevels[i]);
  for (int ring = 0; ring < 9; ++ring) {
    for (int k = 0; k < 24; ++k) {
      const uint8_t* levels = kRings[ring];
      const uint8_t* order = kRingOrder[k];
      // The rings follow 16 colours and 16 greys, so ring 0 starts at 32 and ring 8 ends at 32 +
      // 192 + 23 = 247. For ring 0 and k = 1 the order {1, 0, 4} picks the levels 65, 0 and 255.
      Put(p, 32 + 24 * ring + k, levels[order[0]], levels[order[1]], levels[order[2]]);
    }
  }
  // Entries 248..255 stay black.
  return p;
}

// The step must bring the last entry to 255 and no further, or the cast to 8 bits would wrap: 1 x
// 255, 15 x 17 and 255 x 1.
TLogPalette MakeGray(int entries, int step) {
  TLogPalette p = Start(entries);
  for (int i = 0; i < entries; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * step);
    Put(p, i, v, v, v);
  }
  return p;
}

struct DefaultPalettes {
  TLogPalette black_white = MakeGray(2, 255);
  TLogPalette gray16 = MakeGray(16, 17);
  TLogPalette gray256 = MakeGray(256, 1);
  TLogPalette color16 = Make16();
  TLogPalette color256 = Make256();
};

const DefaultPalettes& Defaults() {
  static const DefaultPalettes palettes;
  return palettes;
}

// The reserved byte is part of the number, so colours that differ only there are cached apart
// although the search ignores it.
uint32_t AsNumber(TRGBQuad c) {
  return uint32_t{c.rgbBlue} | uint32_t{c.rgbGreen} << 8 | uint32_t{c.rgbRed} << 16 |
         uint32_t{c.rgbReserved} << 24;
}

}  // namespace

const TLogPalette* DefaultPalette(TImageFormat image_format) {
  const DefaultPalettes& d = Defaults();
  switch (image_format) {
    case ifBlackWhite: return &d.black_white;
    case ifGray16: return &d.gray16;
    case ifGray256: return &d.gray256;
    case ifColor16: return &d.color16;
    case ifColor256: return &d.color256;
    case ifTrueColor: return nullptr;
  }
  return nullptr;
}

TRgbToPaletteConverter::TRgbToPaletteConverter(const TLogPalette* palette) : palette_(palette) {}

uint16_t TRgbToPaletteConverter::NearestIndex(TRGBQuad color) {
  const uint32_t number = AsNumber(color);
  // Blue 4 has the number 4 and green 4 the number 1024; both fall into slot 4 and displace each
  // other there.
  Slot& slot = slots_[number % kSlots];
  // The index is tested as well because an unused slot holds colour 0, which would pass for black.
  // A real index is at most 255 and cannot equal kEmpty.
  if (slot.index != kEmpty && slot.color == number) return slot.index;
  slot.color = number;
  slot.index = SearchPalette(color);
  return slot.index;
}

uint16_t TRgbToPaletteConverter::SearchPalette(TRGBQuad color) const {
  // Entries past 256 are not searched; a palette without entries answers index 0.
  const int entries = palette_->palNumEntries > 256 ? 256 : palette_->palNumEntries;
  int best = 0;
  // A negative distance means that no entry has been measured yet. Real ones run from 0 to 3 x 255
  // x 255 = 195075, well within an int.
  int best_distance = -1;
  for (int i = 0; i < entries; ++i) {
    const TPaletteEntry& e = palette_->palPalEntry[i];
    const int dr = color.rgbRed - e.peRed;
    const int dg = color.rgbGreen - e.peGreen;
    const int db = color.rgbBlue - e.peBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<uint16_t>(best);
}

}  // namespace imaging
