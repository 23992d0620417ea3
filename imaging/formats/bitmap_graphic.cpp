/*
 * Loads Windows and OS/2 bitmaps into a picture and saves pictures as Windows 3.0 files. ReadImage
 * tries the codec module first; if that raises a base::Exception, the stream is rewound and the
 * installed fallback loader, or the built-in one, starts over, and its own exceptions reach the
 * caller. The resolution is picked up before either reader runs and set afterwards, so it holds
 * for both paths.
 */
#include "imaging/formats/bitmap_graphic.h"

#include "imaging/formats/bcm_graphic.h"
#include "imaging/formats/bcm_io.h"
#include "imaging/formats/bmp_fallback_reader.h"
#include "imaging/graphic_registry.h"
#include "platform/base/installed_hook.h"

namespace imaging {
namespace {

base::TInstalledHook<TBitmapFallbackLoader> fallback_loader;

// An empty hook selects the built-in reader, so setting an empty loader restores the default.
TBitmapFallbackLoader FallbackLoader() {
  TBitmapFallbackLoader loader = fallback_loader.Get();
  return loader ? loader : ReadBitmapFallback;
}

void LoadBitmapFallback(base::TStream& stream, TDibGraphic& graphic) {
  stream.SetPosition(0);
  const TBitmapFallbackLoader loader = FallbackLoader();
  FirePictureProgress(graphic, 5);
  loader(stream, graphic);
  FirePictureProgress(graphic, 95);
}

// Stored field by field, so the 40 bytes are little-endian whatever the struct's layout in memory.
std::vector<uint8_t> InfoHeaderBytes(const TBitmapInfoHeader& h) {
  std::vector<uint8_t> b(40);
  StoreLe32(&b[0], h.biSize);
  StoreLe32(&b[4], static_cast<uint32_t>(h.biWidth));
  StoreLe32(&b[8], static_cast<uint32_t>(h.biHeight));
  StoreLe16(&b[12], h.biPlanes);
  StoreLe16(&b[14], h.biBitCount);
  StoreLe32(&b[16], h.biCompression);
  StoreLe32(&b[20], h.biSizeImage);
  StoreLe32(&b[24], static_cast<uint32_t>(h.biXPelsPerMeter));
  StoreLe32(&b[28], static_cast<uint32_t>(h.biYPelsPerMeter));
  StoreLe32(&b[32], h.biClrUsed);
  StoreLe32(&b[36], h.biClrImportant);
  return b;
}

}  // namespace

void SetBitmapFallbackLoader(TBitmapFallbackLoader loader) { fallback_loader.Set(std::move(loader)); }

bool TBitmapGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t magic[2];
  return PeekBytes(stream, magic, sizeof magic) && magic[0] == 'B' && magic[1] == 'M';
}

void TBitmapGraphic::ReadImage(base::TStream& stream, int /*image_index*/) {
  FirePictureProgress(*this, 0);
  TStreamFromStart from_start(stream);
  base::TStream& source = from_start.Get();
  // The Windows 3.0 info header's resolution; a shorter file reads zeros.
  uint8_t resolution[8] = {};
  // 38 is the 14-byte file header plus 24, the place of biXPelsPerMeter; the vertical value
  // follows at 42.
  source.SetPosition(38);
  source.Read(resolution, sizeof resolution);
  source.SetPosition(0);
  try {
    ReadBcmGraphic(source, *this, "File.bmp", "inv");
  } catch (const base::Exception&) {
    LoadBitmapFallback(source, *this);
  }
  SetXDpi(PelsPerMeterToDpi(static_cast<int32_t>(LoadLe32(resolution))));
  SetYDpi(PelsPerMeterToDpi(static_cast<int32_t>(LoadLe32(resolution + 4))));
  FirePictureProgress(*this, 100);
}

void TBitmapGraphic::SaveToStream(base::TStream& stream) {
  FirePictureProgress(*this, 0);
  const TBitmapInfo& info = BitmapInfo();
  // An 8-bit picture with 256 entries gives 1024 palette bytes and a data offset of 1078; true
  // colour gives 54.
  const uint32_t entries = ImageFormat() == ifTrueColor ? 0 : LogPalette()->palNumEntries;
  const uint32_t palette_bytes = 4 * entries;
  const uint32_t image_size = info.bmiHeader.biSizeImage;
  uint8_t file_header[14] = {'B', 'M'};
  StoreLe32(file_header + 2, 54 + palette_bytes + image_size);
  StoreLe32(file_header + 10, 54 + palette_bytes);
  stream.WriteBuffer(file_header, sizeof file_header);
  FirePictureProgress(*this, 5);
  const std::vector<uint8_t> header = InfoHeaderBytes(info.bmiHeader);
  stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  FirePictureProgress(*this, 10);
  // Zero-filled, so the fourth byte of each entry is written as 0.
  std::vector<uint8_t> table(palette_bytes);
  for (uint32_t i = 0; i < entries; ++i) {
    const TRGBQuad& c = info.bmiColors[i];
    table[4 * i] = c.rgbBlue;
    table[4 * i + 1] = c.rgbGreen;
    table[4 * i + 2] = c.rgbRed;
  }
  stream.WriteBuffer(table.data(), palette_bytes);
  // biSizeImage sets both the size in the file header and the bytes written here, so it must match
  // the pixel memory behind Bits().
  stream.WriteBuffer(Bits(), image_size);
  FirePictureProgress(*this, 100);
}

void RegisterBitmapGraphic() {
  RegisterDibGraphicFormat("BMP", "Bitmap file", DibGraphicClassOf<TBitmapGraphic>());
}

}  // namespace imaging
