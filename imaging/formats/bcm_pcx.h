// ZSoft PCX, file type 1 of the bitmap codec module.
//
// The 128-byte header, little-endian:
//   offset size meaning
//        0    1 manufacturer, 10
//        1    1 version (0, 1, 2, 3 and 5 are read; written as 5)
//        2    1 encoding, 1 (run-length)
//        3    1 bits per pixel of one plane (1, 4 or 8)
//        4    8 window xmin, ymin, xmax, ymax (16 bits each)
//       12    4 horizontal and vertical resolution (16 bits each)
//       16   48 16-colour palette, red, green, blue
//       64    1 reserved
//       65    1 number of planes
//       66    2 bytes per line of one plane (even when written)
//       68    2 palette information, 1
//       70   58 filler
// Image data starts at 128; each plane line is run-length coded (a byte of
// 0xC0 and above carries a count of 0..63 for the byte after it). An 8-bit
// file ends with a 769-byte trailer: 12, then 256 x red, green, blue.
//
// Bits per plane / planes read: 1/1 (1 bit), 1/4 (4 bits, plane k is bit k),
// 4/1 (packed 4 bits), 8/1 (8 bits), 8/3 (24 bits: red, green, blue planes).
// Header option "trunc": a run crossing a line's end is dropped instead of
// continuing on the next plane line.
#pragma once

#include "imaging/formats/bcm_codec.h"

namespace imaging {

enum : int {
  kPcxBadVersion = 700,
  kPcxBadEncoding = 701,
  kPcxBadPlanes = 702,
  kPcxBadTrailer = 703,
};

constexpr int64_t kPcxHeaderSize = 128;
constexpr int64_t kPcxTrailerSize = 769;

const BcmCodecOps& BcmPcxCodec();

}  // namespace imaging
