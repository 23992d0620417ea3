// 3 x 3 convolutions: the general one and sharpen, smooth, edge and emboss.
// Results are true colour; the border rows and columns are copied unchanged.
#pragma once

#include <cstdint>

#include "imaging/arithmetic.h"
#include "imaging/transforms/image_transform.h"

namespace imaging {

class TConvolutionTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TConvolutionTransform"; }
  // Pictures narrower or lower than 3 are copied as they are.
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

  // Row by row from the top left.
  int8_t Kernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  int8_t Divisor = 1;  // 0 is taken as 1
};

// Centre c = Round((100 - Strength) / 4.0) + 15, Divisor = c - 12.
class TSharpenTransform : public TConvolutionTransform {
 public:
  TSharpenTransform();
  const char* ClassName() const override { return "TSharpenTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  uint8_t Strength = 10;  // used within 0..100
};

// Centre c as for sharpening, Divisor = c + 12.
class TSmoothTransform : public TConvolutionTransform {
 public:
  TSmoothTransform();
  const char* ClassName() const override { return "TSmoothTransform"; }
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;
  uint8_t Strength = 20;  // used within 0..100
};

class TEdgeTransform : public TConvolutionTransform {
 public:
  TEdgeTransform();
  const char* ClassName() const override { return "TEdgeTransform"; }
};

class TEmbossTransform : public TConvolutionTransform {
 public:
  TEmbossTransform();
  const char* ClassName() const override { return "TEmbossTransform"; }
};

}  // namespace imaging
