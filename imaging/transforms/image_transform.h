// TImageTransform: the base of every picture transform, and
// TImageFormatTransform, the conversion between image formats.
//
// Calling convention: create, set the parameters and OnProgress, call Apply
// (in place) or ApplyOnDest (source into a different dest picture, which the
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
  // result back, so a failure leaves graphic as it was.
  virtual void Apply(TDibGraphic& graphic);
  // source and dest are different pictures. The base raises EDedaravuError
  // "Method "ApplyOnDest" not implemented for <class> class".
  virtual void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest);

  TDedaravuProgressEvent OnProgress;

  // Fires OnProgress (Sender: this transform) when the percent changes.
  void Progress(int64_t position, int64_t min, int64_t max);

 protected:
  // LastPercent = kNoPercentYet, then 0 % reported.
  void StartProgress();
  void EndProgress() { Progress(100, 0, 100); }

  uint8_t LastPercent = kNoPercentYet;
};

// dest becomes a picture of width x height in source's format, palette and
// resolution (all pixels index 0 or black).
void NewImageLike(const TDibGraphic& source, TDibGraphic& dest, int64_t width, int64_t height);

// Copies one pixel between pictures of one format: the palette index of a
// paletted picture, the colour of a true-colour one.
inline void CopyPixel(const TDibGraphic& source, int sx, int sy, TDibGraphic& dest, int dx, int dy) {
  if (source.ImageFormat() == ifTrueColor) {
    dest.SetPixels(dx, dy, source.Pixels(sx, sy));
  } else {
    dest.SetPaletteIndex(dx, dy, source.PaletteIndex(sx, sy));
  }
}

class TImageFormatTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TImageFormatTransform"; }

  // Nothing happens when graphic is already in DestFormat.
  void Apply(TDibGraphic& graphic) override;
  // Converts always, also to the same format.
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

  TImageFormat DestFormat = ifTrueColor;
  // The palette of a 16- or 256-colour result: filled by the quantizer, given
  // by the caller, or (when empty) set to the format's default palette.
  TLogPalette Palette;
  bool Quantize = true;
  bool Dither = true;

 private:
  const TLogPalette* ChoosePalette(const TDibGraphic& source);
  void ConvertPlain(const TDibGraphic& source, TDibGraphic& dest);
  void ConvertDithered(const TDibGraphic& source, TDibGraphic& dest);
};

}  // namespace imaging
