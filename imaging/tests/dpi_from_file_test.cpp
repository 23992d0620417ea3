/*
 * Checks how a floating point resolution is turned into a 16-bit dpi value, with 0 as the answer
 * for values that cannot be used.
 */
#include "imaging/formats/dpi_from_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace imaging {
namespace {

TEST(DpiFromFile, RoundsHalfToEvenAndRefusesWhatAWordCannotHold) {
  // The limit applies after rounding: 65535.4 becomes 65535, while 65535.6 would become 65536 and
  // gives 0.
  const struct {
    double value;
    uint16_t dpi;
  } cases[] = {{300, 300},
               {299.72, 300},
               {2.5, 2},
               {3.5, 4},
               {0.4, 0},
               {65535.4, 65535},
               {65535.6, 0},
               {166459.0, 0},
               {5e7, 0},
               {0, 0},
               {-72, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(DpiFromFile(c.value), c.dpi) << c.value;
}

}  // namespace
}  // namespace imaging
