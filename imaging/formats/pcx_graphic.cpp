#include "imaging/formats/pcx_graphic.h"

#include "imaging/formats/bcm_graphic.h"
#include "imaging/formats/bcm_io.h"
#include "imaging/graphic_registry.h"

namespace imaging {

bool TPcxGraphic::CanLoadFromStream(base::TStream& Stream) {
  uint8_t h[128];
  if (!PeekBytes(Stream, h, sizeof h)) return false;
  const bool version_ok = h[1] == 0 || (h[1] >= 2 && h[1] <= 5);
  const bool bits_ok = h[3] == 1 || h[3] == 2 || h[3] == 4 || h[3] == 8;
  return h[0] == 10 && version_ok && h[2] == 1 && bits_ok;
}

void TPcxGraphic::ReadImage(base::TStream& Stream, int /*ImageIndex*/) {
  TStreamFromStart from_start(Stream);
  base::TStream& stream = from_start.Get();
  uint8_t resolution[4];
  stream.SetPosition(12);
  stream.ReadBuffer(resolution, sizeof resolution);
  stream.SetPosition(0);
  ReadBcmGraphic(stream, *this, "File.pcx", "");
  SetXDpi(LoadLe16(resolution));
  SetYDpi(LoadLe16(resolution + 2));
}

void TPcxGraphic::SaveToStream(base::TStream& Stream) {
  const int64_t start = Stream.Position();
  WriteBcmGraphic(Stream, *this, "File.pcx");
  const int64_t end = Stream.Position();
  uint8_t resolution[4];
  StoreLe16(resolution, XDpi());
  StoreLe16(resolution + 2, YDpi());
  Stream.SetPosition(start + 12);
  Stream.WriteBuffer(resolution, sizeof resolution);
  Stream.SetPosition(end);
}

void RegisterPcxGraphic() {
  RegisterDibGraphicFormat("PCX", "ZSoft PC Paintbrush", DibGraphicClassOf<TPcxGraphic>());
  RegisterDibGraphicFormat("PCC", "ZSoft PC Paintbrush", DibGraphicClassOf<TPcxGraphic>());
}

}  // namespace imaging
