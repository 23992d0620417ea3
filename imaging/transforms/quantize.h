// The colour quantizer: an optimised palette of at most 256 entries from a
// histogram of 15-bit colours.
//
// A colour's cell is (red >> 3) + (green >> 3) * 32 + (blue >> 3) * 1024;
// a cell stands for its lower corner (each 5-bit value shifted left by 3).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/dib_graphic.h"

namespace imaging {

// Fills palette with max_colors entries (at most 256) for graphic: the cells
// counted more often than a threshold that grows with the number of distinct
// cells, spread apart by SelectColors when there are too many. When too few
// cells pass, the remaining entries take the most frequent other cells
// (ties in cell order), and only then black, so a photo of many rare colours
// does not come out black. Progress (0..100) is reported while selecting;
// last_percent is the quantizer's own last report.
void QuantizeColors(const TDibGraphic& graphic, TLogPalette& palette, int max_colors,
                    uint8_t& last_percent, const TDedaravuProgressEvent& on_progress);

// Orders candidates so that the first max_colors are spread apart: the one
// nearest to white first, then each time the candidate with the smallest
// sum of (1 << 30) / (squared distance) to those chosen.
void SelectColors(std::vector<TPaletteEntry>& candidates, int max_colors, uint8_t& last_percent,
                  const TDedaravuProgressEvent& on_progress);

}  // namespace imaging
