/*
 * Builds the whole metafile in one zeroed buffer and sends it to the stream in a single write. The
 * sizes of the bitmap info and the pixels are worked out first, because the record size, the total
 * and the inner offsets depend on them. Fields are then stored at fixed offsets, and those left
 * out keep 0, such as the drawing origin and the colour usage.
 */
#include "imaging/formats/emf_writer.h"

#include <cmath>
#include <vector>

#include "imaging/formats/bcm_io.h"
#include "imaging/formats/metafile_header.h"

namespace imaging {
namespace {

constexpr uint32_t kEmrHeader = 1, kEmrEof = 14, kEmrStretchDibits = 81;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kHeaderSize = 108;
constexpr uint32_t kStretchFixed = 80;
constexpr uint32_t kEofSize = 20;
constexpr int32_t kDevicePixels = 960, kDeviceMillimetres = 254;

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { StoreLe32(&out[at], v); }

// Rebuilds a 40-byte header with its colour table: 256 entries give 40 + 1024 = 1064 bytes.
// Compression at offset 16 stays 0, meaning uncompressed, and true-colour pictures get no table.
std::vector<uint8_t> BitmapInfoBytes(const TDibGraphic& p) {
  const TBitmapInfo& info = p.BitmapInfo();
  const TBitmapInfoHeader& h = info.bmiHeader;
  const uint32_t entries = p.ImageFormat() == ifTrueColor ? 0 : p.LogPalette()->palNumEntries;
  std::vector<uint8_t> out(40 + 4 * entries, 0);
  const uint32_t fields[] = {40, static_cast<uint32_t>(h.biWidth), static_cast<uint32_t>(h.biHeight)};
  for (int i = 0; i < 3; ++i) Put32(out, 4 * static_cast<size_t>(i), fields[i]);
  StoreLe16(&out[12], 1);
  StoreLe16(&out[14], h.biBitCount);
  Put32(out, 20, h.biSizeImage);
  Put32(out, 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  Put32(out, 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  Put32(out, 32, entries);
  for (uint32_t i = 0; i < entries; ++i) {
    out[40 + 4 * i] = info.bmiColors[i].rgbBlue;
    out[41 + 4 * i] = info.bmiColors[i].rgbGreen;
    out[42 + 4 * i] = info.bmiColors[i].rgbRed;
  }
  return out;
}

}  // namespace

void WriteEmfOfPicture(base::TStream& stream, const TDibGraphic& picture) {
  const uint32_t w = static_cast<uint32_t>(picture.Width()), h = static_cast<uint32_t>(picture.Height());
  const std::vector<uint8_t> bmi = BitmapInfoBytes(picture);
  const uint32_t pixels = static_cast<uint32_t>(picture.ImageSize());
  const uint32_t stretch_size = kStretchFixed + static_cast<uint32_t>(bmi.size()) + pixels;
  const uint32_t total = kHeaderSize + stretch_size + kEofSize;
  std::vector<uint8_t> out(total, 0);
  // Header record.
  Put32(out, 0, kEmrHeader);
  Put32(out, 4, kHeaderSize);
  // Bounds are inclusive, so a width of 200 pixels ends at 199.
  Put32(out, 16, w - 1);
  Put32(out, 20, h - 1);
  // Hundredths of a millimetre: 96 pixels give 96 * 100 * 254 / 960 = 2540, or 25.4 mm.
  const auto to_frame = [](uint32_t px) {
    return static_cast<uint32_t>(std::llround(px * 100.0 * kDeviceMillimetres / kDevicePixels));
  };
  Put32(out, 32, to_frame(w));
  Put32(out, 36, to_frame(h));
  Put32(out, 40, kEmfSignature);
  Put32(out, 44, 0x10000);
  Put32(out, 48, total);
  // Three records in the file, and one handle below, as the format reserves handle 0.
  Put32(out, 52, 3);
  StoreLe16(&out[56], 1);
  Put32(out, 72, kDevicePixels);
  Put32(out, 76, kDevicePixels);
  Put32(out, 80, kDeviceMillimetres);
  Put32(out, 84, kDeviceMillimetres);
  // The 108-byte form of the header ends with the device size in micrometres.
  Put32(out, 100, kDeviceMillimetres * 1000);
  Put32(out, 104, kDeviceMillimetres * 1000);
  // Stretch-DIB record.
  const size_t s = kHeaderSize;
  Put32(out, s, kEmrStretchDibits);
  Put32(out, s + 4, stretch_size);
  Put32(out, s + 16, w - 1);
  Put32(out, s + 20, h - 1);
  Put32(out, s + 40, w);
  Put32(out, s + 44, h);
  Put32(out, s + 48, kStretchFixed);
  Put32(out, s + 52, static_cast<uint32_t>(bmi.size()));
  // Offsets count from the start of this record, not of the file.
  Put32(out, s + 56, kStretchFixed + static_cast<uint32_t>(bmi.size()));
  Put32(out, s + 60, pixels);
  Put32(out, s + 68, kSrcCopy);
  Put32(out, s + 72, w);
  Put32(out, s + 76, h);
  std::copy(bmi.begin(), bmi.end(), out.begin() + static_cast<std::ptrdiff_t>(s + kStretchFixed));
  std::copy(picture.Bits(), picture.Bits() + pixels,
            out.begin() + static_cast<std::ptrdiff_t>(s + kStretchFixed + bmi.size()));
  // End record.
  const size_t e = s + stretch_size;
  Put32(out, e, kEmrEof);
  Put32(out, e + 4, kEofSize);
  // The empty palette would start at 16, and the record's size is repeated as its last field.
  Put32(out, e + 12, 16);
  Put32(out, e + 16, kEofSize);
  stream.WriteBuffer(out.data(), total);
}

}  // namespace imaging
