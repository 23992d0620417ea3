// TBitmapGraphic: Windows and OS/2 bitmap files. Reads through the bitmap
// codec module (keeping a 1-bit palette in file order) and, for what the
// codec refuses (top-down rows, 16 and 32 bits, bit fields), through the
// fallback reader; writes a Windows 3.0 bitmap straight from the picture's
// own header and pixel memory:
//   offset size meaning
//        0    2 "BM"
//        2    4 file size: 54 + palette bytes + image size
//        6    4 reserved, 0
//       10    4 data offset: 54 + palette bytes
//       14   40 the picture's info header as it stands
//       54    . colour table, 4 bytes an entry (none for true colour)
//        .    . the pixel memory, bottom-up
#pragma once

#include <functional>

#include "imaging/dib_graphic.h"

namespace imaging {

// Loads a bitmap file from the start of the stream into the picture when the
// codec module refused it. The default is our own reader.
using TBitmapFallbackLoader = std::function<void(base::TStream& stream, TDibGraphic& graphic)>;
void SetBitmapFallbackLoader(TBitmapFallbackLoader loader);

class TBitmapGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TBitmapGraphic";
  // True for "BM".
  static bool CanLoadFromStream(base::TStream& stream);
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TBitmapGraphic>(); }

  void ReadImage(base::TStream& stream, int image_index) override;
  void SaveToStream(base::TStream& stream) override;
};

// "BMP" as "Bitmap file".
void RegisterBitmapGraphic();

}  // namespace imaging
