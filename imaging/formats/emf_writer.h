// Writes a picture as an enhanced metafile of three records: the header,
// one stretch-DIB record holding the picture's own bitmap header, colour
// table and pixels, drawn at (0, 0) at its size, and the end record.
//
// Stretch-DIB record (type 81), little-endian:
//   offset size meaning
//        0    8 type, size
//        8   16 bounds, inclusive device pixels
//       24   16 destination x, y; source x, y
//       40    8 source width, height
//       48   16 bitmap info offset and size, pixel offset and size (from the
//               record's start)
//       64    4 colour usage (0: RGB colour table)
//       68    4 raster operation (SRCCOPY 0x00CC0020)
//       72    8 destination width, height
//       80    . bitmap info, then the pixels
// The reference device has 96 pixels per inch (960 pixels in 254 mm), and
// the frame is the picture's size in 0.01 mm at that resolution, so readers
// get the picture's size back in pixels.
#pragma once

#include "imaging/dib_graphic.h"
#include "platform/base/stream.h"

namespace imaging {

void WriteEmfOfPicture(base::TStream& stream, const TDibGraphic& picture);

}  // namespace imaging
