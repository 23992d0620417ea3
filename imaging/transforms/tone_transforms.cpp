/*
 * Changes the tones of a picture pixel by pixel. Contrast and brightness share MapLightness, which
 * takes each pixel to HSL, alters only the lightness and converts back; the negative inverts
 * palette entries or raw bytes instead. These three work in place, and their ApplyOnDest copies
 * the source before calling Apply. Gamma and grey conversion read the source and write a newly
 * allocated dest.
 */
#include "imaging/transforms/tone_transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/arithmetic.h"

namespace imaging {

// Hue is a fraction of the colour circle, built as a position from 0 to 6 and divided by 6. Which
// channel is largest and which smallest picks the sextant, and the middle channel sets the place
// within it. Pure red takes the first branch with 5 + 1 = 6, so its H is 1, not 0.
THsl RgbToHsl(TRGBQuad color) {
  const int r = color.rgbRed, g = color.rgbGreen, b = color.rgbBlue;
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  THsl hsl;
  hsl.L = static_cast<float>(max + min) / 510.0f;
  // A grey has no hue, and d would be 0 in the divisions below; S and H keep the defaults of THsl.
  if (max == min) return hsl;
  const float m = max / 255.0f, n = min / 255.0f, d = m - n;
  hsl.S = hsl.L <= 0.5f ? d / (m + n) : d / (2.0f - m - n);
  float h;
  if (max == r) {
    h = min == g ? 5.0f + (m - b / 255.0f) / d : 1.0f - (m - g / 255.0f) / d;
  } else if (max == g) {
    h = min == b ? 1.0f + (m - r / 255.0f) / d : 3.0f - (m - b / 255.0f) / d;
  } else {
    h = min == r ? 3.0f + (m - g / 255.0f) / d : 5.0f - (m - r / 255.0f) / d;
  }
  hsl.H = h / 6.0f;
  return hsl;
}

namespace {
// Clamps before the cast, so a float error just outside 0..1 cannot wrap round to the opposite
// end.
uint8_t Channel(float value) { return static_cast<uint8_t>(EnsureRangeInt(Round(value * 255.0f), 0, 255)); }
}  // namespace

TRGBQuad HslToRgb(const THsl& hsl) {
  const float l = hsl.L, s = hsl.S;
  // m2 is the largest channel of the result and m1 the smallest; up and down are the middle
  // channel in rising and falling sextants.
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  if (s == 0 || hsl.H == -1) {
    const uint8_t v = static_cast<uint8_t>(EnsureRangeInt(SafeTrunc(l * 255.0f + 0.5f), 0, 255));
    return MakeRgbQuad(v, v, v);
  }
  const float m1 = 2.0f * l - m2;
  const float h6 = hsl.H * 6.0f;
  const int64_t sextant = SafeTrunc(h6);
  const float f = h6 - static_cast<float>(sextant);
  const float up = m1 + (m2 - m1) * f;
  const float down = m2 - (m2 - m1) * f;
  switch (sextant) {
    case 1: return MakeRgbQuad(Channel(down), Channel(m2), Channel(m1));
    case 2: return MakeRgbQuad(Channel(m1), Channel(m2), Channel(up));
    case 3: return MakeRgbQuad(Channel(m1), Channel(down), Channel(m2));
    case 4: return MakeRgbQuad(Channel(up), Channel(m1), Channel(m2));
    case 5: return MakeRgbQuad(Channel(m2), Channel(m1), Channel(down));
    // Takes sextant 0 and also 6, which pure red produces: there f is 0, up equals m1, and the
    // result is 255, 0, 0 again.
    default: return MakeRgbQuad(Channel(m2), Channel(up), Channel(m1));
  }
}

namespace {

// Every pixel through its lightness, one report per row.
template <class ChangeLightness, class Report>
void MapLightness(TDibGraphic& g, ChangeLightness change, Report report) {
  for (int y = 0; y < g.Height(); ++y) {
    report(y);
    for (int x = 0; x < g.Width(); ++x) {
      THsl hsl = RgbToHsl(g.Pixels(x, y));
      const float l = change(hsl.L);
      // At lightness 0 or 1, m1 and m2 coincide in HslToRgb, so the pixel turns black or white
      // whatever its hue.
      hsl.L = l >= 1.0f ? 1.0f : (l < 0.0f ? 0.0f : l);
      g.SetPixels(x, y, HslToRgb(hsl));
    }
  }
}

void InvertBytes(uint8_t* p, int64_t count) {
  for (int64_t i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
}

}  // namespace

void TNegativeTransform::Apply(TDibGraphic& graphic) {
  // Returns before StartProgress, so an empty picture reports no progress.
  if (graphic.IsEmpty()) return;
  StartProgress();
  const int height = graphic.Height();
  const TImageFormat format = graphic.ImageFormat();
  if (format == ifColor16 || format == ifColor256) {
    TLogPalette inverted = *graphic.LogPalette();
    for (int i = 0; i < inverted.palNumEntries; ++i) {
      TPaletteEntry& e = inverted.palPalEntry[i];
      e = TPaletteEntry{static_cast<uint8_t>(255 - e.peRed), static_cast<uint8_t>(255 - e.peGreen),
                        static_cast<uint8_t>(255 - e.peBlue), e.peFlags};
    }
    // The indices stay as they are and only the palette changes. NewImage installs the inverted
    // palette but starts with blank pixels, so they are kept here and copied back; format and size
    // are the same, so the bytes line up.
    TDibGraphic pixels;
    pixels.Assign(&graphic);
    graphic.NewImage(pixels.Width(), height, format, &inverted, pixels.XDpi(), pixels.YDpi());
    std::copy(pixels.Bits(), pixels.Bits() + pixels.ImageSize(), graphic.Bits());
    for (int y = 0; y < height; ++y) Progress(y, 0, height - 1);
  } else {
    // 1, 4 and 8 bits: 255 - byte inverts every index (15 - v per nibble).
    const int64_t used = format == ifTrueColor ? 3 * int64_t{graphic.Width()} : graphic.BytesPerLine();
    // In true colour only the 3 bytes per pixel are inverted, not the row padding; other formats
    // invert the whole line.
    for (int y = 0; y < height; ++y) {
      Progress(y, 0, height - 1);
      InvertBytes(graphic.ScanLine(y), used);
    }
  }
  EndProgress();
}

void TNegativeTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  dest.Assign(&source);
  Apply(dest);
}

void TContrastTransform::Apply(TDibGraphic& graphic) {
  StartProgress();
  const float k = Increase ? 1.0f : -1.0f;
  const int last = graphic.Height() - 1;
  MapLightness(
      graphic,
      [k](float l) {
        // A sine curve through 0, 0.5 and 1, which stay fixed, applied at half strength. Lightness
        // 0.75 lies about 0.104 below the curve, so it becomes about 0.802 with Increase and 0.698
        // without.
        const float a = (l - 0.5f) * std::numbers::pi_v<float>;
        return ((std::sin(a) + 1.0f) * 0.5f - l) * k * 0.5f + l;
      },
      [&](int y) { Progress(y, 0, last); });
  EndProgress();
}

void TContrastTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  dest.Assign(&source);
  Apply(dest);
}

