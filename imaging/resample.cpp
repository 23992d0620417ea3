/*
 * Resizes pictures, either with a weighting filter or through the area-average and nearest-pixel
 * stretchers. TResizeTransform creates the destination and picks the way; ResampleGraphic does the
 * filtering in two passes, first across each row into a work picture, then down each column into
 * the destination. Both passes use lists of source positions and weights, worked out once per axis
 * by MakeContributors, and Blend sums them into one pixel.
 */
#include "imaging/resample.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/imaging_limits.h"
#include "imaging/stretch.h"

namespace imaging {

namespace {

float Triangle(float t) {
  t = std::fabs(t);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

float Hermite(float t) {
  const float a = std::fabs(t);
  return a < 1.0f ? (2.0f * a - 3.0f) * t * t + 1.0f : 0.0f;
}

// The two pieces meet at 0.5, where both give 0.5.
float Bell(float t) {
  const float a = std::fabs(t);
  if (a < 0.5f) return 0.75f - t * t;
  if (a < 1.5f) return 0.5f * (a - 1.5f) * (a - 1.5f);
  return 0.0f;
}

// At 0 the weight is 2/3 and at distance 1 it is 1/6, so this filter softens a picture even at
// unchanged size.
float BSpline(float t) {
  const float a = std::fabs(t);
  if (a < 1.0f) return 0.5f * a * a * a - t * t + 2.0f / 3.0f;
  if (a < 2.0f) return (2.0f - a) * (2.0f - a) * (2.0f - a) / 6.0f;
  return 0.0f;
}

float Sinc(float u) {
  // The limit at 0 is 1; dividing there would give NaN.
  if (u == 0.0f) return 1.0f;
  const float x = std::numbers::pi_v<float> * u;
  return std::sin(x) / x;
}

float Lanczos3(float t) { return std::fabs(t) < 3.0f ? Sinc(t) * Sinc(t / 3.0f) : 0.0f; }

// Slightly negative between about 1.14 and 2, so sums can leave 0 to 255 and rely on ClampRound,
// as they do with Lanczos3.
float Mitchell(float t) {
  const float a = std::fabs(t);
  if (a < 1.0f) return (7.0f * a * a * a - 12.0f * t * t + 16.0f / 3.0f) / 6.0f;
  if (a < 2.0f) return (-7.0f / 3.0f * a * a * a + 12.0f * t * t - 20.0f * a + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

// Indexed by TResizeFilter, so the order must match that enum. The number is the support, the
// distance from which the function returns 0.
const TResizeFilterInfo kFilters[kResizeFilterCount] = {
    {"Triangle", Triangle, 1.0f}, {"Hermite", Hermite, 1.0f},   {"Bell", Bell, 1.5f},
    {"B-Spline", BSpline, 2.0f},  {"Lanczos3", Lanczos3, 3.0f}, {"Mitchell", Mitchell, 2.0f},
};

struct Contributor {
  int index;
  float weight;
};
using Contributors = std::vector<std::vector<Contributor>>;

// The source pixels (reflected at the edges) and weights of each of `dest`
// destination positions along one axis.
Contributors MakeContributors(int source, int dest, TFilterFunction filter, float support,
                              const std::function<void(int)>& report) {
  // Maps first to first and last to last pixel: 5 to 3 gives scale 0.5 and centres 0, 2 and 4. A
  // dest of 1 would give scale 0 for a longer source, so callers must pass at least 2.
  const float scale = source == 1 ? static_cast<float>(dest) : static_cast<float>(dest - 1) / (source - 1);
  const bool reduce = scale < 1.0f;
  // When reducing, the filter is widened so that every source pixel counts, and its weights are
  // divided by the same factor. From 5 to 3 with Triangle, position 1 gets 0.25, 0.5 and 0.25 of
  // pixels 1, 2 and 3.
  const float width = reduce ? support / scale : support;
  const float fs = reduce ? 1.0f / scale : 1.0f;
  // Bounds the total list size before anything is allocated: for a width of 2 it allows 8 entries
  // per position.
  CheckedBufferBytes(int64_t{dest} * (2 * (SafeTrunc(width) + 2)), sizeof(Contributor));
  Contributors out(static_cast<size_t>(dest));
  for (int i = 0; i < dest; ++i) {
    report(i);
    const float center = i / scale;
    std::vector<Contributor>& list = out[static_cast<size_t>(i)];
    for (int64_t j = Floor(center - width); j <= Ceil(center + width); ++j) {
      const float weight = reduce ? filter((center - j) / fs) / fs : filter(center - j);
      if (weight == 0.0f) continue;
      // With 5 source pixels, -1 reads pixel 1 and 5 reads pixel 4. If the source is so small that
      // the reflection misses it too, the entry gets index 0 and weight 0, so no read leaves the
      // row.
      int64_t n = j < 0 ? -j : (j >= source ? 2 * int64_t{source} - j - 1 : j);
      const bool outside = n < 0 || n >= source;
      list.push_back(Contributor{outside ? 0 : static_cast<int>(n), outside ? 0.0f : weight});
    }
  }
  return out;
}

// Clamping comes before the cast because converting an out-of-range float to a byte is undefined.
// Halves round to even in the default rounding mode: 2.5 gives 2.
uint8_t ClampRound(float sum) {
  if (sum > 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<uint8_t>(std::nearbyint(sum));
}

// Blue, green, red bytes of one row of any picture.
void ReadRow(const TDibGraphic& g, int y, std::vector<uint8_t>& bgr) {
  if (g.ImageFormat() == ifTrueColor) {
    const uint8_t* row = g.ScanLine(y);
    std::copy(row, row + 3 * int64_t{g.Width()}, bgr.begin());
    return;
  }
  for (int x = 0; x < g.Width(); ++x) {
    const TRGBQuad c = g.Pixels(x, y);
    bgr[3 * size_t(x)] = c.rgbBlue, bgr[3 * size_t(x) + 1] = c.rgbGreen, bgr[3 * size_t(x) + 2] = c.rgbRed;
  }
}

// out[k] = clamped, rounded sum of weight x in[index * stride + k].
void Blend(const std::vector<Contributor>& list, const uint8_t* in, int64_t stride, uint8_t* out) {
  float b = 0, g = 0, r = 0;
  for (const Contributor& c : list) {
    if (c.weight == 0.0f) continue;
    const uint8_t* p = in + c.index * stride;
    b += c.weight * p[0];
    g += c.weight * p[1];
    r += c.weight * p[2];
  }
  out[0] = ClampRound(b), out[1] = ClampRound(g), out[2] = ClampRound(r);
}

}  // namespace

// A value beyond the table gives the first filter, Triangle.
const TResizeFilterInfo& ResizeFilterInfo(TResizeFilter Filter) {
  return kFilters[Filter < kResizeFilterCount ? Filter : 0];
}

void ResampleGraphic(const TDibGraphic& Src, TDibGraphic& Dst, TFilterFunction Filter, float Support,
                     TImageTransform& Transform) {
  if (Src.IsEmpty() || Src.Width() < 1 || Src.Height() < 1) throw EDedaravuError("Source graphic too small");
  if (Dst.IsEmpty() || Dst.Width() <= 1 || Dst.Height() <= 1) throw EDedaravuError("Destination graphic too small");
  const int sw = Src.Width(), sh = Src.Height(), dw = Dst.Width(), dh = Dst.Height();
  TDibGraphic work;
  // Holds the new width but still the old height: 400 x 300 to 200 x 150 goes through 200 x 300.
  // Its pixels are bytes, so values are clamped and rounded after each pass.
  work.NewImage(dw, sh, ifTrueColor, nullptr, Src.XDpi(), Src.YDpi());
  const Contributors columns =
      MakeContributors(sw, dw, Filter, Support, [&](int i) { Transform.Progress(i, 0, 5 * int64_t{dw - 1}); });
  std::vector<uint8_t> row(3 * static_cast<size_t>(sw));
  for (int y = 0; y < sh; ++y) {
    // The four steps share one scale: both column steps take about a fifth each, the row weights
    // another, and the final pass the last two fifths.
    Transform.Progress(sh + y, 0, 5 * int64_t{sh - 1});
    ReadRow(Src, y, row);
    uint8_t* out = work.ScanLine(y);
    for (int i = 0; i < dw; ++i) Blend(columns[static_cast<size_t>(i)], row.data(), 3, out + 3 * int64_t{i});
  }
  const Contributors rows = MakeContributors(
      sh, dh, Filter, Support, [&](int j) { Transform.Progress(2 * int64_t{dh} + j, 0, 5 * int64_t{dh - 1}); });
  // Work is bottom-up: row r starts at Bits + (sh - 1 - r) x BytesPerLine, so
  // stepping one row down is a negative stride from row 0.
  const uint8_t* top = work.ScanLine(0);
  const int64_t stride = -work.BytesPerLine();
  std::vector<uint8_t> column(3 * static_cast<size_t>(dh));
  for (int x = 0; x < dw; ++x) {
    Transform.Progress(SafeTrunc(1.5L * dw) + x, 0, SafeTrunc(2.5L * (dw - 1)));
    for (int j = 0; j < dh; ++j) {
      uint8_t c[3];
      Blend(rows[static_cast<size_t>(j)], top + 3 * int64_t{x}, stride, c);
      Dst.SetPixels(x, j, TRGBQuad{c[0], c[1], c[2], 0});
    }
  }
}

bool UsesAreaAverage(const TDibGraphic& Source) {
  // 32 x 32 is 1024 pixels and goes to the nearest-pixel stretcher; 41 x 25 is 1025 and is
  // averaged. The product is taken in 64 bits so that it cannot overflow.
  return Source.ImageFormat() == ifTrueColor && int64_t{Source.Width()} * Source.Height() >= 1025;
}

void TResizeTransform::ApplyOnDest(const TDibGraphic& Source, TDibGraphic& Dest) {
  StartProgress();
  const TImageFormat format = ChangeFormat ? DestFormat : Source.ImageFormat();
  // The source's palette is passed on only when the format stays the same.
  const TLogPalette* palette = format == Source.ImageFormat() ? Source.LogPalette() : nullptr;
  // Dest is created anew before Source is read, so the two must be different pictures.
  Dest.NewImage(Width, Height, format, palette, Source.XDpi(), Source.YDpi());
  if (!Interpolated) {
    Progress(50, 0, 100);
    if (UsesAreaAverage(Source)) {
      StretchAreaAverage(Source, Dest);
    } else {
      StretchNearest(Source, Dest);
    }
  } else {
    const TResizeFilterInfo& f = ResizeFilterInfo(Filter);
    ResampleGraphic(Source, Dest, f.Function, f.Support, *this);
  }
  EndProgress();
}

}  // namespace imaging
