/*
 * Gives transforms their in-place call, their progress reports and the conversion between picture
 * formats. Apply runs the virtual ApplyOnDest into a temporary picture and assigns that back, so a
 * derived class can supply ApplyOnDest alone. LastPercent carries the progress state from one
 * report to the next. A format conversion first settles the palette, then creates the destination
 * with it, then fills it plainly or with dithering.
 */
#include "imaging/transforms/image_transform.h"

#include <array>
#include <string>
#include <vector>

#include "imaging/arithmetic.h"
#include "imaging/transforms/quantize.h"

namespace imaging {

void TImageTransform::Apply(TDibGraphic& graphic) {
  // ApplyOnDest reads the source while it writes the result, so they need separate pictures; if it
  // throws, graphic is still unchanged.
  TDibGraphic result;
  ApplyOnDest(graphic, result);
  graphic.Assign(&result);
}

void TImageTransform::ApplyOnDest(const TDibGraphic&, TDibGraphic&) {
  throw EDedaravuError(std::string("Method \"ApplyOnDest\" not implemented for ") + ClassName() +
                       " class");
}

void TImageTransform::StartProgress() {
  // Forgets the percentage of an earlier run, so a transform can be used again and report from the
  // start.
  LastPercent = kNoPercentYet;
  Progress(0, 0, 100);
}

void TImageTransform::Progress(int64_t position, int64_t min, int64_t max) {
  LastPercent = FireProgress(this, position, min, max, OnProgress, LastPercent);
}

void NewImageLike(const TDibGraphic& source, TDibGraphic& dest, int64_t width, int64_t height) {
  dest.NewImage(width, height, source.ImageFormat(), source.LogPalette(), source.XDpi(), source.YDpi());
}

void TImageFormatTransform::Apply(TDibGraphic& graphic) {
  if (graphic.ImageFormat() == DestFormat && !graphic.IsEmpty()) return;
  TImageTransform::Apply(graphic);
}

const TLogPalette* TImageFormatTransform::ChoosePalette(const TDibGraphic& source) {
  if (DestFormat != ifColor16 && DestFormat != ifColor256) return nullptr;
  const int colours = DestFormat == ifColor16 ? 16 : 256;
  // Quantizing writes its colours into Palette, so a palette set by the caller counts only with
  // Quantize off.
  if (Quantize) {
    // The quantizer fills 0..50 % when dithering follows, else 0..100 %.
    const int64_t max = Dither ? 200 : 99;
    TDedaravuProgressEvent hook;
    if (OnProgress) hook = [this, max](const void*, uint8_t p) { Progress(p, 0, max); };
    uint8_t quantizer_percent = kNoPercentYet;
    QuantizeColors(source, Palette, colours, quantizer_percent, hook);
  } else if (Palette.palNumEntries == 0) {
    Palette = *DefaultPalette(DestFormat);
  }
  return &Palette;
}

void TImageFormatTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  StartProgress();
  const TLogPalette* palette = ChoosePalette(source);
  dest.NewImage(source.Width(), source.Height(), DestFormat, palette, source.XDpi(), source.YDpi());
  // True colour stores each value exactly, so there would be no error to spread.
  if (Dither && DestFormat != ifTrueColor) {
    ConvertDithered(source, dest);
  } else {
    ConvertPlain(source, dest);
  }
  EndProgress();
}

// Each pixel gets its nearest colour of the destination's palette.
void TImageFormatTransform::ConvertPlain(const TDibGraphic& source, TDibGraphic& dest) {
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) dest.SetPixels(x, y, source.Pixels(x, y));
}

namespace {

using Rgb = std::array<int64_t, 3>;  // red, green, blue

Rgb ChannelsOf(TRGBQuad c) { return Rgb{c.rgbRed, c.rgbGreen, c.rgbBlue}; }

TRGBQuad ColourOf(const Rgb& v) {
  return MakeRgbQuad(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
}

// target += weight * error / 16 per channel, kept within 0..255.
void Spread(Rgb& target, const Rgb& error, int weight) {
  for (size_t k = 0; k < 3; ++k) target[k] = EnsureRangeInt(target[k] + weight * error[k] / 16, 0, 255);
}

}  // namespace

// Floyd-Steinberg in integers. The carried error is kept within 0..255 like
// the values, so only positive errors reach the next row.
void TImageFormatTransform::ConvertDithered(const TDibGraphic& source, TDibGraphic& dest) {
  const int width = source.Width();
  const int height = source.Height();
  std::vector<Rgb> value(static_cast<size_t>(width));
  std::vector<Rgb> carried(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    // After quantizing, the rows cover the second half: with height 101, row 0 reports 50, row 50
    // reports 75 and row 100 reports 100.
    Progress(Quantize ? y + (height - 1 - y) / 2 : y, 0, height - 1);
    for (size_t i = 0; i < value.size(); ++i) {
      const Rgb p = ChannelsOf(source.Pixels(static_cast<int>(i), y));
      for (size_t k = 0; k < 3; ++k) value[i][k] = EnsureRangeInt(carried[i][k] + p[k], 0, 255);
      // Emptied once used, since the same slot now collects errors for the next row.
      carried[i] = Rgb{};
    }
    dest.SetPixels(0, y, ColourOf(value[0]));
    // The first and last columns spread no error, which keeps i - 1 and i + 1 inside the row.
    for (int x = 1; x < width - 1; ++x) {
      const size_t i = static_cast<size_t>(x);
      dest.SetPixels(x, y, ColourOf(value[i]));
      // Read back to learn which colour the palette really gave. With 100 stored as 0, the shares
      // are 43, 18, 31 and 6; the remaining 2 are lost to truncation.
      const Rgb stored = ChannelsOf(dest.Pixels(x, y));
      const Rgb error{value[i][0] - stored[0], value[i][1] - stored[1], value[i][2] - stored[2]};
      Spread(value[i + 1], error, 7);
      Spread(carried[i - 1], error, 3);
      Spread(carried[i], error, 5);
      Spread(carried[i + 1], error, 1);
    }
    // A row of one pixel was already written as column 0.
    if (width > 1) dest.SetPixels(width - 1, y, ColourOf(value[static_cast<size_t>(width - 1)]));
  }
}

}  // namespace imaging
