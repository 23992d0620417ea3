// The photo-like true-colour picture of the imaging benchmarks: smooth
// gradients with a little noise, so that the lossless coders meet realistic
// data and the lossy ones have detail to keep.
#pragma once

#include <cstdint>

#include "imaging/dib_graphic.h"

namespace bench {

inline void FillPhoto(imaging::TDibGraphic& g, int width, int height) {
  g.NewImage(width, height, imaging::ifTrueColor, nullptr, 300, 300);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = g.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>(noise >> 29);
      row[3 * x] = static_cast<uint8_t>((x * 255 / width + n) & 255);
      row[3 * x + 1] = static_cast<uint8_t>((y * 255 / height + n) & 255);
      row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 128 / (width + height) + 64 + n) & 255);
    }
  }
}

}  // namespace bench
