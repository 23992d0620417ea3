// The plain data of a device-independent bitmap: image formats, colours,
// palettes and the bitmap header, with the small routines around them.
//
// TBitmapInfoHeader, 40 bytes, little-endian (as a BMP file stores it):
//   offset size meaning
//        0    4 header size (40)
//        4    4 width in pixels
//        8    4 height in pixels (positive: rows stored bottom-up)
//       12    2 planes (1)
//       14    2 bits per pixel (1, 4, 8 or 24)
//       16    4 compression (0 = BI_RGB)
//       20    4 image size in bytes (Height x BytesPerLine)
//       24    4 horizontal resolution, pixels per metre
//       28    4 vertical resolution, pixels per metre
//       32    4 colours used (palette entries; 0 for true colour)
//       36    4 important colours (0)
// The colour table that follows holds blue, green, red, 0 per entry; a
// TLogPalette holds red, green, blue, flags.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/exception.h"

namespace imaging {

// The exception of the imaging library.
class EDedaravuError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// A picture object that is not a picture this model can take: "Invalid bitmap",
// "Unknown clipboard format, %d".
class EInvalidGraphic : public base::Exception {
 public:
  using base::Exception::Exception;
};

enum TImageFormat : uint8_t {
  ifBlackWhite = 0,  // 1 bit
  ifGray16 = 1,      // 4 bits
  ifGray256 = 2,     // 8 bits
  ifColor16 = 3,     // 4 bits
  ifColor256 = 4,    // 8 bits
  ifTrueColor = 5,   // 24 bits
};

// Memory order blue, green, red, reserved (as in pixel memory and the
// colour table).
struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;

  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

struct TPaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;

  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

constexpr uint16_t kPaletteVersion = 0x300;

// A palette with room for 256 entries (1028 bytes).
struct TLogPalette {
  uint16_t palVersion = 0;
  uint16_t palNumEntries = 0;
  TPaletteEntry palPalEntry[256] = {};
};
static_assert(sizeof(TLogPalette) == 1028);

constexpr uint32_t BI_RGB = 0;

struct TBitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

struct TBitmapInfo {
  TBitmapInfoHeader bmiHeader;
  TRGBQuad bmiColors[256] = {};
};
static_assert(sizeof(TBitmapInfo) == 40 + 1024);

inline TRGBQuad MakeRgbQuad(uint8_t red, uint8_t green, uint8_t blue) {
  return TRGBQuad{blue, green, red, 0};
}

// Bits per pixel; raises EDedaravuError "Internal error: Invalid image format".
int BitCountOf(int image_format);
// 1, 4, 8, 24 to ifBlackWhite, ifColor16, ifColor256, ifTrueColor; anything
// else raises EDedaravuError "Unsupported bit count".
TImageFormat ImageFormatOfBitCount(int bit_count);
std::string ImageFormatName(TImageFormat image_format);
bool IsPaletted(TImageFormat image_format);

// Bytes of one row rounded up to 4, in 64 bits so that no header value of a
// file can wrap it.
int64_t DibBytesPerLine(int64_t width, int bits);

inline int64_t LogPaletteSize(int entries) { return 4 + 4 * int64_t{entries}; }

// Exchanges the first and third byte of every whole group of three.
void SwapRedBlue(uint8_t* buffer, int64_t byte_count);
// Blue, green, red triples into 0xFFRRGGBB words (a 32-bit screen pixel).
void BgrToRgb32(const uint8_t* in, uint32_t* out, int64_t pixels);

// The colour table of a palette: red, green, blue become blue, green, red, 0.
void PaletteToColorTable(const TLogPalette& palette, TRGBQuad* table);

// Pixels per metre to dots per inch and back, rounded half to even.
uint16_t PelsPerMeterToDpi(int64_t pels_per_meter);
int32_t DpiToPelsPerMeter(uint16_t dpi);

}  // namespace imaging
