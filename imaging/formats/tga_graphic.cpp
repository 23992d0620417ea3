/*
 * Loads and saves Targa pictures by passing the stream and the picture to the bitmap codec module,
 * adding only a header probe, a rewind before loading and a format check before saving.
 */
#include "imaging/formats/tga_graphic.h"

#include "imaging/formats/bcm_graphic.h"
#include "imaging/graphic_registry.h"

namespace imaging {

bool TTgaGraphic::CanLoadFromStream(base::TStream& stream) {
  uint8_t h[18];
  if (!PeekBytes(stream, h, sizeof h)) return false;
  // Targa has no signature at its start, so plausible header values must do. Types 9 to 11 are the
  // run-length forms of 1 to 3.
  const int type = h[2], depth = h[16], map_bits = h[7];
  if (type == 1 || type == 9) return depth == 8 && map_bits == 24;
  if (type == 2 || type == 10) return depth == 16 || depth == 24 || depth == 32;
  if (type == 3 || type == 11) return depth == 8;
  return false;
}

void TTgaGraphic::LoadFromStream(base::TStream& stream) {
  TStreamFromStart from_start(stream);
  base::TStream& source = from_start.Get();
  source.SetPosition(0);
  ReadBcmGraphic(source, *this, "File.tga", "");
}

void TTgaGraphic::SaveToStream(base::TStream& stream) {
  const TImageFormat format = ImageFormat();
  // Checked before the codec is called, so a refused picture writes nothing.
  if (format != ifGray256 && format != ifColor256 && format != ifTrueColor)
    throw ETgaError("TARGA image must be true color or 8 bit with palette");
  WriteBcmGraphic(stream, *this, "File.tga");
}

void RegisterTgaGraphic() {
  RegisterDibGraphicFormat("TGA", "Truevision Targa", DibGraphicClassOf<TTgaGraphic>());
  RegisterDibGraphicFormat("VST", "Truevision Vista", DibGraphicClassOf<TTgaGraphic>());
  RegisterDibGraphicFormat("AFI", "Truevision Targa", DibGraphicClassOf<TTgaGraphic>());
}

}  // namespace imaging
