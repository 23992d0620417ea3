// Routines shared by the whole imaging library: progress percentages, the
// hourglass nesting, temporary files, rounding and range helpers.
//
// Arithmetic rules: Round goes to the nearest integer with halves to the even
// neighbour, SafeTrunc toward zero; both refuse NaN and values outside the
// 64-bit range. "Extended" values are long double.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/datetime.h"

namespace imaging {

// Progress with a percentage 0..100; Sender is the object that reports.
using TDedaravuProgressEvent =
    std::function<void(const void* Sender, uint8_t PercentProgress)>;

// Start value of a LastPercent that makes the first 0 % be reported.
constexpr uint8_t kNoPercentYet = 255;

// Percent of Position in Min..Max (0 when the range is empty), fired only when
// it differs from LastPercent. Answers the percent (0 without a handler).
uint8_t FireProgress(const void* Sender, int64_t Position, int64_t Min, int64_t Max,
                     const TDedaravuProgressEvent& OnProgress, uint8_t LastPercent);

// Nesting counter of the busy cursor: the first Begin shows it, the End that
// brings the count back to 0 hides it. The desktop layer installs the handler
// that changes the cursor; without one only the count is kept.
void BeginHourglass();
void EndHourglass();
int HourglassDepth();
void SetHourglassHandler(std::function<void(bool busy)> handler);

// The hourglass for the life of a scope: Begin on construction, End on
// destruction, also when the scope is left by an exception.
class THourglassScope {
 public:
  THourglassScope() { BeginHourglass(); }
  ~THourglassScope() { EndHourglass(); }
  THourglassScope(const THourglassScope&) = delete;
  THourglassScope& operator=(const THourglassScope&) = delete;
};

// Creates a new empty file "<folder>/<Prefix><N><.Extension>" exclusively
// (mode 0600, never following a symbolic link) in a folder only this user can
// write: $XDG_RUNTIME_DIR when usable, else the user's own folder
// "tarvel-<uid>" (mode 0700) under the system's temporary folder. N counts
// from 0 past names already taken. Answers the path of the created file; the
// caller deletes it. Raises
// base::Exception "DvMisc.CreateTempFile.GetTempPath failed" when no such
// folder can be made, EFOpenError when the file cannot be created.
std::string CreateTempFile(const std::string& Prefix, const std::string& Extension);

// The folder CreateTempFile uses (created on first use).
std::string TempFolder();

// An empty path gives "/"; a path ending in "/" is kept; else "/" is appended.
std::string AddBackslash(const std::string& Path);

// Truncation toward zero; NaN, infinities and values outside int64 raise
// base::Exception "DvMisc unit: Error in SafeTrunc.".
int64_t SafeTrunc(long double Value);
// Nearest integer, halves to even; NaN or out of range raises base::Exception
// "Invalid floating point operation".
int64_t Round(long double Value);
int64_t Ceil(long double Value);
int64_t Floor(long double Value);
// Value printed with Digits decimals and read back.
long double RoundToDigits(unsigned Digits, long double Value);
// Exp(Exponent x Ln(Base)), for Base above 0.
long double Power(long double Base, long double Exponent);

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

// A decimal number as the user types it: optional sign, digits, an optional
// fraction and exponent, no blanks. "nan", "inf" and hexadecimal forms are
// refused like any other text with EConvertError
// "'<text>' is not a valid floating point value".
long double StrToFloat(const std::string& Text);

// The date (or the time of day) of DateTime under a format of the class
// library's date/time formatting: d dd m mm yy yyyy, h hh n nn s ss z zzz,
// am/pm and "quoted text" or 'quoted text'; other characters are copied.
std::string FormatDateWith(const std::string& Format, base::TDateTime DateTime);
std::string FormatTimeWith(const std::string& Format, base::TDateTime DateTime);

// EDedaravuError "LZW compression not supported".
[[noreturn]] void RaiseLzwNotSupported();

}  // namespace imaging
