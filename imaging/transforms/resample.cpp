#include "imaging/transforms/resample.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/arithmetic.h"
#include "imaging/imaging_limits.h"
#include "imaging/parallel_rows.h"
#include "imaging/transforms/stretch.h"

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

float Bell(float t) {
  const float a = std::fabs(t);
  if (a < 0.5f) return 0.75f - t * t;
  if (a < 1.5f) return 0.5f * (a - 1.5f) * (a - 1.5f);
  return 0.0f;
}

float BSpline(float t) {
  const float a = std::fabs(t);
  if (a < 1.0f) return 0.5f * a * a * a - t * t + 2.0f / 3.0f;
  if (a < 2.0f) return (2.0f - a) * (2.0f - a) * (2.0f - a) / 6.0f;
  return 0.0f;
}

float Sinc(float u) {
  if (u == 0.0f) return 1.0f;
  const float x = std::numbers::pi_v<float> * u;
  return std::sin(x) / x;
}

float Lanczos3(float t) { return std::fabs(t) < 3.0f ? Sinc(t) * Sinc(t / 3.0f) : 0.0f; }

float Mitchell(float t) {
  const float a = std::fabs(t);
  if (a < 1.0f) return (7.0f * a * a * a - 12.0f * t * t + 16.0f / 3.0f) / 6.0f;
  if (a < 2.0f) return (-7.0f / 3.0f * a * a * a + 12.0f * t * t - 20.0f * a + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

const TResizeFilterInfo kFilters[kResizeFilterCount] = {
    {"Triangle", Triangle, 1.0f}, {"Hermite", Hermite, 1.0f},   {"Bell", Bell, 1.5f},
    {"B-Spline", BSpline, 2.0f},  {"Lanczos3", Lanczos3, 3.0f}, {"Mitchell", Mitchell, 2.0f},
};

struct Contributor {
  int index;
  float weight;
};

// The contributors of every destination position, flat: position i owns
// pairs[first[i] .. first[i + 1]). Pairs of weight 0 (also those reflected
// past a narrow source) add nothing and are left out.
struct Contributors {
  std::vector<int64_t> first;
  std::vector<Contributor> pairs;
};

// The source pixels (reflected at the edges) and weights of each of `dest`
// destination positions along one axis.
Contributors MakeContributors(int source, int dest, TFilterFunction filter, float support,
                              const std::function<void(int)>& report) {
  const float scale = source == 1 ? static_cast<float>(dest) : static_cast<float>(dest - 1) / (source - 1);
  const bool reduce = scale < 1.0f;
  const float width = reduce ? support / scale : support;
  const float fs = reduce ? 1.0f / scale : 1.0f;
  CheckedBufferBytes(int64_t{dest} * (2 * (SafeTrunc(width) + 2)), sizeof(Contributor));
  Contributors out;
  out.first.reserve(static_cast<size_t>(dest) + 1);
  for (int i = 0; i < dest; ++i) {
    report(i);
    out.first.push_back(static_cast<int64_t>(out.pairs.size()));
    const float center = i / scale;
    for (int64_t j = Floor(center - width); j <= Ceil(center + width); ++j) {
      const float weight = reduce ? filter((center - j) / fs) / fs : filter(center - j);
      if (weight == 0.0f) continue;
      const int64_t n = j < 0 ? -j : (j >= source ? 2 * int64_t{source} - j - 1 : j);
      if (n >= 0 && n < source) out.pairs.push_back(Contributor{static_cast<int>(n), weight});
    }
  }
  out.first.push_back(static_cast<int64_t>(out.pairs.size()));
  return out;
}

uint8_t ClampRound(float sum) {
  if (sum > 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<uint8_t>(std::nearbyint(sum));
}

// Blue, green, red bytes of one row of a paletted picture.
const uint8_t* ReadRow(const TDibGraphic& g, int y, std::vector<uint8_t>& bgr) {
  for (int x = 0; x < g.Width(); ++x) {
    const TRGBQuad c = g.Pixels(x, y);
    bgr[3 * size_t(x)] = c.rgbBlue, bgr[3 * size_t(x) + 1] = c.rgbGreen, bgr[3 * size_t(x) + 2] = c.rgbRed;
  }
  return bgr.data();
}

// Running blue, green and red sums of one destination position, added in
// contributor order.
template <class Channel>
struct Sums {
  float b = 0, g = 0, r = 0;
  void Add(const Contributor& c, const Channel* in, int64_t stride) {
    const Channel* px = in + c.index * stride;
    b += c.weight * px[0];
    g += c.weight * px[1];
    r += c.weight * px[2];
  }
  void Store(uint8_t* out) const { out[0] = ClampRound(b), out[1] = ClampRound(g), out[2] = ClampRound(r); }
};

// out = the clamped, rounded sums of weight x in[index * stride + k] over
// the contributors of position i.
template <class Channel>
void Blend(const Contributors& c, int i, const Channel* in, int64_t stride, uint8_t* out) {
  Sums<Channel> s;
  const Contributor* end = c.pairs.data() + c.first[static_cast<size_t>(i) + 1];
  for (const Contributor* p = c.pairs.data() + c.first[static_cast<size_t>(i)]; p != end; ++p) s.Add(*p, in, stride);
  s.Store(out);
}

// Positions i and i + 1 at once: two independent chains of additions keep
// the processor busy, and each sum still adds in its own order.
template <class Channel>
void BlendPair(const Contributors& c, int i, const Channel* in, int64_t stride, uint8_t* out_i, uint8_t* out_next) {
  Sums<Channel> s, t;
  const Contributor* p = c.pairs.data() + c.first[static_cast<size_t>(i)];
  const Contributor* p_end = c.pairs.data() + c.first[static_cast<size_t>(i) + 1];
  const Contributor* q = p_end;
  const Contributor* q_end = c.pairs.data() + c.first[static_cast<size_t>(i) + 2];
  for (; p != p_end && q != q_end; ++p, ++q) {
    s.Add(*p, in, stride);
    t.Add(*q, in, stride);
  }
  for (; p != p_end; ++p) s.Add(*p, in, stride);
  for (; q != q_end; ++q) t.Add(*q, in, stride);
  s.Store(out_i);
  t.Store(out_next);
}

}  // namespace

const TResizeFilterInfo& ResizeFilterInfo(TResizeFilter filter) {
  return kFilters[filter < kResizeFilterCount ? filter : 0];
}

void ResampleGraphic(const TDibGraphic& src, TDibGraphic& dst, TFilterFunction filter, float support,
                     TImageTransform& transform) {
  if (src.IsEmpty() || src.Width() < 1 || src.Height() < 1) throw EDedaravuError("Source graphic too small");
  if (dst.IsEmpty() || dst.Width() <= 1 || dst.Height() <= 1) throw EDedaravuError("Destination graphic too small");
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  TDibGraphic work;
  work.NewImage(dw, sh, ifTrueColor, nullptr, src.XDpi(), src.YDpi());
  const Contributors columns =
      MakeContributors(sw, dw, filter, support, [&](int i) { transform.Progress(i, 0, 5 * int64_t{dw - 1}); });
  // Rows are independent: the horizontal pass runs on all cores.
  const bool direct = src.ImageFormat() == ifTrueColor;
  ParallelRows(
      sh, int64_t{dw} * static_cast<int64_t>(columns.pairs.size() / static_cast<size_t>(dw) + 1),
      [&](int y) {
        std::vector<uint8_t> row(direct ? 0 : 3 * static_cast<size_t>(sw));
        const uint8_t* bytes = direct ? src.ScanLine(y) : ReadRow(src, y, row);
        // Each channel converted once, not once per tap.
        std::vector<float> in(bytes, bytes + 3 * static_cast<size_t>(sw));
        uint8_t* out = work.ScanLine(y);
        int i = 0;
        for (; i + 1 < dw; i += 2) BlendPair(columns, i, in.data(), 3, out + 3 * int64_t{i}, out + 3 * int64_t{i} + 3);
        if (i < dw) Blend(columns, i, in.data(), 3, out + 3 * int64_t{i});
      },
      [&](int done) { transform.Progress(sh + done - 1, 0, 5 * int64_t{sh - 1}); });
  const Contributors rows = MakeContributors(
      sh, dh, filter, support, [&](int j) { transform.Progress(2 * int64_t{dh} + j, 0, 5 * int64_t{dh - 1}); });
  // Work is bottom-up: row r starts at Bits + (sh - 1 - r) x BytesPerLine, so
  // stepping one row down is a negative stride from row 0.
  const uint8_t* top = work.ScanLine(0);
  const int64_t stride = -work.BytesPerLine();
  std::vector<uint8_t> column(3 * static_cast<size_t>(dh));
  for (int x = 0; x < dw; ++x) {
    transform.Progress(SafeTrunc(1.5L * dw) + x, 0, SafeTrunc(2.5L * (dw - 1)));
    for (int j = 0; j < dh; ++j) {
      uint8_t c[3];
      Blend(rows, j, top + 3 * int64_t{x}, stride, c);
      dst.SetPixels(x, j, TRGBQuad{c[0], c[1], c[2], 0});
    }
  }
}

bool UsesAreaAverage(const TDibGraphic& source) {
  return source.ImageFormat() == ifTrueColor && int64_t{source.Width()} * source.Height() >= 1025;
}

void TResizeTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  StartProgress();
  const TImageFormat format = ChangeFormat ? DestFormat : source.ImageFormat();
  const TLogPalette* palette = format == source.ImageFormat() ? source.LogPalette() : nullptr;
  dest.NewImage(Width, Height, format, palette, source.XDpi(), source.YDpi());
  if (!Interpolated) {
    Progress(50, 0, 100);
    if (UsesAreaAverage(source)) {
      StretchAreaAverage(source, dest);
    } else {
      StretchNearest(source, dest);
    }
  } else {
    const TResizeFilterInfo& f = ResizeFilterInfo(Filter);
    ResampleGraphic(source, dest, f.Function, f.Support, *this);
  }
  EndProgress();
}

}  // namespace imaging
