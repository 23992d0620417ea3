// Locale-dependent text forms of numbers and dates.
//
// The settings come from the process locale (LC_NUMERIC, LC_TIME) the first
// time they are needed; tests and programs may replace them.
#pragma once

#include <string>

#include "platform/base/datetime.h"

namespace base {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  // Order and width of the short date, written with d, m and y:
  // "m/d/yyyy", "dd.mm.yyyy", "yyyy-mm-dd" (the separator is DateSeparator).
  std::string ShortDateFormat = "m/d/yyyy";
};

const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// Reads the settings from the current C locale.
TFormatSettings LocaleFormatSettings();

// "%0.2f" with the decimal separator and no grouping.
std::string FormatFloat2(double value);
// Decimal numbers with the locale's separator (or '.'), optional sign and
// exponent. NaN, infinities, hexadecimal forms, blanks and trailing text are
// refused with EConvertError "'<s>' is not a valid floating point value".
double StrToFloat(const std::string& s);

// The date in ShortDateFormat; the date and time as date, a blank and
// "h:nn:ss" (seconds always written).
std::string DateToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);
// Raise EConvertError "'<s>' is not a valid date" / "... date and time".
TDateTime StrToDate(const std::string& s);
TDateTime StrToDateTime(const std::string& s);

// A date and time under a picture, letters in either case: yy yyyy, m mm
// (month number), mmm mmmm (month name), d dd (day), ddd dddd (weekday name),
// h hh, n nn (minutes), s ss, z zzz (milliseconds); "m" or "mm" straight
// after an hour means minutes; am/pm writes the half of the day and makes the
// hours count 1..12; text in double or single quotes is copied without them;
// any other character is copied.
std::string FormatDateTime(const std::string& format, TDateTime value);

}  // namespace base
