// fuzz-libs: imaging
// The DCX page table and its PCX pages, every page loaded as a frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/formats/dcx_graphic.h"
#include "imaging/imaging_limits.h"
#include "platform/base/exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imaging::SetImagingLimits({int64_t{16} << 20});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  imaging::TDcxGraphic picture;
  picture.SetLoadAllFrames(true);
  try {
    picture.LoadFromStream(stream);
  } catch (const base::Exception&) {
  }
  return 0;
}
