/*
 * Checks the rounding helpers on halves, negative values and values that have no 64-bit integer
 * result, along with decimal rounding and powers.
 */
#include "imaging/arithmetic.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/base/exception.h"

namespace imaging {
namespace {

TEST(Rounding, HalvesToEvenAndTruncationTowardZero) {
  const struct {
    // The pair 2.5 and 3.5 tells halves-to-even from halves-up: they round to 2 and 4. Negative
    // values separate truncation from Floor, as -2.5 gives -2 and -3.
    long double value;
    int64_t round, trunc, floor, ceil;
  } cases[] = {
      {2.5L, 2, 2, 2, 3}, {3.5L, 4, 3, 3, 4}, {-2.5L, -2, -2, -3, -2}, {-0.4L, 0, 0, -1, 0}, {7.0L, 7, 7, 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.value), c.round) << static_cast<double>(c.value);
    EXPECT_EQ(SafeTrunc(c.value), c.trunc);
    EXPECT_EQ(Floor(c.value), c.floor);
    EXPECT_EQ(Ceil(c.value), c.ceil);
  }
  for (long double bad : {std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::infinity(),
                          1e30L}) {
    EXPECT_THROW(SafeTrunc(bad), base::Exception);
    EXPECT_THROW(Round(bad), base::Exception);
  }
  // The loop above has already shown that 1e30 throws, so only the message is left to check.
  try {
    SafeTrunc(1e30L);
  } catch (const base::Exception& e) {
    EXPECT_STREQ(e.what(), "DvMisc unit: Error in SafeTrunc.");
  }
  EXPECT_EQ(RoundToDigits(3, 90.0044L), 90.004L);
  EXPECT_NEAR(static_cast<double>(Power(2, 10)), 1024.0, 1e-9);
}

}  // namespace
}  // namespace imaging
