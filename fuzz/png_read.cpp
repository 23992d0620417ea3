// fuzz-libs: imaging
// A PNG picture read from memory, every colour type, depth and chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/png_graphic.h"
#include "imaging/imaging_limits.h"
#include "platform/base/exception.h"

// Freed pictures of up to the cap pile up in the sanitizer's quarantine.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  imaging::SetImagingLimits({int64_t{16} << 20});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  imaging::TPngGraphic picture;
  picture.SetLoadAllFrames(true);
  try {
    picture.LoadFromStream(stream);
  } catch (const base::Exception&) {
  }
  return 0;
}
