/*
 * Hands nine picture formats to the imaging library in one batch; call_once makes threads that
 * arrive during the first call wait until the batch is complete.
 */
#include "editor/picture_formats.h"

#include <mutex>

#include "imaging/formats/bitmap_graphic.h"
#include "imaging/formats/dcx_graphic.h"
#include "imaging/formats/icon_graphic.h"
#include "imaging/formats/jpeg_graphic.h"
#include "imaging/formats/metafile_graphic.h"
#include "imaging/formats/pcx_graphic.h"
#include "imaging/formats/png_graphic.h"
#include "imaging/formats/tga_graphic.h"
#include "imaging/formats/tiff_graphic.h"

namespace editor {

void RegisterPictureFormats() {
  static std::once_flag once;
  // If a registration throws, the flag stays unset and the next call runs the batch again.
  std::call_once(once, [] {
    using namespace imaging;
    RegisterTiffGraphic();
    RegisterJpegGraphic();
    RegisterPngGraphic();
    RegisterPcxGraphic();
    RegisterDcxGraphic();
    RegisterTgaGraphic();
    RegisterBitmapGraphic();
    RegisterIconGraphic();
    RegisterMetaFileGraphic();
  });
}

}  // namespace editor
