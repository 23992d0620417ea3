// The headers of Windows metafiles, as far as the picture class and the
// player need them: the kind of file, its size in pixels and where its
// records start.
//
// Enhanced metafile: the first record is the header record, little-endian:
//   offset size meaning
//        0    4 record type 1
//        4    4 record size (88 or more)
//        8   16 bounds: left, top, right, bottom in device pixels, inclusive
//       24   16 frame: left, top, right, bottom in 0.01 mm
//       40    4 signature 0x464D4520 (" EMF")
//       44    4 version 0x10000
//       48    4 bytes of the whole metafile
//       52    4 record count
//       56    2 object table size
//       58    2 reserved
//       60    8 description length and offset
//       68    4 palette entries
//       72    8 reference device in pixels (cx, cy)
//       80    8 reference device in millimetres (cx, cy)
// Placeable Windows metafile header, 22 bytes, then the standard header:
//        0    4 key 0x9AC6CDD7
//        4    2 handle (0)
//        6    8 bounding box left, top, right, bottom in logical units
//       14    2 logical units per inch
//       16    4 reserved
//       20    2 checksum
// Standard Windows metafile header, 18 bytes: type (2: 1 or 2), header size
// in words (2: 9), version (2), size in words (4), object count (2), largest
// record in words (4), unused (2). Records: size in words (4), function (2),
// parameters.
#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

enum class TMetafileKind { Emf, PlaceableWmf, Wmf };

struct TMetafileHeader {
  TMetafileKind kind = TMetafileKind::Emf;
  // The picture's size in pixels: an EMF's frame in pixels of its reference
  // device; a placeable WMF's box at the screen's resolution; a plain WMF's
  // first window extent.
  int64_t width = 0;
  int64_t height = 0;
  // EMF: frame origin in device pixels, device pixels per millimetre.
  double frame_left = 0, frame_top = 0;
  double pixels_per_mm_x = 96 / 25.4, pixels_per_mm_y = 96 / 25.4;
  // WMF: the box (or window) in logical units.
  int box_left = 0, box_top = 0, box_width = 0, box_height = 0;
  int64_t records_offset = 0;  // first record after the header(s)
  int64_t records_end = 0;     // end of the records within the bytes
  int object_count = 0;
};

// Parses the header; raises EDedaravuError "Metafile is not valid" when the
// bytes hold no metafile or its size is not positive.
TMetafileHeader ParseMetafileHeader(const std::vector<uint8_t>& bytes);

}  // namespace imaging
