// Truevision Targa/Vista, file type 2 of the bitmap codec module.
//
// The 18-byte header, little-endian:
//   offset size meaning
//        0    1 identification field length (the field follows the header)
//        1    1 colour map type (0 none, 1 present)
//        2    1 image type: 1/9 colour-mapped, 2/10 true colour, 3/11 gray;
//               the second of each pair is run-length coded
//        3    2 first colour map entry index
//        5    2 colour map length (entries)
//        7    1 colour map entry size (bits)
//        8    4 x and y origin (ignored)
//       12    2 width
//       14    2 height
//       16    1 pixel depth: 8 for types 1/9 (24-bit map) and 3/11;
//               16, 24 or 32 for types 2/10
//       17    1 image descriptor (0x20: the first row is the top row)
// Pixels: 8 bits an index or gray level; 16 bits a word of 5 bits each of
// red (10-14), green (5-9), blue (0-4); 24 bits blue, green, red; 32 bits
// blue, green, red and a fourth byte. A run-length packet header h < 128 is
// followed by h + 1 pixels, h >= 128 by one pixel repeated h - 127 times;
// packets may cross rows.
//
// Images come out as 8 bits (colour-mapped or gray) or 24 bits. The writer
// writes uncompressed types 1 and 2; options "16", "24", "32" choose the depth
// of a 24-bit image, "yup" (default) and "ydown" the row order.
#pragma once

#include "imaging/formats/bcm_codec.h"

namespace imaging {

enum : int {
  kTgaBadDepth = 400,
  kTgaBadType = 401,
  kTgaBadMapEntry = 402,
};

constexpr int64_t kTgaHeaderSize = 18;

const BcmCodecOps& BcmTargaCodec();

}  // namespace imaging
