// The colour quantizer: an optimised palette of at most 256 entries from a
// histogram of 15-bit colours.
//
// A colour's cell is (red shr 3) + (green shr 3) x 32 + (blue shr 3) x 1024;
// a cell stands for its lower corner (each 5-bit value shifted left by 3).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/dib_graphic.h"

namespace imaging {

// Fills Palette with MaxColors entries (at most 256) for Graphic: the cells
// counted more often than a threshold that grows with the number of distinct
// cells, spread apart by SelectColors when there are too many. When too few
// cells pass, the remaining entries take the most frequent other cells
// (ties in cell order), and only then black, so a photo of many rare colours
// does not come out black. Progress (0..100) is reported while selecting;
// LastPercent is the quantizer's own last report.
void QuantizeColors(const TDibGraphic& Graphic, TLogPalette& Palette, int MaxColors,
                    uint8_t& LastPercent, const TDedaravuProgressEvent& OnProgress);

// Orders Candidates so that the first MaxColors are spread apart: the one
// nearest to white first, then each time the candidate with the smallest
// sum of 2^30 div (squared distance) to those chosen.
void SelectColors(std::vector<TPaletteEntry>& Candidates, int MaxColors, uint8_t& LastPercent,
                  const TDedaravuProgressEvent& OnProgress);

}  // namespace imaging
