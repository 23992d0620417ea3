/*
 * Builds a palette from how common colours are and how far apart they lie. Each pixel is counted
 * in one of 32768 cells, and the number of distinct cells sets the count a cell must exceed to
 * become a candidate. Surplus candidates go through SelectColors, which reorders the vector in
 * place so that QuantizeColors can cut it after max_colors; otherwise Fillers tops the list up
 * from cells that failed the same threshold.
 */
#include "imaging/transforms/quantize.h"

#include <algorithm>
#include <numeric>

namespace imaging {

namespace {

constexpr int kCells = 32768;
constexpr int64_t kFar = 1073741824;  // 2^30

// White gives 31 + 31 * 32 + 31 * 1024 = 32767, the last index below kCells, so every colour lands
// inside the histogram.
int ColorToCell(TRGBQuad c) { return (c.rgbRed >> 3) + (c.rgbGreen >> 3) * 32 + (c.rgbBlue >> 3) * 1024; }

// Undoes ColorToCell except for the three low bits of each channel: 255 is stored as 31 and comes
// back as 248.
TPaletteEntry CellToColor(int cell) {
  return TPaletteEntry{static_cast<uint8_t>((cell & 31) << 3), static_cast<uint8_t>(((cell >> 5) & 31) << 3),
                       static_cast<uint8_t>(((cell >> 10) & 31) << 3), 0};
}

int64_t Distance(const TPaletteEntry& a, const TPaletteEntry& b) {
  const int64_t dr = a.peRed - b.peRed, dg = a.peGreen - b.peGreen, db = a.peBlue - b.peBlue;
  return dr * dr + dg * dg + db * db;
}

// With 3000 distinct cells the result is 10, so a cell needs at least 11 pixels to become a
// candidate.
int ThresholdFor(int distinct) {
  if (distinct < 1250) return 2;
  if (distinct < 2500) return 5;
  if (distinct < 5000) return 10;
  if (distinct < 10000) return 15;
  return 20;
}

std::vector<uint16_t> Histogram(const TDibGraphic& g) {
  std::vector<uint16_t> counts(kCells, 0);
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      uint16_t& c = counts[static_cast<size_t>(ColorToCell(g.Pixels(x, y)))];
      // Saturates, since wrapping to 0 would make a very common colour look absent.
      if (c < 65535) ++c;
    }
  return counts;
}

// The most frequent cells that did not pass the threshold, for the entries
// the candidates leave free: descending count, ties in cell order.
std::vector<TPaletteEntry> Fillers(const std::vector<uint16_t>& counts, int threshold, size_t wanted) {
  std::vector<int> cells;
  for (int cell = 0; cell < kCells; ++cell) {
    const int c = counts[static_cast<size_t>(cell)];
    // The exact complement of the candidate test in QuantizeColors, less the empty cells, so no
    // colour enters the palette twice.
    if (c >= 1 && c <= threshold) cells.push_back(cell);
  }
  const size_t take = std::min(wanted, cells.size());
  std::partial_sort(cells.begin(), cells.begin() + static_cast<ptrdiff_t>(take), cells.end(),
                    [&](int a, int b) {
                      const auto ca = counts[static_cast<size_t>(a)], cb = counts[static_cast<size_t>(b)];
                      return ca != cb ? ca > cb : a < b;
                    });
  std::vector<TPaletteEntry> out;
  for (size_t i = 0; i < take; ++i) out.push_back(CellToColor(cells[i]));
  return out;
}

}  // namespace

void SelectColors(std::vector<TPaletteEntry>& candidates, int max_colors, uint8_t& last_percent,
                  const TDedaravuProgressEvent& on_progress) {
  const size_t n = candidates.size();
  const size_t wanted = std::min(n, static_cast<size_t>(max_colors));
  if (wanted == 0) return;
  const TPaletteEntry white{255, 255, 255, 0};
  size_t pick = 0;
  for (size_t j = 1; j < n; ++j)
    if (Distance(candidates[j], white) < Distance(candidates[pick], white)) pick = j;
  // score[j]: sum over the chosen colours of (1 << 30) / distance, in 64 bits
  // (256 terms of up to 2^30 overflow 32 bits); a distance of 0 pins it.
  std::vector<int64_t> score(n, 0);
  std::vector<uint8_t> pinned(n, 0);
  for (size_t i = 0; i < wanted; ++i) {
    last_percent = FireProgress(nullptr, static_cast<int64_t>(i), 0, max_colors, on_progress, last_percent);
    std::swap(candidates[i], candidates[pick]);
    // score and pinned run parallel to candidates and must be swapped with it.
    std::swap(score[i], score[pick]);
    std::swap(pinned[i], pinned[pick]);
    // Nothing is left to choose, and pick = i + 1 would point past the end.
    if (i + 1 >= n) break;
    pick = i + 1;
    int64_t best = kFar;
    // Only the distance to the newest choice is added, as score already holds the earlier ones. If
    // no candidate scores below kFar, pick stays at i + 1.
    for (size_t j = i + 1; j < n; ++j) {
      const int64_t d = Distance(candidates[j], candidates[i]);
      if (d == 0) pinned[j] = 1;
      else score[j] += kFar / d;
      const int64_t s = pinned[j] ? kFar : score[j];
      if (s < best) {
        best = s;
        pick = j;
      }
    }
  }
}

void QuantizeColors(const TDibGraphic& graphic, TLogPalette& palette, int max_colors,
                    uint8_t& last_percent, const TDedaravuProgressEvent& on_progress) {
  // The upper bound keeps the final copy within the 256 palette entries.
  max_colors = std::clamp(max_colors, 0, 256);
  const std::vector<uint16_t> counts = Histogram(graphic);
  const int distinct = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](uint16_t c) { return c > 0; }));
  const int threshold = ThresholdFor(distinct);
  std::vector<TPaletteEntry> chosen;
  for (int cell = 0; cell < kCells; ++cell)
    if (counts[static_cast<size_t>(cell)] > threshold) chosen.push_back(CellToColor(cell));
  if (chosen.size() > static_cast<size_t>(max_colors)) {
    SelectColors(chosen, max_colors, last_percent, on_progress);
    chosen.resize(static_cast<size_t>(max_colors));
  } else {
    const std::vector<TPaletteEntry> more = Fillers(counts, threshold, max_colors - chosen.size());
    chosen.insert(chosen.end(), more.begin(), more.end());
  }
  palette = TLogPalette{};
  palette.palVersion = kPaletteVersion;
  palette.palNumEntries = static_cast<uint16_t>(max_colors);
  std::copy(chosen.begin(), chosen.end(), palette.palPalEntry);
}

}  // namespace imaging
