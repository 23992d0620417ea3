/*
 * Resizes a picture into a destination whose size and format are already set, either by nearest
 * pixel or by averaging areas. Rows are fetched as blue, green, red bytes, resampled into an
 * output row and stored in the destination's own format. The nearest method can bypass colours and
 * copy palette indices instead. An empty picture on either side leaves the destination as it is.
 */
#include "imaging/stretch.h"

#include <cstring>
#include <vector>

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
    // The product is taken in 64 bits because a column times a width can exceed an int. For source
    // 5 and dest 3 the spans are [0, 1), [1, 3) and [3, 5), without gap or overlap.
    const int from = static_cast<int>(int64_t{i} * source / dest);
    int to = static_cast<int>(int64_t{i + 1} * source / dest);
    // Enlarging gives empty spans: source 2 to dest 8 has [0, 0) for column 0, widened here to [0,
    // 1). The averaging divides by the span size, so it must not be zero.
    if (to <= from) to = from + 1;
    spans[static_cast<size_t>(i)] = Span{from, to};
  }
  return spans;
}

bool SamePalette(const TDibGraphic& a, const TDibGraphic& b) {
  const TLogPalette& pa = *a.LogPalette();
  const TLogPalette& pb = *b.LogPalette();
  // The counts are compared first so that memcmp never runs past the shorter table. All four bytes
  // of an entry must match, not just its colour.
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

void StretchNearest(const TDibGraphic& Source, TDibGraphic& Dest) {
  if (Source.IsEmpty() || Dest.IsEmpty()) return;
  const int sw = Source.Width(), sh = Source.Height(), dw = Dest.Width(), dh = Dest.Height();
  std::vector<int> columns(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) columns[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * sw / dw);
  // An index means the same colour on both sides only when format and palette agree. The true
  // colour test stands before SamePalette, which dereferences both palettes.
  const bool indices = Source.ImageFormat() == Dest.ImageFormat() && Source.ImageFormat() != ifTrueColor &&
                       SamePalette(Source, Dest);
  std::vector<uint8_t> in(3 * static_cast<size_t>(sw)), out(3 * static_cast<size_t>(dw));
  for (int y = 0; y < dh; ++y) {
    const int sy = static_cast<int>(int64_t{y} * sh / dh);
    if (indices) {
      for (int x = 0; x < dw; ++x) Dest.SetPaletteIndex(x, y, Source.PaletteIndex(columns[static_cast<size_t>(x)], sy));
      continue;
    }
    const uint8_t* row = RowBgr(Source, sy, in);
    for (int x = 0; x < dw; ++x) std::memcpy(&out[3 * static_cast<size_t>(x)], row + 3 * int64_t{columns[static_cast<size_t>(x)]}, 3);
    PutRowBgr(Dest, y, out.data());
  }
}

// One pass over the source: each source row adds its column-span sums into
// the accumulators of its destination row, which is written out when its
// last source row is in.
void StretchAreaAverage(const TDibGraphic& Source, TDibGraphic& Dest) {
  if (Source.IsEmpty() || Dest.IsEmpty()) return;
  const int sw = Source.Width(), sh = Source.Height(), dw = Dest.Width(), dh = Dest.Height();
  const std::vector<Span> columns = Spans(sw, dw);
  const std::vector<Span> rows = Spans(sh, dh);
  std::vector<uint64_t> sums(3 * static_cast<size_t>(dw));
  std::vector<uint8_t> in(3 * static_cast<size_t>(sw)), out(3 * static_cast<size_t>(dw));
  for (int y = 0; y < dh; ++y) {
    const Span r = rows[static_cast<size_t>(y)];
    // The sums belong to one destination row. When enlarging, neighbouring row spans can name the
    // same source row, which is then read again.
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = r.from; sy < r.to; ++sy) {
      const uint8_t* row = RowBgr(Source, sy, in);
      uint64_t* acc = sums.data();
      for (const Span& c : columns) {
        uint64_t b = 0, g = 0, red = 0;
        const uint8_t* p = row + 3 * int64_t{c.from};
        for (int sx = c.from; sx < c.to; ++sx, p += 3) {
          b += p[0];
          g += p[1];
          red += p[2];
        }
        acc[0] += b, acc[1] += g, acc[2] += red;
        acc += 3;
      }
    }
    const uint64_t rows_in = static_cast<uint64_t>(r.to - r.from);
    for (size_t x = 0; x < columns.size(); ++x) {
      const uint64_t count = rows_in * static_cast<uint64_t>(columns[x].to - columns[x].from);
      // Adding half the count rounds to nearest, halves upward: 10 and 11 give (21 + 1) / 2 = 11.
      // The result cannot pass 255, so the cast loses nothing.
      for (size_t k = 0; k < 3; ++k) out[3 * x + k] = static_cast<uint8_t>((sums[3 * x + k] + count / 2) / count);
    }
    PutRowBgr(Dest, y, out.data());
  }
}

}  // namespace imaging
