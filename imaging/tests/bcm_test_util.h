// Drives the bitmap codec module over memory streams for the codec tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "imaging/dib_graphic.h"
#include "imaging/formats/bcm_codec.h"
#include "imaging/tests/reference_tools.h"
#include "platform/base/stream.h"

namespace imaging::testing {

// A picture in the module's layout: bottom-up padded rows plus a palette.
struct BcmImage {
  int width = 0;
  int height = 0;
  int bpp = 0;
  // Always full size, whatever the depth, so a codec can read or fill it without a check on bpp.
  std::vector<BcmRgb> palette = std::vector<BcmRgb>(kBcmPaletteEntries, BcmRgb{0, 0, 0});
  // RowBytes() * height bytes, the bottom row first.
  std::vector<uint8_t> pixels;
  // Bytes from one row to the next, padding included: 5 pixels at 24 bits use 15 bytes and take
  // 16.
  int64_t RowBytes() const { return BcmRowBytes(width, bpp); }
};

// Pixel bytes of a pattern, with the row padding zeroed.
inline BcmImage PatternImage(int width, int height, int bpp, uint32_t seed) {
  BcmImage image;
  image.width = width;
  image.height = height;
  image.bpp = bpp;
  image.pixels = PatternBytes(static_cast<size_t>(image.RowBytes() * height), seed);
  const int64_t used_bits = int64_t{width} * bpp;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &image.pixels[static_cast<size_t>(y * image.RowBytes())];
    // Keeps the used high bits of a partly filled byte. For 13 pixels at 1 bit, 13 % 8 is 5, and
    // 0xFF00 >> 5 cut to a byte is 0xF8, the top five bits. The loop below then clears the bytes
    // from index 2 on.
    if (used_bits % 8) row[used_bits / 8] &= static_cast<uint8_t>(0xFF00 >> (used_bits % 8));
    for (int64_t i = (used_bits + 7) / 8; i < image.RowBytes(); ++i) row[i] = 0;
  }
  // The products wrap at 256, but 255 - i differs for each entry, so no two are equal and a wrong
  // index shows up as a wrong colour.
  for (int i = 0; i < kBcmPaletteEntries; ++i)
    image.palette[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                        static_cast<uint8_t>(i * 13)};
  return image;
}

// Outcome of one DecodeBcm call. On failure rc and stage tell which step refused the file, and
// image holds only what the earlier steps filled in.
struct BcmRun {
  int rc = kBcmOk;     // the first non-zero result, or 0
  int stage = 0;       // 0 header, 1 palette, 2 data, 3 done
  BcmImage image;
  std::vector<int> progress;
};

// The argument must point to a std::vector<int>; it is cast and used without a check, so null is
// not allowed.
inline void RecordProgress(int percent, void* argument) {
  static_cast<std::vector<int>*>(argument)->push_back(percent);
}

// Header, palette and data of `file` through codec `type`.
inline BcmRun DecodeBcm(const std::vector<uint8_t>& file, int type, const char* options = "") {
  BcmRun run;
  base::TMemoryStream stream(file);
  BcmHeader header;
  // The name's extension is chosen to agree with the codec under test.
  const char* name = type == kBcmTypePcx ? "File.pcx" : type == kBcmTypeTarga ? "File.tga" : "File.bmp";
  // Any non-zero result ends the run with stage still naming the failed step. The header comes
  // first because the later calls need its size and depth.
  if ((run.rc = bcm_read_header(name, &stream, type, &header, options))) return run;
  run.stage = 1;
  run.image.width = header.width;
  run.image.height = header.height;
  run.image.bpp = header.bpp;
  // A 24-bit image has no palette to read, so its entries stay black.
  if (header.bpp != 24 && (run.rc = bcm_read_palette(&stream, type, &header, run.image.palette.data())))
    return run;
  run.stage = 2;
  // Zero-filled so that padding bytes a codec leaves alone compare equal to the zeroed padding of
  // PatternImage.
  run.image.pixels.assign(static_cast<size_t>(run.image.RowBytes() * header.height), 0);
  if ((run.rc = bcm_read_data(&stream, type, &header, run.image.pixels.data(), RecordProgress,
                              &run.progress)))
    return run;
  run.stage = 3;
  return run;
}

