// TResizeTransform: a picture to a new size, by a plain stretch or by
// two-pass filtered resampling (ResampleGraphic) with one of six filters.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/transforms/image_transform.h"

namespace imaging {

enum TResizeFilter : uint8_t {
  rfTriangle = 0,
  rfHermite = 1,
  rfBell = 2,
  rfBSpline = 3,
  rfLanczos3 = 4,
  rfMitchell = 5,
};
constexpr int kResizeFilterCount = 6;

using TFilterFunction = float (*)(float t);

struct TResizeFilterInfo {
  const char* Name;  // as the resize dialog lists it
  TFilterFunction Function;
  float Support;  // half-width beyond which the filter is 0
};
const TResizeFilterInfo& ResizeFilterInfo(TResizeFilter filter);

// Filtered resampling of src into the allocated dst (any formats), reporting
// progress through transform. Raises EDedaravuError "Source graphic too
// small" for an empty source and "Destination graphic too small" when dst is
// 1 pixel wide or high or less. Edges reflect; channel sums are clamped to
// 0..255 and rounded half to even.
void ResampleGraphic(const TDibGraphic& src, TDibGraphic& dst, TFilterFunction filter, float support,
                     TImageTransform& transform);

class TResizeTransform : public TImageTransform {
 public:
  const char* ClassName() const override { return "TResizeTransform"; }
  // Not Interpolated: area average for true-colour sources of 1025 pixels or
  // more, nearest pixel otherwise.
  void ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) override;

  int Width = 300;
  int Height = 200;
  bool Interpolated = false;
  bool ChangeFormat = false;
  TImageFormat DestFormat = ifTrueColor;
  TResizeFilter Filter = rfTriangle;
};

// Whether the plain stretch of this source averages (true) or picks pixels.
bool UsesAreaAverage(const TDibGraphic& source);

}  // namespace imaging
