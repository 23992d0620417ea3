// Codec speed on a 24-megapixel (6000 x 4000) true-colour picture: decoding
// and writing JPEG, PNG and TIFF (uncompressed and ZIP), beside Pillow on the
// same files in the same run. Pillow runs as one /usr/bin/python3 process
// that times itself (best of the same number of runs) and prints its
// seconds; both sides read from and write to memory, with the same settings
// (JPEG quality 80 and 4:2:0, PNG zlib level 5 not interlaced). The
// paletted PNG line reads many small files from disk on both sides.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/photo_picture.h"
#include "bench/ratio.h"
#include "imaging/formats/jpeg_graphic.h"
#include "imaging/formats/png_graphic.h"
#include "imaging/formats/tiff_graphic.h"
#include "platform/base/stream.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// Goes to the script as its second argument too, so both sides take the best of the same number of
// runs.
constexpr int kRepeats = 3;
constexpr int kSmallFiles = 300;

void FillPicture(imaging::TDibGraphic& g) { bench::FillPhoto(g, kWidth, kHeight); }

// Encodes once, outside any timing, to get the bytes that both sides later decode.
std::vector<uint8_t> Saved(imaging::TDibGraphic& g) {
  base::TMemoryStream out;
  g.SaveToStream(out);
  return out.Bytes();
}

// Takes the folder and the number of runs, and prints lines of three words: name, step, seconds.
// The names in settings are also the names of the files main writes, so a change must be made in
// both places. Image.open reads little more than the header, hence im.load() to force the
// decoding. The picture to encode is decoded once beforehand, outside the timing.
const char* kPillowScript = R"(
import glob, io, sys, time
from PIL import Image
folder, repeats = sys.argv[1], int(sys.argv[2])
def best(work):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)
settings = {'jpeg': ('JPEG', dict(quality=80, subsampling=2)),
            'png': ('PNG', dict(compress_level=5)),
            'tiff_none': ('TIFF', dict(compression=None)),
            'tiff_zip': ('TIFF', dict(compression='tiff_deflate'))}
for name, (fmt, options) in settings.items():
    data = open('%s/%s' % (folder, name), 'rb').read()
    def decode():
        im = Image.open(io.BytesIO(data))
        im.load()
        return im
    image = decode()
    print(name, 'decode', best(decode))
    print(name, 'encode', best(lambda: image.save(io.BytesIO(), fmt, **options)))
smalls = sorted(glob.glob(folder + '/small_*.png'))
def decode_smalls():
    for path in smalls:
        with Image.open(path) as im:
            im.load()
print('png_palette', 'decode', best(decode_smalls))
)";

// Runs the script and joins the first two words of each line into a key: "jpeg decode 0.25"
// becomes an entry "jpeg_decode" with 0.25. Reading stops at the first line that does not fit this
// form.
std::map<std::string, double> PillowSeconds(const std::string& folder) {
  std::map<std::string, double> seconds;
  const test_support::RunResult run =
      test_support::RunProgram({"/usr/bin/python3", "-c", kPillowScript, folder, std::to_string(kRepeats)});
  // A failed run, for instance without Pillow installed, gives an empty map, and the callers then
  // use 0 for the missing times.
  if (run.exit_code != 0) return seconds;
  std::istringstream in(run.output);
  std::string name, step;
  double value = 0;
  while (in >> name >> step >> value) seconds[name + "_" + step] = value;
  return seconds;
}

// The template argument picks the decoder and must suit the format of the bytes, as nothing here
// checks it.
template <class Graphic>
double DecodeSeconds(const std::vector<uint8_t>& bytes) {
  // Filled once outside the timed part, so only decoding is measured.
  base::TMemoryStream stream(bytes);
  return bench::BestSeconds(
      [&stream] {
        // The load before has moved the position, so without this the second run would not start
        // at the beginning of the picture.
        stream.SetPosition(0);
        // A new object for each run, so no run can profit from what an earlier one left in it.
        Graphic g;
        g.LoadFromStream(stream);
      },
      kRepeats);
}

// Like Pillow's save into a BytesIO: the written stream is not copied out.
double EncodeSeconds(imaging::TDibGraphic& g) {
  return bench::BestSeconds(
      [&g] {
        base::TMemoryStream out;
        g.SaveToStream(out);
      },
      kRepeats);
}

}  // namespace

