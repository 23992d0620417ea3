// The default palettes of the paletted image formats, and the nearest-entry
// search with its colour cache.
#pragma once

#include <cstdint>

#include "imaging/dib_types.h"

namespace imaging {

// The default palette of a paletted format (version 0x300), or nullptr for
// ifTrueColor. Built once, read-only afterwards, safe from any thread.
const TLogPalette* DefaultPalette(TImageFormat image_format);

// Finds the palette entry nearest to a colour (squared distance in red, green
// and blue; the first of equally near entries wins). The palette is not
// copied: it must outlive the converter and must not change, because the
// cache of 1020 slots is never cleared.
class TRgbToPaletteConverter {
 public:
  explicit TRgbToPaletteConverter(const TLogPalette* palette);

  uint16_t NearestIndex(TRGBQuad color);

 private:
  static constexpr int kSlots = 1020;
  static constexpr uint16_t kEmpty = 65535;

  struct Slot {
    uint32_t color = 0;
    uint16_t index = kEmpty;
  };

  uint16_t SearchPalette(TRGBQuad color) const;

  const TLogPalette* palette_;
  Slot slots_[kSlots];
};

}  // namespace imaging
