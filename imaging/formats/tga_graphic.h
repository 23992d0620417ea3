// TTgaGraphic: Truevision Targa and Vista pictures through the bitmap codec
// module. Targa loads replace the picture model's own load, so multi-frame
// loading and the image index do not apply; the resolution is the screen's.
#pragma once

#include "imaging/dib_graphic.h"
#include "platform/base/exception.h"

namespace imaging {

class ETgaError : public base::Exception {
 public:
  using base::Exception::Exception;
};

class TTgaGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TTgaGraphic";
  // A weak test of the 18-byte header: image type 1 or 9 with depth 8 and a
  // 24-bit colour map, 2 or 10 with depth 16, 24 or 32, 3 or 11 with depth 8.
  static bool CanLoadFromStream(base::TStream& stream);
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TTgaGraphic>(); }

  void LoadFromStream(base::TStream& stream) override;
  // An uncompressed, bottom-up Targa: colour-mapped for the 8-bit formats,
  // 24-bit true colour for ifTrueColor; other formats raise "TARGA image must
  // be true color or 8 bit with palette".
  void SaveToStream(base::TStream& stream) override;
};

// "TGA" "Truevision Targa", "VST" "Truevision Vista", "AFI" "Truevision Targa".
void RegisterTgaGraphic();

}  // namespace imaging
