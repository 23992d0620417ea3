/*
 * Rounds a resolution before testing its upper limit, so 65535.4 gives 65535 but 65535.5 becomes
 * 65536 and gives 0.
 */
#include "imaging/formats/dpi_from_file.h"

#include <cmath>

namespace imaging {

uint16_t DpiFromFile(double dots_per_inch) {
  if (!std::isfinite(dots_per_inch) || dots_per_inch <= 0) return 0;
  const double rounded = std::nearbyint(dots_per_inch);  // half to even
  if (rounded > 65535.0) return 0;
  return static_cast<uint16_t>(rounded);
}

}  // namespace imaging
