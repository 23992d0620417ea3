// Thumbnail and resampling speed: a 6000 x 4000 true-colour picture reduced
// to 160 x 107 with the area-average stretch (every thumbnail) and with each
// resampling filter, beside Qt's smooth scaling and ImageMagick's -resize on
// the same picture (Qt comes with imaging_qt). ImageMagick runs as a process: its time is the resize
// command's minus a command that only reads the picture. The triangle and
// Lanczos3 filters are also set beside Pillow's resize with the same filter
// (BILINEAR, LANCZOS), which times itself in its own process.
#include <QImage>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "imaging/transforms/resample.h"
#include "platform/base/stream.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kThumbWidth = 160, kThumbHeight = 107;

uint8_t Channel(int x, int y, int k) { return static_cast<uint8_t>((x * (3 + k) + y * (5 - k) + (x * y >> 7)) & 255); }

void FillPicture(imaging::TDibGraphic& g, QImage& q) {
  g.NewImage(kWidth, kHeight, imaging::ifTrueColor, nullptr, 72, 72);
  q = QImage(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = g.ScanLine(y);
    auto* qrow = reinterpret_cast<QRgb*>(q.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t r = Channel(x, y, 0), gr = Channel(x, y, 1), b = Channel(x, y, 2);
      row[3 * x] = b, row[3 * x + 1] = gr, row[3 * x + 2] = r;
      qrow[x] = qRgb(r, gr, b);
    }
  }
}

void WritePpm(const QImage& q, const std::string& path) {
  base::TMemoryStream out;
  const std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  out.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  std::vector<uint8_t> row(3 * kWidth);
  for (int y = 0; y < kHeight; ++y) {
    const auto* qrow = reinterpret_cast<const QRgb*>(q.constScanLine(y));
    for (int x = 0; x < kWidth; ++x)
      row[3 * x] = qRed(qrow[x]), row[3 * x + 1] = qGreen(qrow[x]), row[3 * x + 2] = qBlue(qrow[x]);
    out.WriteBuffer(row.data(), static_cast<int64_t>(row.size()));
  }
  out.SaveToFile(path);
}

void Resize(const imaging::TDibGraphic& source, bool interpolated, imaging::TResizeFilter filter) {
  imaging::TResizeTransform t;
  t.Width = kThumbWidth;
  t.Height = kThumbHeight;
  t.Interpolated = interpolated;
  t.Filter = filter;
  imaging::TDibGraphic out;
  t.ApplyOnDest(source, out);
}

// Times Pillow's resize of the same picture with its two filters that match
// ours (best of three) and writes "<filter> <seconds>" lines.
const char* kPillowScript = R"(
import sys, time
from PIL import Image
source, out, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
im = Image.open(source)
im.load()
with open(out, 'w') as f:
    for name in ('BILINEAR', 'LANCZOS'):
        times = []
        for _ in range(3):
            start = time.perf_counter()
            im.resize((width, height), getattr(Image.Resampling, name))
            times.append(time.perf_counter() - start)
        f.write('%s %f\n' % (name, min(times)))
)";

}  // namespace

int main() {
  imaging::TDibGraphic picture;
  QImage qpicture;
  FillPicture(picture, qpicture);

  const double qt = bench::BestSeconds([&] {
    const QImage small = qpicture.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.width() != kThumbWidth) std::abort();
  });

  double magick = 0;
  std::map<std::string, double> pillow;  // Pillow's filter name to seconds
  {
    const test_support::TempDir folder("bench-imaging");
    const std::string in = folder / "in.ppm";
    WritePpm(qpicture, in);
    const std::string size = std::to_string(kThumbWidth) + "x" + std::to_string(kThumbHeight) + "!";
    const auto convert = [](const std::vector<std::string>& args) { test_support::RunProgram(args); };
    const double resize = bench::BestSeconds([&] { convert({"/usr/bin/convert", in, "-resize", size, "null:"}); }, 3);
    const double read = bench::BestSeconds([&] { convert({"/usr/bin/convert", in, "null:"}); }, 3);
    magick = resize - read;
    const std::string out = folder / "pillow.txt";
    if (test_support::RunProgram({"/usr/bin/python3", "-c", kPillowScript, in, out,
                                  std::to_string(kThumbWidth), std::to_string(kThumbHeight)})
            .exit_code == 0) {
      std::ifstream seconds(out);
      std::string name;
      double value = 0;
      while (seconds >> name >> value) pillow[name] = value;
    }
  }
  const double fastest = magick > 0 && magick < qt ? magick : qt;
  std::printf("# reference seconds: Qt smooth %.4f, ImageMagick -resize %.4f\n", qt, magick);

  const double area = bench::BestSeconds([&] { Resize(picture, false, imaging::rfTriangle); });
  std::printf("# area average %.4f s\n", area);
  bench::PrintRatio("thumbnail_area_average", area, fastest);
  for (int f = 0; f < imaging::kResizeFilterCount; ++f) {
    const auto filter = static_cast<imaging::TResizeFilter>(f);
    const double ours = bench::BestSeconds([&] { Resize(picture, true, filter); }, 3);
    std::string name = std::string("resample_") + imaging::ResizeFilterInfo(filter).Name;
    for (char& c : name) c = c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::printf("# %s %.4f s\n", name.c_str(), ours);
    bench::PrintRatio(name.c_str(), ours, fastest);
    // Pillow has the same filter for two of ours.
    const char* twin = filter == imaging::rfTriangle ? "BILINEAR" : filter == imaging::rfLanczos3 ? "LANCZOS" : nullptr;
    if (twin && pillow.count(twin)) {
      std::printf("# Pillow %s %.4f s\n", twin, pillow[twin]);
      bench::PrintRatio((name + "_vs_pillow").c_str(), ours, pillow[twin]);
    }
  }
  return 0;
}
