#include "imaging/transforms/anti_alias_transform.h"

#include <vector>

#include "imaging/arithmetic.h"
#include "imaging/imaging_limits.h"

namespace imaging {

namespace {

// map[i] = Trunc(i x source / target) for i < target, map[target] = source - 1.
std::vector<int64_t> SpanMap(int64_t source, int64_t target) {
  CheckedBufferBytes(target + 1, sizeof(int64_t));
  std::vector<int64_t> map(static_cast<size_t>(target + 1));
  const long double scale = static_cast<long double>(source) / target;
  for (int64_t i = 0; i < target; ++i) map[static_cast<size_t>(i)] = SafeTrunc(i * scale);
  map[static_cast<size_t>(target)] = source - 1;
  return map;
}

// Zero bits among columns [from, to) of a 1-bit row: whole bytes are counted
// at once only when the span covers all their eight pixels.
int64_t ZerosInRow(const uint8_t* row, int64_t from, int64_t to) {
  int64_t zeros = 0;
  int64_t x = from;
  while (x < to) {
    if ((x & 7) == 0 && x + 8 <= to) {
      zeros += 8 - __builtin_popcount(row[x >> 3]);
      x += 8;
    } else {
      zeros += (row[x >> 3] >> (7 - (x & 7)) & 1) == 0;
      ++x;
    }
  }
  return zeros;
}

uint8_t GrayOf(int64_t total, int64_t zeros) {
  if (zeros == 0) return 255;
  if (zeros == total) return 0;
  if (total - zeros < total / 8) return 0;
  if (zeros < total / 8) return 255;
  return static_cast<uint8_t>((total - zeros) * 255 / total);
}

}  // namespace

void TAntiAliasTransform::Apply(TDibGraphic& graphic) {
  if (graphic.ImageFormat() != ifBlackWhite || graphic.IsEmpty()) return;
  TImageTransform::Apply(graphic);
}

void TAntiAliasTransform::ApplyOnDest(const TDibGraphic& source, TDibGraphic& dest) {
  if (source.ImageFormat() != ifBlackWhite || source.IsEmpty()) {
    dest.Assign(&source);
    return;
  }
  StartProgress();
  const int64_t w = Width != 0 ? Width : source.Width();
  const int64_t h = Height != 0 ? Height : source.Height();
  dest.NewImage(w, h, ifGray256, nullptr, source.XDpi(), source.YDpi());
  const std::vector<int64_t> xmap = SpanMap(source.Width(), w);
  const std::vector<int64_t> ymap = SpanMap(source.Height(), h);
  for (int64_t y = 0; y < h; ++y) {
    Progress(y, 0, h - 1);
    uint8_t* out = dest.ScanLine(y);
    const size_t yi = static_cast<size_t>(y);
    for (int64_t x = 0; x < w; ++x) {
      const size_t xi = static_cast<size_t>(x);
      // An enlarged picture would give empty column spans: each takes at
      // least its own source column.
      const int64_t from = xmap[xi];
      const int64_t to = xmap[xi + 1] > from ? xmap[xi + 1] : from + 1;
      int64_t total = 0, zeros = 0;
      for (int64_t sy = ymap[yi]; sy <= ymap[yi + 1]; ++sy) {
        zeros += ZerosInRow(source.ScanLine(sy), from, to);
        total += to - from;
      }
      out[x] = GrayOf(total, zeros);
    }
  }
  EndProgress();
}

}  // namespace imaging
