// Decoding and encoding a 6000 x 4000 true-colour picture as BMP, PCX and
// Targa, beside Pillow on the same files. Pillow runs in its own
// /usr/bin/python3 process and times itself, so process start-up does not
// count; both sides work from memory and keep their best of three runs.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/ratio.h"
#include "imaging/formats/bitmap_graphic.h"
#include "imaging/formats/pcx_graphic.h"
#include "imaging/formats/tga_graphic.h"
#include "imaging/tests/reference_tools.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Handed to the Python script as well, so both sides take the best of the same number of runs.
constexpr int kRepeats = 3;

// A photograph-like picture: smooth gradients with flat patches and noise,
// so the run-length coders meet both runs and literals.
void MakePicture(imaging::TDibGraphic& picture) {
  picture.NewImage(kWidth, kHeight, imaging::ifTrueColor, nullptr, 96, 96);
  // A fixed seed gives each codec the same picture.
  uint32_t state = 12345;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      // Unsigned arithmetic wraps modulo 2^32 by definition. The noise uses the top three bits, 0
      // to 7, because the low bits of such a generator repeat quickly.
      state = state * 1103515245u + 12345u;
      // Blocks of 64 x 64 form diagonal bands, every third one flat: block (0, 0) is flat, (1, 0)
      // and (2, 0) are noisy, (3, 0) is flat again.
      const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
      const int noise = flat ? 0 : static_cast<int>(state >> 29);
      // The gradient reaches 254, so with noise 7 the sum is 261 and wraps to 5.
      row[3 * x] = static_cast<uint8_t>((x * 255 / kWidth + noise) & 0xFF);
      row[3 * x + 1] = static_cast<uint8_t>((y * 255 / kHeight + noise) & 0xFF);
      row[3 * x + 2] = static_cast<uint8_t>(flat ? 128 : ((x + y) / 32 + noise) & 0xFF);
    }
  }
}

// Image.open only reads the header, so load() is timed with it to force the decoding. The image
// left from the last decode is then the one encoded. Splitting at most twice keeps colons in the
// path intact.
const char* const kPillowScript = R"(
import io, sys, time
from PIL import Image
repeats = int(sys.argv[1])
for spec in sys.argv[2:]:
    name, fmt, path = spec.split(':', 2)
    data = open(path, 'rb').read()
    best = 1e300
    for _ in range(repeats):
        t = time.perf_counter(); im = Image.open(io.BytesIO(data)); im.load()
        best = min(best, time.perf_counter() - t)
    print(name + '_decode', best)
    best = 1e300
    for _ in range(repeats):
        out = io.BytesIO(); t = time.perf_counter(); im.save(out, fmt)
        best = min(best, time.perf_counter() - t)
    print(name + '_encode', best)
)";

struct Codec {
  const char* name;
  const char* pillow_format;
  // A function pointer, so that every timed decode can start from a new object.
  std::unique_ptr<imaging::TDibGraphic> (*make)();
};

template <class T>
std::unique_ptr<imaging::TDibGraphic> Make() {
  return std::make_unique<T>();
}

}  // namespace

int main() {
  const Codec codecs[] = {{"bmp", "BMP", Make<imaging::TBitmapGraphic>},
                          {"pcx", "PCX", Make<imaging::TPcxGraphic>},
                          {"tga", "TGA", Make<imaging::TTgaGraphic>}};
  const test_support::TempDir dir("bench-bitmap-codecs");
  std::map<std::string, double> ours;
  std::vector<std::string> args = {imaging::testing::kPython, "-c", kPillowScript,
                                   std::to_string(kRepeats)};
  for (const Codec& codec : codecs) {
    std::unique_ptr<imaging::TDibGraphic> picture = codec.make();
    MakePicture(*picture);
    base::TMemoryStream file;
    ours[std::string(codec.name) + "_encode"] = bench::BestSeconds(
        [&] {
          // Without clearing, the second run would not start from an empty stream. What the last
          // run leaves is the file that both decoders read.
          file.Clear();
          picture->SaveToStream(file);
        },
        kRepeats);
    const std::vector<uint8_t> bytes = file.Bytes();
    file.SetPosition(0);
    ours[std::string(codec.name) + "_decode"] = bench::BestSeconds(
        [&] {
          // Each run starts at the beginning again, as the previous one has moved the position.
          file.SetPosition(0);
          std::unique_ptr<imaging::TDibGraphic> back = codec.make();
          back->LoadFromStream(file);
        },
        kRepeats);
    // The / binds tighter than the +, so the name is completed afterwards, as in picture.bmp.
    const std::string path = dir / "picture." + codec.name;
    imaging::testing::WriteFileBytes(path, bytes);
    args.push_back(std::string(codec.name) + ":" + codec.pillow_format + ":" + path);
  }
  const std::string times = dir / "pillow.txt";
  if (imaging::testing::RunTool(args, times) != 0) {
    std::fprintf(stderr, "bitmap_codecs: Pillow did not run\n");
    return 1;
  }
  std::ifstream in(times);
  std::string name;
  double seconds = 0;
  while (in >> name >> seconds) {
    // Checked first because ours[name] would insert a zero time for an unknown name.
    if (!ours.count(name)) continue;
    std::fprintf(stderr, "%s: ours %.3f s, Pillow %.3f s\n", name.c_str(), ours[name], seconds);
    bench::PrintRatio(name.c_str(), ours[name], seconds);
  }
  return 0;
}
