// The memory the codec libraries may use, from the picture cap.
#pragma once

#include <cstdint>

namespace imaging {

// Largest single allocation (libpng, libtiff) and working memory (libjpeg)
// a codec library may use while reading: the picture cap, but never below
// the 1 MiB the libraries' own headers, tables and buffers need.
uint64_t CodecMemoryCap();

}  // namespace imaging
