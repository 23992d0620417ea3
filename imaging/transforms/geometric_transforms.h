// Transforms that move pixels: flips, rotation, shear and crop. Results keep
// the source's format, palette and resolution; paletted pixels move as
// indices. Every size is computed in 64 bits and refused by NewImage when it
// is beyond the limits; every destination write is inside the destination.
#pragma once

#include "imaging/transforms/image_transform.h"

namespace imaging {

class TFlipHorizontalTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TFlipHorizontalTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
};

class TFlipVerticalTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TFlipVerticalTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
};

// Clockwise by Angle degrees. Whole angles (within 0.005) of 0, 90, 180 and
// 270 (after reduction modulo 360) move pixels exactly; other angles map each
// destination pixel back into the source and fill the rest with FillColor.
class TRotateTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TRotateTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  double Angle = 90.0;
  TRGBQuad FillColor = MakeRgbQuad(255, 255, 255);

 private:
  void RotateWhole(const TDibGraphic& source, TDibGraphic& dest, int quarter);
  void RotateFree(const TDibGraphic& source, TDibGraphic& dest);
};

// Horizontal: rows shifted by (Y + 0.5) x -sin(Angle); vertical: columns
// shifted by (X + 0.5) x tan(Angle / 2). Each pixel carries the fraction of
// its neighbour.
class TShearTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TShearTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  bool Horizontal = false;
  double Angle = 0.0;
};

// UseRect False: Top, Left, Bottom, Right are margins to cut away; True: the
// rectangle itself (Bottom and Right exclusive). The rectangle is clipped to
// the picture; nothing left raises EDedaravuError "Invalid crop parameters".
class TCropTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TCropTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  int Top = 0;
  int Left = 0;
  int Bottom = 0;
  int Right = 0;
  bool UseRect = false;
};

}  // namespace imaging
