/*
 * Leaves the pixel coding to the bitmap codec and carries only the resolution itself, as two
 * little-endian 16-bit values at byte 12 of the PCX. Both directions need a stream that can seek.
 */
#include "imaging/formats/pcx_graphic.h"

#include "imaging/formats/bcm_graphic.h"
#include "imaging/formats/bcm_io.h"
#include "imaging/graphic_registry.h"

namespace imaging {

bool TPcxGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t h[128];
  if (!PeekBytes(stream, h, sizeof h)) return false;
  const bool version_ok = h[1] == 0 || (h[1] >= 2 && h[1] <= 5);
  const bool bits_ok = h[3] == 1 || h[3] == 2 || h[3] == 4 || h[3] == 8;
  return h[0] == 10 && version_ok && h[2] == 1 && bits_ok;
}

void TPcxGraphic::ReadImage(base::TStream& stream, int /*image_index*/) {
  TStreamFromStart from_start(stream);
  base::TStream& source = from_start.Get();
  uint8_t resolution[4];
  source.SetPosition(12);
  source.ReadBuffer(resolution, sizeof resolution);
  source.SetPosition(0);
  ReadBcmGraphic(source, *this, "File.pcx", "");
  // Applied only after the codec has filled the picture, because the codec itself supplies no
  // resolution.
  SetXDpi(LoadLe16(resolution));
  SetYDpi(LoadLe16(resolution + 2));
}

void TPcxGraphic::SaveToStream(base::TStream& stream) {
  const int64_t start = stream.Position();
  WriteBcmGraphic(stream, *this, "File.pcx");
  const int64_t end = stream.Position();
  uint8_t resolution[4];
  StoreLe16(resolution, XDpi());
  StoreLe16(resolution + 2, YDpi());
  // Offsets count from where the PCX began, not from the stream's start: a picture written at 100
  // is patched at bytes 112 to 115. The end was noted beforehand because this seek loses it.
  stream.SetPosition(start + 12);
  stream.WriteBuffer(resolution, sizeof resolution);
  stream.SetPosition(end);
}

void RegisterPcxGraphic() {
  RegisterDibGraphicFormat("PCX", "ZSoft PC Paintbrush", DibGraphicClassOf<TPcxGraphic>());
  RegisterDibGraphicFormat("PCC", "ZSoft PC Paintbrush", DibGraphicClassOf<TPcxGraphic>());
}

}  // namespace imaging
