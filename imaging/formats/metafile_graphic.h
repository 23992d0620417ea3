// TMetaFileGraphic: Windows metafiles (enhanced and Windows) as true-colour
// pictures. Reading plays the metafile onto a picture of the size its header
// gives, filled with BackgroundColor first; writing records the picture as an
// enhanced metafile, whatever the file name's extension.
//
// The player draws, so it lives with the desktop layer and is installed at
// start-up; this library stays free of it.
#pragma once

#include <functional>
#include <vector>

#include "imaging/dib_graphic.h"

namespace imaging {

// Plays the metafile bytes onto Target, a true-colour picture of the
// metafile's size already filled with the background.
using TMetafilePlayer = std::function<void(const std::vector<uint8_t>& metafile, TDibGraphic& target)>;
void SetMetafilePlayer(TMetafilePlayer player);

class TMetaFileGraphic : public TDibGraphic {
 public:
  static constexpr const char* kClassName = "TMetaFileGraphic";
  // An enhanced metafile (record type 1 at 0, " EMF" at 40 of the first 100
  // bytes) or a placeable Windows metafile (key 0x9AC6CDD7).
  static bool CanLoadFromStream(base::TStream& stream);
  TDibGraphicClass ClassType() const override { return DibGraphicClassOf<TMetaFileGraphic>(); }

  void ReadImage(base::TStream& stream, int image_index) override;
  void SaveToStream(base::TStream& stream) override;

  // Undrawn parts of a metafile come out in this colour (default white).
  TRGBQuad BackgroundColor() const { return background_color_; }
  void SetBackgroundColor(TRGBQuad value) { background_color_ = value; }

 private:
  TRGBQuad background_color_ = MakeRgbQuad(255, 255, 255);
};

// "WMF" as "Windows meta file" and "EMF" as "Enhanced meta file".
void RegisterMetaFileGraphic();

}  // namespace imaging