inline std::vector<uint8_t> EncodeBcm(const BcmImage& image, int type, const char* options = "",
                                      int* rc = nullptr, std::vector<int>* progress = nullptr) {
  base::TMemoryStream stream;
  BcmHeader header;
  header.width = image.width;
  header.height = image.height;
  header.bpp = image.bpp;
  // Takes the reports when the caller wants none, since RecordProgress needs a real vector.
  std::vector<int> ignored;
  const int result = bcm_write("File", &stream, type, &header, image.palette.data(),
                               image.pixels.data(), options, RecordProgress,
                               progress ? progress : &ignored);
  if (rc) *rc = result;
  // The bytes are returned even when writing failed, so a caller that cares must look at rc.
  return stream.TakeBytes();
}

// The picture as RGB, top row first.
inline RgbImage ToRgb(const BcmImage& image) {
  RgbImage out;
  out.width = image.width;
  out.height = image.height;
  // Memory holds the bottom row first, so going from the last row down to 0 yields the top row
  // first.
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* row = &image.pixels[static_cast<size_t>(y * image.RowBytes())];
    for (int x = 0; x < image.width; ++x) {
      if (image.bpp == 24) {
        out.rgb.insert(out.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        continue;
      }
      const int bit = x * image.bpp;
      // Pixels are packed from the high bits down. At 4 bits, pixel 1 starts at bit 4, so the
      // shift is 0 and the low half remains; at 1 bit, pixel 10 is in byte 1 with a shift of 5. At
      // 8 bits the shift is 0 and the mask keeps the whole byte.
      const int index = (row[bit / 8] >> (8 - image.bpp - bit % 8)) & ((1 << image.bpp) - 1);
      const BcmRgb c = image.palette[static_cast<size_t>(index)];
      out.rgb.insert(out.rgb.end(), {c.red, c.green, c.blue});
    }
  }
  return out;
}

// A picture's pixels as RGB, top row first.
inline RgbImage PictureToRgb(const TDibGraphic& picture) {
  RgbImage out;
  out.width = picture.Width();
  out.height = picture.Height();
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TRGBQuad c = picture.Pixels(x, y);
      out.rgb.insert(out.rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  return out;
}

// Fills a picture of any format with a pattern of indices or colours.
inline void FillPattern(TDibGraphic& picture, int width, int height, TImageFormat format,
                        uint32_t seed) {
  picture.NewImage(width, height, format, nullptr, 0, 0);
  const std::vector<uint8_t> bytes = PatternBytes(static_cast<size_t>(width) * height * 3, seed);
  // 0 for true colour, which also selects the branch below. The palette is asked for its size only
  // after NewImage has set the format.
  const int entries = format == ifTrueColor ? 0 : picture.LogPalette()->palNumEntries;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Three bytes are reserved per pixel in any format; indexed pictures use just the first,
      // reduced modulo the palette size so the index stays valid, such as 200 % 16 = 8.
      const uint8_t* b = &bytes[static_cast<size_t>(3 * (y * width + x))];
      if (entries)
        picture.SetPaletteIndex(x, y, static_cast<uint8_t>(b[0] % entries));
      else
        picture.SetPixels(x, y, MakeRgbQuad(b[0], b[1], b[2]));
    }
}

// What the picture's class writes.
inline std::vector<uint8_t> SavedBytes(TDibGraphic& picture) {
  base::TMemoryStream stream;
  picture.SaveToStream(stream);
  return stream.TakeBytes();
}

// Works on its own copy. A count above the size would append zeros instead of cutting, so callers
// keep it within the file.
inline std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// 0 first, 100 last, and no percentage twice in a row.
inline bool ProgressWellFormed(const std::vector<int>& p) {
  // A lone value fails, as it cannot be both 0 and 100. Falling values are not caught: 0, 50, 40,
  // 100 passes.
  if (p.empty() || p.front() != 0 || p.back() != 100) return false;
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i] == p[i - 1]) return false;
  return true;
}

}  // namespace imaging::testing
