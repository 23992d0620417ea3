// Independent decoders and encoders from Debian packages (Pillow, netpbm,
// ImageMagick), run as programs with an argument vector, and the RGB picture
// they exchange with the tests through PPM files.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "testing/processes.h"

namespace imaging::testing {

// Top-down, three bytes red, green, blue per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool operator==(const RgbImage&) const = default;
};

// Size and the first differing-prone bytes, for failure messages.
inline void PrintTo(const RgbImage& image, std::ostream* os) {
  *os << image.width << "x" << image.height << " [";
  for (size_t i = 0; i < image.rgb.size() && i < 24; ++i) *os << (i ? " " : "") << int{image.rgb[i]};
  *os << (image.rgb.size() > 24 ? " ...]" : "]");
}

inline bool ToolExists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Runs a reference tool (argv[0] a full path). Its standard error is
// discarded: the tools warn about what the tests feed them on purpose. Its
// standard output goes into out_path when given. Answers the exit status,
// -1 when the program could not run.
inline int RunTool(const std::vector<std::string>& argv, const std::string& out_path = "") {
  test_support::RunOptions options;
  options.out = test_support::Output::kDiscard;
  options.out_path = out_path;
  options.err = test_support::Output::kDiscard;
  return test_support::RunProgram(argv, options).exit_code;
}

// The largest difference of one channel between two pictures of one size;
// 256 when the sizes differ.
inline int MaxChannelDifference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) most = std::max(most, std::abs(a.rgb[i] - b.rgb[i]));
  return most;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Binary PPM (P6), PGM (P5) or PBM (P4); false for anything else.
inline bool ParsePnm(const std::vector<uint8_t>& bytes, RgbImage& image) {
  size_t i = 0;
  const auto skip_space = [&] {
    while (i < bytes.size()) {
      if (bytes[i] == '#') {
        while (i < bytes.size() && bytes[i] != '\n') ++i;
      } else if (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t') {
        ++i;
      } else {
        break;
      }
    }
  };
  const auto number = [&] {
    skip_space();
    long v = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') v = v * 10 + (bytes[i++] - '0');
    return v;
  };
  if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '4' || bytes[1] > '6') return false;
  const bool gray = bytes[1] == '5';
  i = 2;
  image.width = static_cast<int>(number());
  image.height = static_cast<int>(number());
  if (bytes[1] == '4') {
    ++i;
    const size_t row = (static_cast<size_t>(image.width) + 7) / 8;
    if (bytes.size() < i + row * image.height) return false;
    image.rgb.clear();
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const bool black = bytes[i + y * row + x / 8] >> (7 - x % 8) & 1;
        image.rgb.insert(image.rgb.end(), 3, black ? 0 : 255);
      }
    return true;
  }
  // Samples of a smaller maxval are widened to 0..255.
  const long maxval = number();
  if (maxval < 1 || maxval > 255) return false;
  ++i;
  const size_t samples = static_cast<size_t>(image.width) * image.height * (gray ? 1 : 3);
  if (bytes.size() < i + samples) return false;
  image.rgb.clear();
  for (size_t k = 0; k < samples; ++k) {
    const auto v = static_cast<uint8_t>((bytes[i + k] * 255 + maxval / 2) / maxval);
    image.rgb.insert(image.rgb.end(), gray ? 3 : 1, v);
  }
  return true;
}

inline std::vector<uint8_t> EncodePpm(const RgbImage& image) {
  const std::string head = "P6\n" + std::to_string(image.width) + " " +
                           std::to_string(image.height) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), image.rgb.begin(), image.rgb.end());
  return out;
}

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kConvert = "/usr/bin/convert";

// Decodes a file with Pillow into RGB; false when Pillow refuses it.
inline bool PillowDecode(const std::string& path, RgbImage& image) {
  const std::string out = path + ".pillow.ppm";
  const int rc = RunTool({kPython, "-c",
                          "import sys\nfrom PIL import Image\n"
                          "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')\n",
                          path, out});
  return rc == 0 && ParsePnm(ReadFileBytes(out), image);
}

// Decodes a file with ImageMagick; `format` is a coder prefix ("" to guess).
inline bool MagickDecode(const std::string& path, RgbImage& image, const std::string& format = "") {
  const std::string out = path + ".magick.ppm";
  const int rc = RunTool({kConvert, format.empty() ? path : format + ":" + path, "-auto-orient",
                          "-depth", "8", "ppm:" + out});
  return rc == 0 && ParsePnm(ReadFileBytes(out), image);
}

// Runs a netpbm converter `tool file > out`, parsing the output as PNM.
inline bool NetpbmDecode(const std::string& tool, const std::string& path, RgbImage& image) {
  const std::string out = path + ".netpbm.pnm";
  return RunTool({"/usr/bin/" + tool, path}, out) == 0 && ParsePnm(ReadFileBytes(out), image);
}

// Runs a netpbm encoder `tool [args] in.ppm > out` and answers the output.
inline std::vector<uint8_t> NetpbmEncode(const std::string& tool, const std::vector<std::string>& args,
                                         const std::string& ppm_path) {
  std::vector<std::string> argv{"/usr/bin/" + tool};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(ppm_path);
  const std::string out = ppm_path + "." + tool;
  if (RunTool(argv, out) != 0) return {};
  return ReadFileBytes(out);
}

// A deterministic pseudo-random pattern with runs, so run-length coders see
// both literals and repeats.
inline std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> out(count);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < count;) {
    state = state * 1103515245u + 12345u;
    const uint8_t value = static_cast<uint8_t>(state >> 16);
    const size_t run = (state >> 28) < 6 ? 1 + (state >> 24 & 0x7F) : 1;
    for (size_t k = 0; k < run && i < count; ++k) out[i++] = value;
  }
  return out;
}

}  // namespace imaging::testing
