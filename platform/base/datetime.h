// Time: a millisecond tick count and TDateTime.
//
// TDateTime is the date value of tables and messages: days since 1899-12-30
// as a double, in local time. The whole part counts days (negative before
// the epoch); the fraction, taken without its sign, is the time of day, so
// -1.25 is 1899-12-29 06:00.
#pragma once

#include <cstdint>
#include <ctime>

namespace base {

using TDateTime = double;

constexpr double kUnixDateDelta = 25569.0;  // 1970-01-01 as a TDateTime
constexpr double kMSecsPerDay = 86400000.0;

// Milliseconds of a steady clock; the 32-bit form wraps after 2^32 ms
// (49.7 days), so compare ticks by their difference.
uint32_t GetTickCount();
uint64_t GetTickCount64();
// The same clock read at the scheduler's resolution (a few ms): several
// times cheaper, for time stamps taken on every access of a cache.
uint32_t GetCoarseTickCount();

bool IsValidDate(int year, int month, int day);
// Raise EConvertError for invalid parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday

TDateTime Now();
TDateTime Date();

// Unix time is UTC; TDateTime is local time in the process's time zone.
TDateTime UnixToDateTime(int64_t unix_seconds);
int64_t DateTimeToUnix(TDateTime value);

// DOS date and time (local): date in the high word, time (2 s steps) low.
uint32_t DateTimeToFileDate(TDateTime value);
TDateTime FileDateToDateTime(uint32_t file_date);

// FILETIME: 100-ns intervals since 1601-01-01 UTC.
uint64_t DateTimeToFileTime(TDateTime value);
TDateTime FileTimeToDateTime(uint64_t file_time);

}  // namespace base
