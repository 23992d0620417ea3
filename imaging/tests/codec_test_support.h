// Shared pieces of the JPEG, PNG and TIFF picture tests: pattern pictures,
// pixel comparison, streams that fail, and reference tools that answer text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/dib_graphic.h"
#include "imaging/tests/reference_tools.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "testing/processes.h"

namespace imaging::testing {

// Pixel (x, y): a smooth gradient with a little texture for true colour
// (so lossy coders have something to keep), index (x * 7 + y * 3) % the
// palette size for paletted formats.
// (Graphic's own NewImage runs, so a class that adds to it is served.)
template <class Graphic>
void FillPattern(Graphic& g, int width, int height, TImageFormat format,
                 const TLogPalette* palette = nullptr, uint16_t dpi = 96) {
  g.NewImage(width, height, format, palette, dpi, dpi);
  const int entries = format == ifTrueColor ? 0 : g.LogPalette()->palNumEntries;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (format == ifTrueColor)
        g.SetPixels(x, y,
                    MakeRgbQuad(static_cast<uint8_t>(x * 255 / std::max(1, width - 1)),
                                static_cast<uint8_t>(y * 255 / std::max(1, height - 1)),
                                static_cast<uint8_t>(128 + ((x / 4 + y / 4) % 2) * 40)));
      else
        g.SetPaletteIndex(x, y, static_cast<uint8_t>((x * 7 + y * 3) % entries));
    }
}

// The picture's colours, top-down red, green, blue.
inline RgbImage RgbOf(const TDibGraphic& g) {
  RgbImage image;
  image.width = g.Width();
  image.height = g.Height();
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      const TRGBQuad c = g.Pixels(x, y);
      image.rgb.insert(image.rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  return image;
}

// Peak signal-to-noise ratio in dB over all channels (999 when equal).
inline double Psnr(const RgbImage& a, const RgbImage& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  if (sum == 0) return 999;
  return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.rgb.size())));
}

inline std::vector<uint8_t> SaveBytes(TDibGraphic& g) {
  base::TMemoryStream stream;
  g.SaveToStream(stream);
  return stream.Bytes();
}

template <class Graphic>
void LoadBytes(Graphic& g, const std::vector<uint8_t>& bytes) {
  base::TMemoryStream stream(bytes);
  g.LoadFromStream(stream);
}

// Raised by FailingStream: a stream failure that is not one of base's.
class EInjectedFailure : public base::Exception {
 public:
  EInjectedFailure() : base::Exception("injected stream failure") {}
};

// A memory stream that stops after `budget` bytes moved: either short
// counts (throws == false) or an EInjectedFailure.
class FailingStream : public base::TMemoryStream {
 public:
  FailingStream(int64_t budget, bool throws) : budget_(budget), throws_(throws) {}
  explicit FailingStream(std::vector<uint8_t> data, int64_t budget, bool throws)
      : base::TMemoryStream(std::move(data)), budget_(budget), throws_(throws) {}

  int64_t Read(void* buffer, int64_t count) override {
    return base::TMemoryStream::Read(buffer, Allow(count));
  }
  int64_t Write(const void* buffer, int64_t count) override {
    return base::TMemoryStream::Write(buffer, Allow(count));
  }

 private:
  int64_t Allow(int64_t count) {
    if (count > budget_) {
      if (throws_) throw EInjectedFailure();
      count = budget_;
    }
    budget_ -= count;
    return count;
  }
  int64_t budget_;
  bool throws_;
};

// Every budget below the full size (stepped) makes `save` raise, never
// report success; a throwing stream's own exception arrives unchanged.
inline void ExpectEveryCutWriteRaises(TDibGraphic& g) {
  const int64_t full = static_cast<int64_t>(SaveBytes(g).size());
  const int64_t step = std::max<int64_t>(1, full / 40);
  for (bool throws : {false, true})
    for (int64_t budget = 0; budget < full; budget += step) {
      FailingStream stream(budget, throws);
      if (throws)
        EXPECT_THROW(g.SaveToStream(stream), EInjectedFailure) << "budget " << budget;
      else
        EXPECT_THROW(g.SaveToStream(stream), base::Exception) << "budget " << budget;
    }
}

// A stream that throws part-way through a file it is read from: the
// stream's own exception reaches the caller of the reader.
template <class Graphic>
void ExpectReadFailureArrives(const std::vector<uint8_t>& file, int64_t budget) {
  FailingStream stream(file, budget, true);
  Graphic copy;
  EXPECT_THROW(copy.LoadFromStream(stream), EInjectedFailure);
}

// The text a tool prints on standard output.
inline std::string ToolOutput(const std::vector<std::string>& argv, int* status = nullptr) {
  test_support::RunOptions options;
  options.err = test_support::Output::kDiscard;
  test_support::RunResult run = test_support::RunProgram(argv, options);
  if (status) *status = run.exit_code;
  return std::move(run.output);
}

// Runs a Python script (with Pillow) with arguments; true on exit 0.
inline bool RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{kPython, "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv) == 0;
}

// Pillow's pixels of a file as RGB after any mode conversion.
inline RgbImage PillowRgb(const std::string& path) {
  RgbImage image;
  EXPECT_TRUE(PillowDecode(path, image)) << path;
  return image;
}

}  // namespace imaging::testing
