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
THsl RgbToHsl(TRGBQuad color);
TRGBQuad HslToRgb(const THsl& hsl);

// Inverts every colour; a 16- or 256-colour picture keeps its indices and
// gets the inverted palette. Applying it twice restores the picture.
class TNegativeTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TNegativeTransform"; }
  void Apply(TDibGraphic& graphic) override;
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
};

// Lightness moved halfway toward (Increase) or away from the sine curve
// through the middle gray.
class TContrastTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TContrastTransform"; }
  void Apply(TDibGraphic& graphic) override;
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  bool Increase = true;
};

// Lightness + Brightness / 100; Brightness is kept within -100..100.
class TBrightnessTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TBrightnessTransform"; }
  void Apply(TDibGraphic& graphic) override;
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  double Brightness() const { return brightness_; }
  void SetBrightness(double value);

 private:
  double brightness_ = 5.0;
};

// channel = 255 * pow(channel / 255.0, 1 / Gamma); Gamma is kept within
// 0.1..7.0. The result is true colour.
class TGammaTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TGammaTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  double Gamma() const { return gamma_; }
  void SetGamma(double value);

 private:
  double gamma_ = 1.0;
};

// gray = (red * Wr + green * Wg + blue * Wb) / 1000 with the weights in
// thousandths, into DestFormat with its default palette.
class TConvertToGrayTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TConvertToGrayTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  double RedWeight = 0.299;
  double GreenWeight = 0.587;
  double BlueWeight = 0.114;
  TImageFormat DestFormat = ifGray256;
};

}  // namespace imaging
