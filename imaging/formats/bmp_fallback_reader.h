// A small reader for the bitmap files the codec module refuses: top-down
// rows (negative height), 16 and 32 bits per pixel, bit-field masks and the
// Windows V4/V5 headers. Uncompressed or bit-field data only.
//
// Layout read, little-endian:
//   offset size meaning
//        0    2 "BM"
//       10    4 offset of the pixel data from the start of the stream
//       14    4 info header size: 12 (OS/2 1.x) or 16..124
//       18      OS/2 1.x: width, height, planes, bit count (16 bits each);
//               else width (4), height (4, negative: top-down), planes (2),
//               bit count (2), compression (4: 0 or 3 = bit fields), image
//               size (4), pixels per metre x, y (4 each), colours used (4)
//       54   12 red, green, blue masks of a 40-byte header with bit fields
//               (inside the header for sizes of 52 and more)
// Palette entries (bits 1, 4, 8) follow the header and masks: blue, green,
// red (and 0 unless the header is 12 bytes).
#pragma once

#include "imaging/dib_graphic.h"
#include "platform/base/stream.h"

namespace imaging {

// Reads the bitmap file at the start of the stream into the picture: 1, 4
// and 8 bits keep their palette, 16, 24 and 32 bits become true colour.
// Raises EDedaravuError "Bitmap image is not valid" for anything else.
void ReadBitmapFallback(base::TStream& stream, TDibGraphic& graphic);

}  // namespace imaging
