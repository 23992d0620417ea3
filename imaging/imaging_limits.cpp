/*
 * Computes byte sizes in 64 bits and refuses those above one process-wide cap, an atomic that may
 * change while other threads check sizes. Both checks divide the cap rather than multiply the
 * request, so a product is formed only once it is known to fit.
 */
#include "imaging/imaging_limits.h"

#include <atomic>
#include <limits>

#include "imaging/dib_types.h"
#include "platform/base/exception.h"

namespace imaging {

namespace {
#ifdef TARVEL_FUZZING
std::atomic<int64_t> max_picture_bytes{int64_t{16} << 20};
#else
std::atomic<int64_t> max_picture_bytes{ImagingLimits{}.max_picture_bytes};
#endif

// Width x bits stays far below 2^63 for any width up to 2^32.
constexpr int64_t kMaxDimension = std::numeric_limits<int32_t>::max();
}  // namespace

ImagingLimits GetImagingLimits() { return ImagingLimits{max_picture_bytes.load()}; }

void SetImagingLimits(const ImagingLimits& limits) {
  max_picture_bytes.store(limits.max_picture_bytes);
}

int64_t CheckedPictureBytes(int64_t width, int64_t height, int bits_per_pixel) {
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension ||
      bits_per_pixel < 1 || bits_per_pixel > 64)
    throw base::EOutOfResources();
  const int64_t per_line = DibBytesPerLine(width, bits_per_pixel);
  const int64_t cap = max_picture_bytes.load();
  // With a cap of 1 GiB, 4000 bytes a line and 300000 lines, cap / height is 3579, so the request
  // is refused.
  if (per_line > cap / height) throw base::EOutOfResources();
  return per_line * height;
}

int64_t CheckedBufferBytes(int64_t count, int64_t element_size) {
  const int64_t cap = max_picture_bytes.load();
  if (count < 0 || element_size < 0) throw base::EOutOfResources();
  // An element size of 0 skips the division and answers 0 bytes.
  if (element_size != 0 && count > cap / element_size) throw base::EOutOfResources();
  return count * element_size;
}

}  // namespace imaging
