// The anti-alias reduction of a black-and-white picture to 256 grays, used
// to show a large scan at a small size: each destination pixel is the share
// of white (bit 1) in its span of source pixels.
#pragma once

#include "imaging/transforms/image_transform.h"

namespace imaging {

class TAntiAliasTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TAntiAliasTransform"; }
  // Only a black-and-white picture is changed.
  void Apply(TDibGraphic& graphic) override;
  // Any other source is copied as it is.
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

  int Width = 0;   // 0: the source's width
  int Height = 0;  // 0: the source's height
};

}  // namespace imaging
