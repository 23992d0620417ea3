/*
 * Stateless helpers for bitmap data: they relate image formats to bit counts, size rows, reorder
 * colour bytes and convert resolutions. The two pixel routines, SwapRedBlue and BgrToRgb32, test
 * the processor once and then take an SSSE3 path or a plain loop. The SSSE3 path hands its
 * remainder to that same plain loop, so both give identical bytes. Values outside the known
 * formats or bit counts raise EDedaravuError, while an out-of-range resolution becomes 0.
 */
#include "imaging/dib_types.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace imaging {

namespace {
// Inches in one metre (1 / 0.0254), so pixels per metre divided by it gives dots per inch.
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

// Not a full inverse of BitCountOf: ifGray16 gives 4, but 4 gives ifColor16, so grayness is lost
// on the way back.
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
  // Reached when a cast put a number above 5 into the one-byte enum.
  throw EDedaravuError("Internal error: Invalid image format");
}

bool IsPaletted(TImageFormat image_format) { return image_format != ifTrueColor; }

int64_t DibBytesPerLine(int64_t width, int bits) {
  // Adding 31 and clearing the low five bits rounds up to whole 32-bit units: 5 pixels of 24 bits
  // are 120, 151 becomes 128, hence 16 bytes.
  return ((width * bits + 31) & ~int64_t{31}) / 8;
}

namespace {

void SwapRedBluePlain(uint8_t* buffer, int64_t groups) {
  for (int64_t group = 0; group < groups; ++group) {
    uint8_t* p = buffer + 3 * group;
    const uint8_t first = p[0];
    p[0] = p[2];
    p[2] = first;
  }
}

#if defined(__x86_64__)
// Sixteen groups (48 bytes) per step in three registers; bytes that cross a
// register boundary are shuffled in from the neighbour, so no store overlaps
// a later load.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(uint8_t* buffer, int64_t groups) {
  constexpr char z = -128;  // a shuffle index that yields 0
  // Groups 5 and 10 straddle the registers. Group 5 is bytes 15 to 17, so output byte 15 comes
  // from b[1] and output byte 17 from a[15].
  const __m128i a0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
  const __m128i b0 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
  const __m128i a1 = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i b1 = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
  const __m128i c1 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
  const __m128i b2 = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i c2 = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  int64_t group = 0;
  for (; group + 16 <= groups; group += 16) {
    auto* p = reinterpret_cast<__m128i*>(buffer + 3 * group);
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), c = _mm_loadu_si128(p + 2);
    _mm_storeu_si128(p, _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0)));
    _mm_storeu_si128(p + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, a1), _mm_shuffle_epi8(b, b1)),
                                         _mm_shuffle_epi8(c, c1)));
    _mm_storeu_si128(p + 2, _mm_or_si128(_mm_shuffle_epi8(b, b2), _mm_shuffle_epi8(c, c2)));
  }
  // The 0 to 15 groups left over.
  SwapRedBluePlain(buffer + 3 * group, groups - group);
}
#endif

void BgrToRgb32Plain(const uint8_t* in, uint32_t* out, int64_t pixels) {
  for (int64_t x = 0; x < pixels; ++x, in += 3)
    out[x] = 0xFF000000u | uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
}

#if defined(__x86_64__)
// Four pixels per step: 16 bytes are loaded for the 12 they hold, so the
// last steps are left to the plain loop, which reads no byte past the end.
__attribute__((target("ssse3"))) void BgrToRgb32Ssse3(const uint8_t* in, uint32_t* out,
                                                      int64_t pixels) {
  constexpr char z = -128;  // a shuffle index that yields 0
  const __m128i spread = _mm_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int64_t x = 0;
  // The load needs 16 bytes: 6 pixels hold 18, but 5 hold only 15.
  for (; x + 6 <= pixels; x += 4) {
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
  }
  BgrToRgb32Plain(in + 3 * x, out + x, pixels - x);
}
#endif

}  // namespace

void BgrToRgb32(const uint8_t* in, uint32_t* out, int64_t pixels) {
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    BgrToRgb32Ssse3(in, out, pixels);
    return;
  }
#endif
  BgrToRgb32Plain(in, out, pixels);
}

void SwapRedBlue(uint8_t* buffer, int64_t byte_count) {
  // Leftover bytes stay untouched. Row padding is not skipped: 16-byte rows of 5 pixels must be
  // passed one by one, or groups shift from the second row on.
  const int64_t groups = byte_count / 3;
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    SwapRedBlueSsse3(buffer, groups);
    return;
  }
#endif
  SwapRedBluePlain(buffer, groups);
}

void PaletteToColorTable(const TLogPalette& palette, TRGBQuad* table) {
  // The clamp keeps a larger count from reading past the 256 entries; table slots beyond the count
  // keep their old contents.
  const int entries = palette.palNumEntries > 256 ? 256 : palette.palNumEntries;
  for (int i = 0; i < entries; ++i) {
    const TPaletteEntry& e = palette.palPalEntry[i];
    table[i] = MakeRgbQuad(e.peRed, e.peGreen, e.peBlue);
  }
}

uint16_t PelsPerMeterToDpi(int64_t pels_per_meter) {
  const long double dpi = std::nearbyint(static_cast<long double>(pels_per_meter) / kPelsPerInch);
  // Checked before the cast, which is undefined for values that do not fit.
  if (dpi < 0 || dpi > 65535) return 0;
  return static_cast<uint16_t>(dpi);
}

int32_t DpiToPelsPerMeter(uint16_t dpi) {
  // 96 dpi gives 3779.53, stored as 3780, which converts back to 96. The largest dpi gives about
  // 2.58 million, well inside int32_t.
  return static_cast<int32_t>(std::nearbyint(dpi * kPelsPerInch));
}

}  // namespace imaging
