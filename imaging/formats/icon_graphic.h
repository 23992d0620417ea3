// TIconGraphic: Windows icons as true-colour pictures. Reading draws the
// icon's first image (a DIB with its mask, or a PNG) over BackgroundColor; writing makes a
// 32 x 32 opaque icon of the picture's top-left corner (a larger picture is
// cut at the right and bottom, a smaller one leaves the rest black).
#pragma once

#include <vector>

#include "imaging/dib_graphic.h"

namespace imaging {

// The icon size of the system, which every written icon has.
constexpr int kSystemIconSize = 32;

class TIconGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TIconGraphic";
  // The directory's type is 0 or 1, its count above 0, and the first
  // entry's width and height are each 16, 32 or 64.
  static bool CanLoadFromStream(base::TStream& stream);
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TIconGraphic>(); }

  void ReadImage(base::TStream& stream, int image_index) override;
  void SaveToStream(base::TStream& stream) override;

  // Transparent parts of an icon come out in this colour (default white).
  TRGBQuad BackgroundColor() const { return background_color_; }
  void SetBackgroundColor(TRGBQuad value) { background_color_ = value; }

 private:
  void ReadPngImage(const std::vector<uint8_t>& png);
  TRGBQuad background_color_ = MakeRgbQuad(255, 255, 255);
};

// "ICO" as "Windows icon".
void RegisterIconGraphic();

}  // namespace imaging
