/*
 * Converts long double values to 64-bit integers and rounds or raises them as floating values.
 * Ceil and Floor build on SafeTrunc and so share its range check and its exception.
 */
#include "imaging/arithmetic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/exception.h"

namespace imaging {

namespace {
constexpr long double kInt64Limit = 9223372036854775808.0L;  // 2^63

bool FitsInt64(long double truncated) {
  // The upper bound is exclusive because 2^63 is one past the largest int64_t, while -2^63 still
  // fits.
  return std::isfinite(truncated) && truncated >= -kInt64Limit && truncated < kInt64Limit;
}
}  // namespace

int64_t SafeTrunc(long double value) {
  const long double t = std::trunc(value);
  if (!FitsInt64(t)) throw base::Exception("DvMisc unit: Error in SafeTrunc.");
  return static_cast<int64_t>(t);
}

int64_t Round(long double value) {
  // nearbyint rounds halves to even in the default rounding mode.
  const long double r = std::nearbyint(value);
  if (!FitsInt64(r)) throw base::Exception("Invalid floating point operation");
  return static_cast<int64_t>(r);
}

int64_t Ceil(long double value) {
  const int64_t t = SafeTrunc(value);
  // Truncation already rounds negative values up: 2.3 leaves 0.3 and gives 3, while -2.3 leaves
  // -0.3 and stays -2.
  return value - static_cast<long double>(t) > 0 ? t + 1 : t;
}

int64_t Floor(long double value) {
  const int64_t t = SafeTrunc(value);
  return value - static_cast<long double>(t) < 0 ? t - 1 : t;
}

long double RoundToDigits(unsigned digits, long double value) {
  char text[512];
  // The padding to 40 columns does no harm, as strtold skips leading spaces: 3.14159 with 2 digits
  // is read back as 3.14.
  std::snprintf(text, sizeof text, "%40.*Lf", static_cast<int>(digits > 60 ? 60 : digits), value);
  return std::strtold(text, nullptr);
}

long double Power(long double base, long double exponent) {
  return std::exp(exponent * std::log(base));
}

}  // namespace imaging