// The limits keep the step within -1..1; either extreme already makes every pixel black or white.
void TBrightnessTransform::SetBrightness(double value) {
  brightness_ = value < -100 ? -100 : (value > 100 ? 100 : value);
}

void TBrightnessTransform::Apply(TDibGraphic& graphic) {
  StartProgress();
  const float step = static_cast<float>(brightness_ / 100.0);
  const int last = graphic.Height() - 1;
  MapLightness(graphic, [step](float l) { return l + step; }, [&](int y) { Progress(y, 0, last); });
  EndProgress();
}

void TBrightnessTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  dest.Assign(&source);
  Apply(dest);
}

// The lower limit also keeps 1 / gamma_ finite.
void TGammaTransform::SetGamma(double value) { gamma_ = value < 0.1 ? 0.1 : (value > 7.0 ? 7.0 : value); }

void TGammaTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  StartProgress();
  uint8_t table[256] = {0};
  // Entry 0 stays 0 from the initialiser. With gamma 2, entry 64 becomes sqrt(64 / 255) * 255,
  // about 128, so values above 1 brighten.
  for (int i = 1; i < 256; ++i)
    table[i] = static_cast<uint8_t>(EnsureRangeInt(Round(Power(i / 255.0L, 1.0L / gamma_) * 255), 0, 255));
  dest.NewImage(source.Width(), source.Height(), ifTrueColor, nullptr, source.XDpi(), source.YDpi());
  for (int y = 0; y < source.Height(); ++y) {
    Progress(y, 0, source.Height() - 1);
    for (int x = 0; x < source.Width(); ++x) {
      const TRGBQuad p = source.Pixels(x, y);
      dest.SetPixels(x, y, MakeRgbQuad(table[p.rgbRed], table[p.rgbGreen], table[p.rgbBlue]));
    }
  }
  EndProgress();
}

void TConvertToGrayTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  StartProgress();
  // Weights become whole thousandths and are not normalised. Weights 0.5, 0.25, 0.25 turn the
  // pixel 200, 100, 40 into 135000 / 1000 = 135; a sum above 255 is clamped.
  const int64_t wr = Round(RedWeight * 1000), wg = Round(GreenWeight * 1000), wb = Round(BlueWeight * 1000);
  dest.NewImage(source.Width(), source.Height(), DestFormat, nullptr, source.XDpi(), source.YDpi());
  for (int y = 0; y < source.Height(); ++y) {
    Progress(y, 0, source.Height() - 1);
    for (int x = 0; x < source.Width(); ++x) {
      const TRGBQuad p = source.Pixels(x, y);
      const auto gray =
          static_cast<uint8_t>(EnsureRangeInt((p.rgbRed * wr + p.rgbGreen * wg + p.rgbBlue * wb) / 1000, 0, 255));
      dest.SetPixels(x, y, MakeRgbQuad(gray, gray, gray));
    }
  }
  EndProgress();
}

}  // namespace imaging
