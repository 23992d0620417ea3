// Rounding and range helpers of the whole imaging library.
//
// Round goes to the nearest integer with halves to the even neighbour,
// SafeTrunc toward zero; both refuse NaN and values outside the 64-bit range.
// "Extended" values are long double.
#pragma once

#include <cstdint>

namespace imaging {

// Truncation toward zero; NaN, infinities and values outside int64 raise
// base::Exception "DvMisc unit: Error in SafeTrunc.".
int64_t SafeTrunc(long double value);
// Nearest integer, halves to even; NaN or out of range raises base::Exception
// "Invalid floating point operation".
int64_t Round(long double value);
int64_t Ceil(long double value);
int64_t Floor(long double value);
// value printed with digits decimals and read back.
long double RoundToDigits(unsigned digits, long double value);
// exp(exponent * ln(base)), for base above 0.
long double Power(long double base, long double exponent);

inline int64_t IntMin(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t IntMax(int64_t a, int64_t b) { return a > b ? a : b; }
inline long double FloatMin(long double a, long double b) { return b < a ? b : a; }
inline int64_t EnsureRangeInt(int64_t value, int64_t min, int64_t max) {
  return IntMin(IntMax(value, min), max);
}
inline long double EnsureRangeFloat(long double value, long double min, long double max) {
  return value < min ? min : (value > max ? max : value);
}
inline bool HasFlags(uint32_t value, uint32_t flags) { return (value & flags) == flags; }

}  // namespace imaging
