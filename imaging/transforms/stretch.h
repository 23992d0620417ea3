// The two plain stretches of a whole picture onto a whole, already allocated
// destination: nearest pixel (pixels dropped or repeated) and area average
// (each destination pixel the mean of the source pixels it covers; used for
// every thumbnail). Paletted destinations store the nearest entry; between
// pictures of one paletted format and palette the nearest-pixel stretch
// copies indices.
#pragma once

#include "imaging/dib_graphic.h"

namespace imaging {

void StretchNearest(const TDibGraphic& source, TDibGraphic& dest);
void StretchAreaAverage(const TDibGraphic& source, TDibGraphic& dest);

}  // namespace imaging
