// Windows icon files: reading one image and writing a one-image icon.
//
// Layout, little-endian:
//   icon directory, 6 bytes: reserved (2, 0), type (2: 1 icon, 2 cursor),
//     image count (2)
//   directory entries, 16 bytes each:
//        0    1 width (0 means 256)
//        1    1 height (0 means 256)
//        2    1 colour count
//        3    1 reserved
//        4    2 planes (cursor: hot spot x)
//        6    2 bit count (cursor: hot spot y)
//        8    4 bytes of the image
//       12    4 offset of the image from the start of the file
//   an image is a PNG file or a DIB: a 40-byte (or longer) info header whose
//     height counts the colour rows and the mask rows, the colour table,
//     the colour rows bottom-up, then the AND mask rows (1 bit a pixel, set:
//     the screen shows through), every row padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace imaging {

// An icon file that cannot be read; the message says why.
class EIconError : public base::Exception {
 public:
  using base::Exception::Exception;
};

constexpr int64_t kIconDirectorySize = 6;
constexpr int64_t kIconEntrySize = 16;

// One decoded icon image, top row first.
struct TIconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;  // 4 bytes a pixel: blue, green, red, alpha
  std::vector<uint8_t> mask;  // 1 where the AND mask lets the screen through
  bool has_alpha = false;     // a 32-bit image whose alpha bytes are used
  std::vector<uint8_t> png;   // the image's bytes when it is a PNG file
};

// Reads the first image of the icon file that starts at the stream's
// position. Every size and offset is checked against the stream; a PNG image
// is handed back undecoded in `png`.
TIconImage ReadIconImage(base::TStream& stream);

// Writes an icon of one opaque 24-bit image of width x height pixels given
// as blue, green, red rows, top row first.
void WriteIconFile(base::TStream& stream, int width, int height, const std::vector<uint8_t>& bgr);

}  // namespace imaging