int main() {
  const test_support::TempDir folder("tarvel-bench-codecs");

  imaging::TJpegGraphic jpeg;
  FillPicture(jpeg);
  jpeg.SetQuality(80);
  imaging::TPngGraphic png;
  // All the pictures are assigned from the one filled above, so every format encodes the same
  // pixels.
  png.Assign(&jpeg);
  png.SetInterlaced(false);
  png.SetCompressionLevel(1);  // zlib level 5
  imaging::TTiffGraphic tiff_none;
  tiff_none.Assign(&jpeg);
  tiff_none.SetCompression(imaging::tcNone);
  imaging::TTiffGraphic tiff_zip;
  tiff_zip.Assign(&jpeg);
  tiff_zip.SetCompression(imaging::tcZLib);

  // Our own encoders make the files for both sides. Each key serves as file name, as name in the
  // script and as the first part of the keys looked up in its results.
  const std::map<std::string, std::vector<uint8_t>> files = {
      {"jpeg", Saved(jpeg)}, {"png", Saved(png)}, {"tiff_none", Saved(tiff_none)},
      {"tiff_zip", Saved(tiff_zip)}};
  for (const auto& [name, bytes] : files) base::TMemoryStream(bytes).SaveToFile(folder / name);

  // Small paletted pictures, read from their files one after the other as
  // thumbnails are: the per-file and per-chunk costs show here.
  std::vector<std::string> smalls;
  for (int i = 0; i < kSmallFiles; ++i) {
    imaging::TPngGraphic small;
    // Sides run from 16 to 111: i = 0 gives 16 x 13, i = 13 gives 107 x 81, and i = 14 wraps round
    // to 18 x 14.
    const int side = 16 + (i * 7) % 96;
    // Even numbers get 16 colours and odd ones 256, so both depths make up half of the files.
    const imaging::TImageFormat format = i % 2 ? imaging::ifColor256 : imaging::ifColor16;
    small.NewImage(side, side * 3 / 4 + 1, format, nullptr, 96, 96);
    // The modulo keeps each index inside the palette of its format: at the top left corner of
    // picture 299 it is 299 % 256 = 43.
    for (int y = 0; y < small.Height(); ++y)
      for (int x = 0; x < side; ++x) small.SetPaletteIndex(x, y, static_cast<uint8_t>((x / 3 + y / 2 + i) % (i % 2 ? 256 : 16)));
    small.SetInterlaced(false);
    char name[32];
    // The slash is part of the name because it is appended to the bare path below. The script
    // finds the files by the pattern small_*.png, so the prefix and ending must stay in step with
    // it.
    std::snprintf(name, sizeof name, "/small_%03d.png", i);
    smalls.push_back(folder.Path() + name);
    small.SaveToFile(smalls.back());
  }

  // All files have to be on disk by now. The script finishes before our own timings start, so the
  // two do not compete for the processor.
  const std::map<std::string, double> pillow = PillowSeconds(folder);
  // Looks up Pillow's time by key and prints it beside ours; a key that is missing counts as 0.0
  // seconds.
  auto ratio = [&pillow](const char* label, const std::string& key, double ours) {
    const auto it = pillow.find(key);
    std::printf("# %s: ours %.3f s, Pillow %.3f s\n", key.c_str(), ours,
                it == pillow.end() ? 0.0 : it->second);
    bench::PrintRatio(label, ours, it == pillow.end() ? 0.0 : it->second);
  };
  ratio("jpeg_decode", "jpeg_decode", DecodeSeconds<imaging::TJpegGraphic>(files.at("jpeg")));
  // Ours encodes the original picture, while Pillow encodes the one it decoded from our file.
  ratio("jpeg_encode", "jpeg_encode", EncodeSeconds(jpeg));
  ratio("png_decode", "png_decode", DecodeSeconds<imaging::TPngGraphic>(files.at("png")));
  ratio("png_encode", "png_encode", EncodeSeconds(png));
  ratio("png_palette_decode", "png_palette_decode", bench::BestSeconds(
                                                        [&smalls] {
                                                          for (const std::string& path : smalls) {
                                                            // Made anew for each file, as the script opens each
                                                            // one anew; opening and reading the file are within
                                                            // the time on both sides.
                                                            imaging::TPngGraphic g;
                                                            g.LoadFromFile(path);
                                                          }
                                                        },
                                                        kRepeats));
  // The four TIFF times are kept because each is used twice, in its own line and in the sums at
  // the end.
  const double none_decode = DecodeSeconds<imaging::TTiffGraphic>(files.at("tiff_none"));
  const double zip_decode = DecodeSeconds<imaging::TTiffGraphic>(files.at("tiff_zip"));
  const double none_encode = EncodeSeconds(tiff_none);
  const double zip_encode = EncodeSeconds(tiff_zip);
  ratio("tiff_none_decode", "tiff_none_decode", none_decode);
  ratio("tiff_zip_decode", "tiff_zip_decode", zip_decode);
  ratio("tiff_none_encode", "tiff_none_encode", none_encode);
  ratio("tiff_zip_encode", "tiff_zip_encode", zip_encode);
  // The TIFF lines sum both kinds of file.
  const auto sum = [&pillow](const char* a, const char* b) {
    // Tests for the key first because at() throws when it is missing; a missing time adds 0.
    return (pillow.count(a) ? pillow.at(a) : 0) + (pillow.count(b) ? pillow.at(b) : 0);
  };
  // Seconds are added before comparing, so the slower kind weighs more than in a mean of ratios:
  // 0.1 + 0.5 against 0.2 + 0.4 comes out even, though the single ratios are 0.5 and 1.25.
  bench::PrintRatio("tiff_decode", none_decode + zip_decode,
                    sum("tiff_none_decode", "tiff_zip_decode"));
  bench::PrintRatio("tiff_encode", none_encode + zip_encode,
                    sum("tiff_none_encode", "tiff_zip_encode"));
  return 0;
}
