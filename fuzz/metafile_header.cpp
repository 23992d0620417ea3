// fuzz-libs: imaging
// The metafile picture's reading up to the player: the EMF and WMF headers,
// the sizes they give and the picture made from them. The player's records
// have a target of their own (metafile_play).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/formats/metafile_graphic.h"
#include "imaging/imaging_limits.h"
#include "platform/base/exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imaging::SetImagingLimits({int64_t{16} << 20});
  imaging::SetMetafilePlayer([](const std::vector<uint8_t>&, imaging::TDibGraphic&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  imaging::TMetaFileGraphic picture;
  try {
    picture.LoadFromStream(stream);
  } catch (const base::Exception&) {
  }
  return 0;
}
