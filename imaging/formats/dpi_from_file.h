// Resolution values taken from picture files.
#pragma once

#include <cstdint>

namespace imaging {

// Dots per inch from a resolution a file gives (already converted to dots
// per inch by the caller): rounded half to even; a value that is not
// finite, not above 0 or above 65535 gives 0, which a new picture turns
// into the screen's resolution.
uint16_t DpiFromFile(double dots_per_inch);

}  // namespace imaging
