// Windows 3.0 and OS/2 1.x/2.x bitmaps, file type 0 of the bitmap codec module.
//
// Layout, little-endian:
//   optional OS/2 bitmap array header, 14 bytes:
//        0    2 "BA"
//        2   12 size, offset of the next array header, display width, height
//   file header, 14 bytes (its position is the base):
//        0    2 "BM"
//        2    4 file size
//        6    4 hot spot x and y (16 bits each)
//       10    4 offset of the pixel data from the start of the stream
//   info header at base + 14, starting with its size cbFix (4):
//     cbFix 12 (OS/2 1.x): width, height, planes, bit count (16 bits each);
//        then 2^bits palette entries of blue, green, red
//     cbFix 16..64 (Windows 3.0 is 40, OS/2 2.x up to 64): width (4),
//        height (4), planes (2), bit count (2), then as far as cbFix reaches:
//        compression (4: 0 none, 1 RLE8, 2 RLE4), image size (4), pixels per
//        metre x and y (4 each), colours used (4), colours important (4) and
//        the OS/2 2.x fields; then colours-used entries of blue, green, red, 0
//   pixel rows, bottom-up, each padded to a multiple of 4 bytes.
//
// Header options: "inv" keeps a 1-bit palette in file order (else its two
// entries are exchanged), "invb" inverts every pixel bit. Writer options:
// "1.1" (OS/2 1.1), "win" / "2.0" (Windows 3.0, the default), "inv", "invb",
// "darkfg", "lightfg".
#pragma once

#include "imaging/formats/bcm_codec.h"

namespace imaging {

enum : int {
  kBmpBadPlanes = 300,
  kBmpBadBitCount = 301,
  kBmpBadCbFix = 302,
  kBmpBadCompression = 303,
  kBmpNoSuchBitmap = 304,
};

const BcmCodecOps& BcmBitmapCodec();

}  // namespace imaging
