// TPcxGraphic: ZSoft PCX pictures through the bitmap codec module. The
// resolution lives in the PCX header (offset 12: horizontal, offset 14:
// vertical dots per inch, 16 bits each); the codec leaves it 0 and the
// picture class reads and patches it.
#pragma once

#include "imaging/dib_graphic.h"

namespace imaging {

class TPcxGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TPcxGraphic";
  // Byte 0 is 10, the version 0, 2, 3, 4 or 5, the encoding 1 and the bits
  // per plane 1, 2, 4 or 8 (of the first 128 bytes).
  static bool CanLoadFromStream(base::TStream& stream);
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TPcxGraphic>(); }

  // Reads the PCX starting at the stream's position (image_index unused).
  void ReadImage(base::TStream& stream, int image_index) override;
  // Writes at the position and leaves the stream at the end of the PCX.
  void SaveToStream(base::TStream& stream) override;
};

// "PCX" and "PCC" as "ZSoft PC Paintbrush".
void RegisterPcxGraphic();

}  // namespace imaging
