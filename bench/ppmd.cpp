// PPMd levels 2 and 3 against zlib levels 1 and 9 on 8 MB of text-like and
// photo-like data: compression and decompression time, compressed size.
// Times are set against zlib level 9 doing the same work (compressing or
// inflating) on the text-like data; sizes against zlib level 9's output.
// zlib comes with the storage library, which links it publicly.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "storage/ppmd/ppmd.h"

namespace {

using TBytes = std::vector<uint8_t>;
// 8 << 20 is 8,388,608 bytes, the exact length of both test inputs. The PPMd wrappers narrow sizes
// to int32_t, so this has to stay below 2^31.
constexpr size_t kSize = 8 << 20;

// Builds the text by drawing words from a fixed list. The seed is fixed and the generator's raw
// output is used, without a distribution object, so each run gets the same bytes and compressed
// sizes can be compared between runs.
TBytes TextLike() {
  static const char* const kWords[] = {
      "album",  "picture", "the",    "of",      "caption",  "holiday", "and",     "beach",   "mountain", "a",
      "summer", "family",  "notes",  "in",      "date",     "category", "with",   "sunset",  "friends",  "city",
      "river",  "morning", "old",    "bridge",  "harbour",  "winter",  "snow",    "garden",  "wedding",  "we",
      "went",   "to",      "after",  "lunch",   "walked",   "along",   "tower",   "museum",  "evening",  "light"};
  std::mt19937 rng(11);
  std::string text;
  int since_break = 0;
  while (text.size() < kSize) {
    // Zipf-like choice: common words far more often than rare ones.
    const size_t word = std::min<size_t>(39, static_cast<size_t>(rng() % 40) * (rng() % 40) / 40);
    // The index is the product of two draws from 0 to 39, divided by 40. Draws of 20 and 20 give
    // 400 / 40 = word 10, while a zero in either draw gives word 0, so low indexes dominate.
    text += kWords[word];
    // A sentence has at least nine words; from the ninth on, each word ends it with a chance of
    // one in six.
    if (++since_break > 8 && rng() % 6 == 0) {
      text += ".\n";
      since_break = 0;
    } else {
      text += ' ';
    }
  }
  // The last word may run past kSize, so the text is cut to the exact length.
  return TBytes(text.begin(), text.begin() + kSize);
}

// Rows of 3-byte pixels, each near the row above with sensor noise.
TBytes PhotoLike() {
  std::mt19937 rng(12);
  // 1024 pixels of 3 bytes. Stepping back by width therefore reaches the same colour channel of
  // the pixel above, and stepping back by 3 that of the pixel to the left.
  const size_t width = 3 * 1024;
  TBytes out(kSize);
  for (size_t i = 0; i < kSize; ++i) {
    // The first row has nothing above it and starts from a repeating ramp of 128 to 224.
    const int above = i < width ? 128 + static_cast<int>(i % 97) : out[i - width];
    const int left = i < 3 ? above : out[i - 3];
    // The noise runs from -4 to 4: above 130 and left 133 average to 131, and a draw of 8 makes
    // that 135. The clamp below stops a drift past 255 from wrapping round to black.
    const int value = (above + left) / 2 + static_cast<int>(rng() % 9) - 4;
    out[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
  return out;
}

// compressBound gives the worst-case length, so the buffer has room for any input. size goes in as
// the capacity and comes back as the packed length.
TBytes ZlibCompress(const TBytes& in, int level) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  TBytes out(size);
  compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), level);
  out.resize(size);
  return out;
}

// The caller must size out to the unpacked length beforehand, since zlib takes its capacity from
// there.
void ZlibDecompress(const TBytes& packed, TBytes& out) {
  uLongf size = static_cast<uLongf>(out.size());
  uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size()));
}

TBytes PpmdCompress(const TBytes& in, int level) {
  TBytes out;
  int32_t size = 0;
  if (!storage::PpmdCompressBuffer(in.data(), static_cast<int32_t>(in.size()), level, out, size))
    std::printf("ppmd level %d failed\n", level);
  out.resize(static_cast<size_t>(size));
  return out;
}

// The decoded size is not passed on; Report judges the result by comparing out with the original
// data.
void PpmdDecompress(const TBytes& packed, TBytes& out) {
  int32_t size = 0;
  storage::PpmdDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, size);
}

void Report(const char* what, const TBytes& data, bool ratios) {
  const int repeats = ratios ? 2 : 1;
  // Packed once outside the timing, to give the sizes and the input for the decompression runs.
  const TBytes z1 = ZlibCompress(data, 1);
  const TBytes z9 = ZlibCompress(data, 9);
  const TBytes p2 = PpmdCompress(data, 2);
  const TBytes p3 = PpmdCompress(data, 3);
  std::printf("%s: %zu bytes; zlib1 %zu, zlib9 %zu, ppmd2 %zu, ppmd3 %zu\n", what, data.size(), z1.size(), z9.size(),
              p2.size(), p3.size());
  // Sized for ZlibDecompress, which runs before the PPMd decoder is handed the same vector.
  TBytes out(data.size());
  const double t_z1 = bench::BestSeconds([&] { ZlibCompress(data, 1); }, repeats);
  const double t_z9 = bench::BestSeconds([&] { ZlibCompress(data, 9); }, repeats);
  const double t_p2 = bench::BestSeconds([&] { PpmdCompress(data, 2); }, repeats);
  const double t_p3 = bench::BestSeconds([&] { PpmdCompress(data, 3); }, repeats);
  const double d_z9 = bench::BestSeconds([&] { ZlibDecompress(z9, out); }, repeats);
  const double d_p2 = bench::BestSeconds([&] { PpmdDecompress(p2, out); }, repeats);
  // Compared here because the level 3 run below writes to the same buffer.
  const bool p2_ok = out == data;
  const double d_p3 = bench::BestSeconds([&] { PpmdDecompress(p3, out); }, repeats);
  const bool p3_ok = out == data;
  std::printf("%s seconds: compress zlib1 %.3f zlib9 %.3f ppmd2 %.3f ppmd3 %.3f; decompress zlib9 %.3f ppmd2 %.3f "
              "ppmd3 %.3f; round trips %s\n",
              what, t_z1, t_z9, t_p2, t_p3, d_z9, d_p2, d_p3, p2_ok && p3_ok ? "exact" : "WRONG");
  if (!ratios) return;
  bench::PrintRatio("ppmd2_compress", t_p2, t_z9);
  bench::PrintRatio("ppmd3_compress", t_p3, t_z9);
  bench::PrintRatio("ppmd2_decompress", d_p2, d_z9);
  bench::PrintRatio("ppmd3_decompress", d_p3, d_z9);
  // A size ratio below 1 means that PPMd packed the data smaller than zlib level 9.
  bench::PrintRatio("ppmd2_size", static_cast<double>(p2.size()), static_cast<double>(z9.size()));
  bench::PrintRatio("ppmd3_size", static_cast<double>(p3.size()), static_cast<double>(z9.size()));
}

}  // namespace

int main() {
  Report("text-like", TextLike(), true);
  Report("photo-like", PhotoLike(), false);
  return 0;
}
