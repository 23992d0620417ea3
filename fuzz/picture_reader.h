// The body of the picture reader fuzz targets: the input as a memory stream,
// read with all its frames under a small picture cap. A clear exception is
// a pass; anything else (a crash, a sanitizer report) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/imaging_limits.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace fuzzing {

inline void LimitPictures() { imaging::SetImagingLimits({int64_t{16} << 20}); }

template <class Graphic>
int ReadPicture(const uint8_t* data, size_t size) {
  base::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  Graphic picture;
  picture.SetLoadAllFrames(true);
  try {
    picture.LoadFromStream(stream);
  } catch (const base::Exception&) {
  }
  return 0;
}

}  // namespace fuzzing

// Freed pictures of up to the cap pile up in the sanitizer's quarantine.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }
