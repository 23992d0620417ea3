// fuzz-libs: imaging
// The Targa reader of the codec module, through its picture class.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/imaging_limits.h"
#include "imaging/tga_graphic.h"
#include "platform/base/exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imaging::SetImagingLimits({int64_t{16} << 20});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  imaging::TTgaGraphic picture;
  try {
    picture.LoadFromStream(stream);
  } catch (const base::Exception&) {
  }
  return 0;
}
