#include "imaging/transforms/stretch.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/parallel_rows.h"

namespace imaging {

namespace {

// Source column (or row) span [map[i], map[i + 1]) of destination column i:
// the source pixels whose left edge lies in the destination pixel, at least
// one.
struct Span {
  int from, to;
};

std::vector<Span> Spans(int source, int dest) {
  std::vector<Span> spans(static_cast<size_t>(dest));
  for (int i = 0; i < dest; ++i) {
    const int from = static_cast<int>(int64_t{i} * source / dest);
    int to = static_cast<int>(int64_t{i + 1} * source / dest);
    if (to <= from) to = from + 1;
    spans[static_cast<size_t>(i)] = Span{from, to};
  }
  return spans;
}

bool SamePalette(const TDibGraphic& a, const TDibGraphic& b) {
  const TLogPalette& pa = *a.LogPalette();
  const TLogPalette& pb = *b.LogPalette();
  return pa.palNumEntries == pb.palNumEntries &&
         std::memcmp(pa.palPalEntry, pb.palPalEntry, 4 * size_t{pa.palNumEntries}) == 0;
}

// A source row as blue, green, red bytes: the pixel memory itself for true
// colour, else converted into `buffer`.
const uint8_t* RowBgr(const TDibGraphic& g, int y, std::vector<uint8_t>& buffer) {
  if (g.ImageFormat() == ifTrueColor) return g.ScanLine(y);
  for (int x = 0; x < g.Width(); ++x) {
    const TRGBQuad c = g.Pixels(x, y);
    uint8_t* p = &buffer[3 * static_cast<size_t>(x)];
    p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed;
  }
  return buffer.data();
}

// acc[i] += row[i] for i < bytes.
template <class Acc>
void AddRow(Acc* acc, const uint8_t* row, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) acc[i] = static_cast<Acc>(acc[i] + row[i]);
}

#if defined(__SSE2__)
// Sixteen bytes at a time into 16-bit totals: the inner loop of every
// thumbnail.
template <>
void AddRow<uint16_t>(uint16_t* acc, const uint8_t* row, size_t bytes) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    __m128i* a = reinterpret_cast<__m128i*>(acc + i);
    _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), _mm_unpacklo_epi8(v, zero)));
    _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(v, zero)));
  }
  for (; i < bytes; ++i) acc[i] = static_cast<uint16_t>(acc[i] + row[i]);
}
#endif

// One destination row of the area average: the source rows of its span are
// added column by column (a plain vector add the compiler turns into SIMD),
// then each column span of the total is averaged. Acc must hold 255 x the
// number of rows.
template <class Acc>
void AverageRow(const TDibGraphic& source, Span rows, const std::vector<Span>& columns, uint8_t* out) {
  const size_t bytes = 3 * static_cast<size_t>(source.Width());
  std::vector<Acc> acc(bytes, 0);
  std::vector<uint8_t> in(source.ImageFormat() == ifTrueColor ? 0 : bytes);
  for (int sy = rows.from; sy < rows.to; ++sy) {
    const uint8_t* row = RowBgr(source, sy, in);
    AddRow(acc.data(), row, bytes);
  }
  const uint64_t rows_in = static_cast<uint64_t>(rows.to - rows.from);
  for (const Span& c : columns) {
    uint64_t sum[3] = {0, 0, 0};
    const Acc* a = acc.data() + 3 * static_cast<size_t>(c.from);
    for (int sx = c.from; sx < c.to; ++sx, a += 3) {
      sum[0] += a[0];
      sum[1] += a[1];
      sum[2] += a[2];
    }
    const uint64_t count = rows_in * static_cast<uint64_t>(c.to - c.from);
    for (size_t k = 0; k < 3; ++k) *out++ = static_cast<uint8_t>((sum[k] + count / 2) / count);
  }
}

void PutRowBgr(TDibGraphic& g, int y, const uint8_t* bgr) {
  if (g.ImageFormat() == ifTrueColor) {
    std::memcpy(g.ScanLine(y), bgr, 3 * static_cast<size_t>(g.Width()));
    return;
  }
  for (int x = 0; x < g.Width(); ++x) {
    const uint8_t* p = bgr + 3 * static_cast<size_t>(x);
    g.SetPixels(x, y, TRGBQuad{p[0], p[1], p[2], 0});
  }
}

}  // namespace

void StretchNearest(const TDibGraphic& source, TDibGraphic& dest) {
  if (source.IsEmpty() || dest.IsEmpty()) return;
  const int sw = source.Width(), sh = source.Height(), dw = dest.Width(), dh = dest.Height();
  std::vector<int> columns(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) columns[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * sw / dw);
  const bool indices = source.ImageFormat() == dest.ImageFormat() && source.ImageFormat() != ifTrueColor &&
                       SamePalette(source, dest);
  std::vector<uint8_t> in(3 * static_cast<size_t>(sw)), out(3 * static_cast<size_t>(dw));
  for (int y = 0; y < dh; ++y) {
    const int sy = static_cast<int>(int64_t{y} * sh / dh);
    if (indices) {
      for (int x = 0; x < dw; ++x) dest.SetPaletteIndex(x, y, source.PaletteIndex(columns[static_cast<size_t>(x)], sy));
      continue;
    }
    const uint8_t* row = RowBgr(source, sy, in);
    for (int x = 0; x < dw; ++x) std::memcpy(&out[3 * static_cast<size_t>(x)], row + 3 * int64_t{columns[static_cast<size_t>(x)]}, 3);
    PutRowBgr(dest, y, out.data());
  }
}

// Destination rows are independent, so a true-colour destination is filled on all cores (a
// paletted one shares its colour cache and stays on one thread).
void StretchAreaAverage(const TDibGraphic& source, TDibGraphic& dest) {
  if (source.IsEmpty() || dest.IsEmpty()) return;
  const int sw = source.Width(), sh = source.Height(), dw = dest.Width(), dh = dest.Height();
  const std::vector<Span> columns = Spans(sw, dw);
  const std::vector<Span> rows = Spans(sh, dh);
  auto one_row = [&](int y) {
    std::vector<uint8_t> out(3 * static_cast<size_t>(dw));
    const Span r = rows[static_cast<size_t>(y)];
    const int64_t most = int64_t{r.to - r.from} * 255;
    if (most <= UINT16_MAX) {
      AverageRow<uint16_t>(source, r, columns, out.data());  // a row of totals stays in L1
    } else if (most <= UINT32_MAX) {
      AverageRow<uint32_t>(source, r, columns, out.data());
    } else {
      AverageRow<uint64_t>(source, r, columns, out.data());
    }
    PutRowBgr(dest, y, out.data());
  };
  if (dest.ImageFormat() == ifTrueColor) {
    ParallelRows(dh, int64_t{sw} * sh / dh, one_row, [](int) {});
  } else {
    for (int y = 0; y < dh; ++y) one_row(y);
  }
}

}  // namespace imaging
