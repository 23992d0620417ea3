// The tone transforms: negative, contrast, brightness, gamma and the
// conversion to gray, with the hue/saturation/lightness conversions that
// contrast and brightness work in.
#pragma once

#include "imaging/transforms/image_transform.h"

namespace imaging {

// Hue H (0..1, -1 for grays), saturation S and lightness L, single precision.
struct THsl {
  float H = -1, S = 0, L = 0;
};
THsl RgbToHsl(TRGBQuad Color);
TRGBQuad HslToRgb(const THsl& Hsl);

// Inverts every colour; a 16- or 256-colour picture keeps its indices and
// gets the inverted palette. Applying it twice restores the picture.
class TNegativeTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TNegativeTransform"; }
  void Apply(TDibGraphic& Graphic) override;
  void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) override;
};

// Lightness moved halfway toward (Increase) or away from the sine curve
// through the middle gray.
class TContrastTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TContrastTransform"; }
  void Apply(TDibGraphic& Graphic) override;
  void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) override;
  bool Increase = true;
};

// Lightness + Brightness / 100; Brightness is kept within -100..100.
class TBrightnessTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TBrightnessTransform"; }
  void Apply(TDibGraphic& Graphic) override;
  void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) override;
  double Brightness() const { return brightness_; }
  void SetBrightness(double Value);

 private:
  double brightness_ = 5.0;
};

// Channel := 255 x (channel / 255) ^ (1 / Gamma); Gamma is kept within
// 0.1..7.0. The result is true colour.
class TGammaTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TGammaTransform"; }
  void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) override;
  double Gamma() const { return gamma_; }
  void SetGamma(double Value);

 private:
  double gamma_ = 1.0;
};

// Gray := (red x Wr + green x Wg + blue x Wb) div 1000 with the weights in
// thousandths, into DestFormat with its default palette.
class TConvertToGrayTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TConvertToGrayTransform"; }
  void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) override;
  double RedWeight = 0.299;
  double GreenWeight = 0.587;
  double BlueWeight = 0.114;
  TImageFormat DestFormat = ifGray256;
};

}  // namespace imaging
