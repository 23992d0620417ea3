/*
 * Clamps the picture cap, fetched anew on each call, while it is still signed, so a negative one
 * cannot wrap.
 */
#include "imaging/formats/codec_limits.h"

#include <algorithm>

#include "imaging/imaging_limits.h"

namespace imaging {

uint64_t CodecMemoryCap() {
  return static_cast<uint64_t>(std::max<int64_t>(GetImagingLimits().max_picture_bytes, 1 << 20));
}

}  // namespace imaging
