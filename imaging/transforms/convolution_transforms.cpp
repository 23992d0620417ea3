/*
 * Weighs each inner pixel with its eight neighbours, channel by channel, and writes the clamped
 * result to a new true-colour picture. The base class holds the loop, and the derived constructors
 * fill in the kernel. Sharpen and smooth also derive the centre weight and divisor from Strength
 * on each run, so values set there by hand are overwritten.
 */
#include "imaging/transforms/convolution_transforms.h"

#include <algorithm>
#include <array>

#include "imaging/arithmetic.h"

namespace imaging {

namespace {

void SetKernel(int8_t* kernel, std::array<int8_t, 9> values) { std::copy(values.begin(), values.end(), kernel); }

// Strength above 100 would turn the centre weight negative; it is held at 100.
int8_t CentreWeight(uint8_t strength) {
  // Runs from 40 at strength 0 down to 15 at 100, so sharpening divides by 28 to 3 and smoothing
  // by 52 to 27: neither reaches zero or overflows int8_t.
  return static_cast<int8_t>(Round((100 - std::min<int>(strength, 100)) / 4.0L) + 15);
}

uint8_t Channel(TRGBQuad c, int k) { return k == 0 ? c.rgbRed : (k == 1 ? c.rgbGreen : c.rgbBlue); }

}  // namespace

void TConvolutionTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  const int width = source.Width(), height = source.Height();
  if (width < 3 || height < 3) {
    dest.Assign(&source);
    return;
  }
  StartProgress();
  dest.NewImage(width, height, ifTrueColor, nullptr, source.XDpi(), source.YDpi());
  for (int x = 0; x < width; ++x) {
    dest.SetPixels(x, 0, source.Pixels(x, 0));
    dest.SetPixels(x, height - 1, source.Pixels(x, height - 1));
  }
  for (int y = 0; y < height; ++y) {
    dest.SetPixels(0, y, source.Pixels(0, y));
    dest.SetPixels(width - 1, y, source.Pixels(width - 1, y));
  }
  if (Divisor == 0) Divisor = 1;
  for (int y = 1; y < height - 1; ++y) {
    Progress(y, 1, height - 2);
    for (int x = 1; x < width - 1; ++x) {
      TRGBQuad around[9];
      for (int k = 0; k < 9; ++k) around[k] = source.Pixels(x - 1 + k % 3, y - 1 + k / 3);
      uint8_t out[3];
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int k = 0; k < 9; ++k) sum += Kernel[k] * Channel(around[k], c);
        // A negative sum is black whatever the divisor's sign; dividing first would turn it
        // positive under a negative divisor.
        out[c] = static_cast<uint8_t>(sum < 0 ? 0 : EnsureRangeInt(sum / Divisor, 0, 255));
      }
      dest.SetPixels(x, y, MakeRgbQuad(out[0], out[1], out[2]));
    }
  }
  EndProgress();
}

TSharpenTransform::TSharpenTransform() { SetKernel(Kernel, {-1, -2, -1, -2, 0, -2, -1, -2, -1}); }

void TSharpenTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  Kernel[4] = CentreWeight(Strength);
  // The neighbours add up to -12, so the divisor is the sum of the weights and flat areas keep
  // their colour: at strength 20, (35 x 100 - 12 x 100) / 23 = 100.
  Divisor = static_cast<int8_t>(Kernel[4] - 12);
  TConvolutionTransform::ApplyOnDest(source, dest);
}

TSmoothTransform::TSmoothTransform() { SetKernel(Kernel, {1, 2, 1, 2, 0, 2, 1, 2, 1}); }

void TSmoothTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  Kernel[4] = CentreWeight(Strength);
  Divisor = static_cast<int8_t>(Kernel[4] + 12);
  TConvolutionTransform::ApplyOnDest(source, dest);
}

// The weights add up to 0, so a flat area becomes black and only changes in colour show.
TEdgeTransform::TEdgeTransform() { SetKernel(Kernel, {1, 1, 1, 1, -8, 1, 1, 1, 1}); }

TEmbossTransform::TEmbossTransform() { SetKernel(Kernel, {-1, -1, 0, -1, 1, 1, 0, 1, 1}); }

}  // namespace imaging
