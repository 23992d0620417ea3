#include "imaging/dib_types.h"

#include <cmath>

namespace imaging {

namespace {
constexpr long double kPelsPerInch = 39.37007874015748L;
}

int BitCountOf(int image_format) {
  switch (image_format) {
    case ifBlackWhite: return 1;
    case ifGray16:
    case ifColor16: return 4;
    case ifGray256:
    case ifColor256: return 8;
    case ifTrueColor: return 24;
    default: throw EDedaravuError("Internal error: Invalid image format");
  }
}

TImageFormat ImageFormatOfBitCount(int bit_count) {
  switch (bit_count) {
    case 1: return ifBlackWhite;
    case 4: return ifColor16;
    case 8: return ifColor256;
    case 24: return ifTrueColor;
    default: throw EDedaravuError("Unsupported bit count");
  }
}

std::string ImageFormatName(TImageFormat image_format) {
  switch (image_format) {
    case ifBlackWhite: return "Black and white";
    case ifGray16: return "16 shades of gray";
    case ifGray256: return "256 shades of gray";
    case ifColor16: return "16 color";
    case ifColor256: return "256 color";
    case ifTrueColor: return "True color";
  }
  throw EDedaravuError("Internal error: Invalid image format");
}

bool IsPaletted(TImageFormat image_format) { return image_format != ifTrueColor; }

int64_t DibBytesPerLine(int64_t width, int bits) {
  return ((width * bits + 31) & ~int64_t{31}) / 8;
}

void SwapRedBlue(uint8_t* buffer, int64_t byte_count) {
  for (int64_t group = 0; group < byte_count / 3; ++group) {
    uint8_t* p = buffer + 3 * group;
    const uint8_t first = p[0];
    p[0] = p[2];
    p[2] = first;
  }
}

void PaletteToColorTable(const TLogPalette& palette, TRGBQuad* table) {
  const int entries = palette.palNumEntries > 256 ? 256 : palette.palNumEntries;
  for (int i = 0; i < entries; ++i) {
    const TPaletteEntry& e = palette.palPalEntry[i];
    table[i] = MakeRgbQuad(e.peRed, e.peGreen, e.peBlue);
  }
}

uint16_t PelsPerMeterToDpi(int64_t pels_per_meter) {
  const long double dpi = std::nearbyint(static_cast<long double>(pels_per_meter) / kPelsPerInch);
  if (dpi < 0 || dpi > 65535) return 0;
  return static_cast<uint16_t>(dpi);
}

int32_t DpiToPelsPerMeter(uint16_t dpi) {
  return static_cast<int32_t>(std::nearbyint(dpi * kPelsPerInch));
}

}  // namespace imaging
