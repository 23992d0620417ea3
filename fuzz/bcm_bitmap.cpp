// fuzz-libs: imaging
// The bitmap reader of the codec module and the fallback reader behind it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/formats/bitmap_graphic.h"
#include "imaging/imaging_limits.h"
#include "platform/base/exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imaging::SetImagingLimits({int64_t{16} << 20});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  imaging::TBitmapGraphic picture;
  try {
    picture.LoadFromStream(stream);
  } catch (const base::Exception&) {
  }
  return 0;
}
