// TImageTransform: the base of every picture transform, and
// TImageFormatTransform, the conversion between image formats.
//
// Calling convention: create, set the parameters and OnProgress, call Apply
// (in place) or ApplyOnDest (Source into a different Dest picture, which the
// transform allocates), destroy. A transform keeps no picture between calls.
//
// Progress convention: 0 % first, then one report per row or column, 100 %
// last; each percentage is reported once; the Sender is the transform.
#pragma once

#include <cstdint>

#include "imaging/dib_graphic.h"

namespace imaging {

class TImageTransform {
 public:
  virtual ~TImageTransform() = default;

  virtual const char* ClassName() const { return "TImageTransform"; }

  // The base runs ApplyOnDest into a temporary picture and assigns the
  // result back, so a failure leaves Graphic as it was.
  virtual void Apply(TDibGraphic& Graphic);
  // Source and Dest are different pictures. The base raises EDedaravuError
  // "Method "ApplyOnDest" not implemented for <class> class".
  virtual void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest);

  TDedaravuProgressEvent OnProgress;

  // Fires OnProgress (Sender: this transform) when the percent changes.
  void Progress(int64_t Position, int64_t Min, int64_t Max);

 protected:
  // LastPercent := 255 and 0 % reported.
  void StartProgress();
  void EndProgress() { Progress(100, 0, 100); }

  uint8_t LastPercent = kNoPercentYet;
};

// Dest := a picture of Width x Height in Source's format, palette and
// resolution (all pixels index 0 or black).
void NewImageLike(const TDibGraphic& Source, TDibGraphic& Dest, int64_t Width, int64_t Height);

// Copies one pixel between pictures of one format: the palette index of a
// paletted picture, the colour of a true-colour one.
inline void CopyPixel(const TDibGraphic& Source, int SX, int SY, TDibGraphic& Dest, int DX, int DY) {
  if (Source.ImageFormat() == ifTrueColor) {
    Dest.SetPixels(DX, DY, Source.Pixels(SX, SY));
  } else {
    Dest.SetPaletteIndex(DX, DY, Source.PaletteIndex(SX, SY));
  }
}

class TImageFormatTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TImageFormatTransform"; }

  // Nothing happens when Graphic is already in DestFormat.
  void Apply(TDibGraphic& Graphic) override;
  // Converts always, also to the same format.
  void ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) override;

  TImageFormat DestFormat = ifTrueColor;
  // The palette of a 16- or 256-colour result: filled by the quantizer, given
  // by the caller, or (when empty) set to the format's default palette.
  TLogPalette Palette;
  bool Quantize = true;
  bool Dither = true;

 private:
  const TLogPalette* ChoosePalette(const TDibGraphic& Source);
  void ConvertPlain(const TDibGraphic& Source, TDibGraphic& Dest);
  void ConvertDithered(const TDibGraphic& Source, TDibGraphic& Dest);
};

}  // namespace imaging
